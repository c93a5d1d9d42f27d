// Whole files in and out, for tests that look at what was written.
#pragma once

#include <string>
#include <thread>

// The file's bytes, or "" when it cannot be read.
std::string readfile(const std::string& path);

// Writes text as the whole file, making its folders first.
void writefile(const std::string& path, const std::string& text);

// Makes a FIFO at path and a reader of it that is there at once and leaves
// once the first text has come (or after 20 s): the writer's next write
// fails with a broken pipe. The reader is not inherited by child processes.
// Join the thread returned.
std::thread readeronce(const std::string& path);
