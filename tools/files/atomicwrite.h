// Files the tools write whole: never left half-written under their real name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Writes a whole file under a temporary name and renames it into place, so
// that an interrupted run never leaves a partial file under the real name.
// Refuses a path that is there and not a regular file. On failure *why is
// the reason alone; the caller names the file.
bool writeatomically(const std::string& path, const void* bytes, size_t size, std::string* why);

// The same for a file made of pieces, written one after the other.
struct FilePiece {
    const void* bytes;
    size_t size;
};
bool writeatomically(const std::string& path, const std::vector<FilePiece>& pieces, std::string* why);
