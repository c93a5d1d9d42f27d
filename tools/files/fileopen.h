// Opening the files the tools read and write. A FIFO or a device named in
// place of a file would make the open wait for ever or the read run without
// end, so every open is made without waiting, and only a regular file is
// taken (an output may also be a terminal or a pipe when the caller allows
// it). A failure gives the reason alone ("not a regular file", "No such
// file or directory"); the caller names the file, quoted.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// A descriptor open for reading a regular file, blocking again; -1 and *why.
int openforreading(const std::string& path, std::string* why);

// The same as a stdio stream (mode "rb"); null and *why.
FILE* fopenforreading(const std::string& path, std::string* why);

// The whole file, refused when it is larger than limit bytes.
bool readwholefile(const std::string& path, size_t limit, std::string* text, std::string* why);

// A descriptor open for writing, created (mode 0644 before the umask) when
// missing; flags adds O_TRUNC or O_APPEND. With stream, a terminal or a pipe
// with a reader is taken too. -1 and *why.
int openforwriting(const std::string& path, int flags, bool stream, std::string* why);

// The same as a stdio stream, mode "w", "wb", "a" or "ab".
FILE* fopenforwriting(const std::string& path, const char* mode, bool stream, std::string* why);

// Whether a stream opened by name may read path (stat first): it is a
// regular file.
bool isregularfile(const std::string& path, std::string* why);

// Whether path may be replaced by a new file renamed over it: missing, or a
// regular file.
bool replaceable(const std::string& path, std::string* why);

// Whether two names are one file (a link, another spelling); false when
// either is missing.
bool samefile(const std::string& a, const std::string& b);
