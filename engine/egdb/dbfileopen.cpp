/*
 * Opens database files through fopenregular and notes a path refused with EINVAL; other failures
 * just return null.
 */
#include "egdb/dbfileopen.h"

#include <cerrno>

#include "egdb/dbnotes.h"
#include "platform/regularfile.h"

FILE* opendbfile(const char* path, const char* mode)
{
    FILE* f = fopenregular(path, mode);
    if (!f && errno == EINVAL)
        dbnote("%s skipped: not a regular file", path);
    return f;
}
