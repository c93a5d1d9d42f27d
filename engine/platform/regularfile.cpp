/*
 * Opens files on condition that they are regular ones, and words the failures. The type is read
 * from the open descriptor, not the path, so the file checked is the file used. Callers pass errno
 * to openfailure before another call can change it.
 */
#include "platform/regularfile.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

int openregular(const char* path, int flags)
{
    int fd = _open(path, flags | _O_BINARY, _S_IREAD | _S_IWRITE);
    struct _stat s;
    if (fd >= 0 && (_fstat(fd, &s) != 0 || (s.st_mode & _S_IFMT) != _S_IFREG)) {
        _close(fd);
        // Set after the close, which could overwrite it; openfailure relies on this value.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openregular(const char* path, int flags)
{
    // Without O_NONBLOCK, opening a FIFO to read would wait for a writer before its type could be
    // checked. The flag is taken off again below.
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat s;
    if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        close(fd);
        return -1;
    }
    return fd;
}

#endif

FILE* fopenregular(const char* path, const char* mode)
{
    int flags = mode[0] == 'a' ? O_WRONLY | O_CREAT | O_APPEND : O_RDONLY;
    int fd = openregular(path, flags);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, mode);
    // Once fdopen succeeds the stream owns the descriptor; only on failure is it closed here.
    if (fd >= 0 && f == nullptr)
        close(fd);
    return f;
}

const char* openfailure(const char* path, int error)
{
    if (error == EINVAL)
        return "not a regular file";
#ifndef _WIN32
    if (error == ELOOP)
        return "a loop of links";
    // lstat looks at the link itself, so a link that exists although the open found nothing has
    // lost its target.
    struct stat s;
    if (error == ENOENT && lstat(path, &s) == 0 && S_ISLNK(s.st_mode))
        return "a link to a missing file";
#else
    (void)path;
#endif
    if (error == ENOENT)
        return "no such file";
    return std::strerror(error);
}
