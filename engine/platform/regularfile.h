// Opening the engine's files: only a regular file is one. A FIFO or a
// device named in place of the book, a database file or the settings file
// would make the open wait for ever or the read run without end, so every
// open is made without waiting and anything else is refused.
#pragma once

#include <cstdio>

// open(2) with flags (a file O_CREAT makes is 0644 before the umask) made without
// blocking; -1 with errno set when it fails, EINVAL when path is not a
// regular file. The descriptor is blocking again when returned.
int openregular(const char* path, int flags);

// fopen for the modes "r", "rb", "a" and "ab" through openregular; null when
// it fails, as fopen.
FILE* fopenregular(const char* path, const char* mode);

// Why path could not be opened, from the errno the open left, in words
// that tell a missing file from a link to nothing or a loop of links:
// "no such file", "a link to a missing file", "a loop of links", "not a
// regular file", else the system's words.
const char* openfailure(const char* path, int error);
