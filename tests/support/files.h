// Whole files in and out, for tests that look at what was written.
#pragma once

#include <string>

// The file's bytes, or "" when it cannot be read.
std::string readfile(const std::string& path);

// Writes text as the whole file, making its folders first.
void writefile(const std::string& path, const std::string& text);
