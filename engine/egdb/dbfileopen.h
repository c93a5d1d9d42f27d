// Opening an index or data file of the database: regular files only, so
// that a FIFO or a folder under a database name is skipped with a note
// instead of blocking start-up.
#pragma once

#include <cstdio>

FILE* opendbfile(const char* path, const char* mode);
