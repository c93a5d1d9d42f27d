#include "host/gamewriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool writeall(int fd, const char* bytes, size_t size, long offset)
{
    while (size > 0) {
        ssize_t n = pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Whether the file holds bytes at offset.
bool holds(int fd, long offset, const char* bytes, size_t size)
{
    char block[4096];
    while (size > 0) {
        size_t want = size < sizeof block ? size : sizeof block;
        ssize_t n = pread(fd, block, want, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(want))
            return false;
        for (size_t i = 0; i < want; i++)
            if (block[i] != bytes[i])
                return false;
        bytes += want;
        size -= want;
        offset += static_cast<long>(want);
    }
    return true;
}

// Moves the count bytes at from by shift bytes, a block at a time, from the
// end when they move up so that none is overwritten before it is copied.
bool moverest(int fd, long from, long count, long shift)
{
    char block[4096];
    long done = 0;
    while (shift != 0 && done < count) {
        long n = count - done < static_cast<long>(sizeof block) ? count - done : static_cast<long>(sizeof block);
        long at = shift > 0 ? from + count - done - n : from + done;
        ssize_t got = pread(fd, block, static_cast<size_t>(n), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != n || !writeall(fd, block, static_cast<size_t>(n), at + shift))
            return false;
        done += n;
    }
    return true;
}

long locked(int fd, long offset, const char* previous, size_t previoussize, const char* text, size_t size)
{
    struct stat s;
    if (fstat(fd, &s) != 0)
        return -1;
    long end = static_cast<long>(s.st_size);
    long after = offset + static_cast<long>(previoussize);
    if (previoussize > 0 && offset >= 0 && after <= end && holds(fd, offset, previous, previoussize)) {
        // In place; the games after it (a game loaded from the middle of
        // the file) move with its new length.
        long shift = static_cast<long>(size) - static_cast<long>(previoussize);
        if (!moverest(fd, after, end - after, shift) || !writeall(fd, text, size, offset) ||
            (shift < 0 && ftruncate(fd, end + shift) != 0))
            return -1;
        return offset;
    }
    // After the file's games, apart from them by a blank line.
    char tail[2] = {0, 0};
    long got = end >= 2 ? pread(fd, tail, 2, end - 2) : end == 1 ? pread(fd, tail + 1, 1, 0) : 0;
    if (got < 0)
        return -1;
    const char* gap = end == 0 || (tail[0] == '\n' && tail[1] == '\n') ? "" : tail[1] == '\n' ? "\n" : "\n\n";
    size_t gapsize = gap[0] == '\0' ? 0 : gap[1] == '\0' ? 1 : 2;
    if (!writeall(fd, gap, gapsize, end) || !writeall(fd, text, size, end + static_cast<long>(gapsize)))
        return -1;
    return end + static_cast<long>(gapsize);
}

}  // namespace

long writegame(const char* path, long offset, const char* previous, size_t previoussize, const char* text, size_t size)
{
    // Without waiting: a FIFO in the file's place is refused, not waited on.
    int fd = open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat s;
    if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            int why = errno;
            close(fd);
            errno = why;
            return -1;
        }
    }
    long at = locked(fd, offset, previous, previoussize, text, size);
    int why = errno;
    if (close(fd) != 0 && at >= 0) {
        why = errno;
        at = -1;
    }
    errno = why;
    return at;
}
