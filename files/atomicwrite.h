// Files the tools write whole: never left half-written under their real name.
#pragma once

#include <cstddef>
#include <string>

// Writes a whole file under a temporary name and renames it into place, so
// that an interrupted run never leaves a partial file under the real name.
bool writeatomically(const std::string& path, const void* bytes, size_t size, std::string* error);
