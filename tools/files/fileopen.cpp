/*
 * Opens paths by name without blocking, then checks the descriptor itself with fstat, so what was
 * checked is what gets used even if the name changes meanwhile. The descriptor openers do this
 * work, and the stdio versions and readwholefile build on them. The last three functions only stat
 * a path and open nothing, so their answer can be out of date by the time the caller acts.
 */
#include "files/fileopen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* NOTAFILE = "not a regular file";

// Clears O_NONBLOCK, so that reads and writes wait as usual.
bool blocking(int fd)
{
    int status = fcntl(fd, F_GETFL);
    return status != -1 && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != -1;
}

}  // namespace

int openforreading(const std::string& path, std::string* why)
{
    // O_NONBLOCK lets the open of a FIFO with no writer return at once, so that fstat can refuse
    // it.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    struct stat s;
    if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || !blocking(fd)) {
        close(fd);
        *why = NOTAFILE;
        return -1;
    }
    return fd;
}

FILE* fopenforreading(const std::string& path, std::string* why)
{
    int fd = openforreading(path, why);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        *why = std::strerror(errno);
        // A failed fdopen leaves the descriptor with us; after success, fclose on the stream
        // closes it.
        close(fd);
    }
    return f;
}

bool readwholefile(const std::string& path, size_t limit, std::string* text, std::string* why)
{
    int fd = openforreading(path, why);
    if (fd < 0)
        return false;
    text->clear();
    char block[65536];
    ssize_t n = 0;
    // Reading goes on at exactly limit bytes, because only one more read tells a file that fits
    // from a longer one. With a limit of 1048576, sixteen full blocks reach it and the seventeenth
    // read decides, so text exceeds limit by at most one block.
    while (text->size() <= limit && (n = read(fd, block, sizeof block)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text->append(block, static_cast<size_t>(n));
    }
    // Kept before close, which may change errno.
    int failure = n < 0 ? errno : 0;
    close(fd);
    if (failure != 0) {
        *why = std::strerror(failure);
        return false;
    }
    if (text->size() > limit) {
        *why = "larger than " + std::to_string(limit >> 20) + " MB";
        text->clear();
        return false;
    }
    return true;
}

int openforwriting(const std::string& path, int flags, bool stream, std::string* why)
{
    // O_TRUNC waits until the file is known to be regular: a device is
    // never cut.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (flags & O_APPEND), 0644);
    if (fd < 0) {
        // A FIFO nobody reads answers ENXIO to a write open that does not wait.
        *why = errno == ENXIO ? "a pipe nobody reads" : std::strerror(errno);
        return -1;
    }
    struct stat s;
    bool known = fstat(fd, &s) == 0;
    bool regular = known && S_ISREG(s.st_mode);
    // A regular file is taken with or without stream; a character device passes only if it is a
    // terminal.
    bool taken = regular || (known && stream && (S_ISFIFO(s.st_mode) || S_ISSOCK(s.st_mode) || isatty(fd)));
    if (!taken || !blocking(fd) || (regular && (flags & O_TRUNC) && ftruncate(fd, 0) != 0)) {
        *why = taken ? std::strerror(errno) : NOTAFILE;
        close(fd);
        return -1;
    }
    return fd;
}

FILE* fopenforwriting(const std::string& path, const char* mode, bool stream, std::string* why)
{
    // fdopen does not truncate for "w", so the mode's first letter picks the flag here: "wb" gives
    // O_TRUNC, "ab" gives O_APPEND.
    int fd = openforwriting(path, mode[0] == 'a' ? O_APPEND : O_TRUNC, stream, why);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, mode);
    if (f == nullptr) {
        *why = std::strerror(errno);
        close(fd);
    }
    return f;
}

bool isregularfile(const std::string& path, std::string* why)
{
    struct stat s;
    if (stat(path.c_str(), &s) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(s.st_mode)) {
        *why = NOTAFILE;
        return false;
    }
    return true;
}

bool replaceable(const std::string& path, std::string* why)
{
    struct stat s;
    if (stat(path.c_str(), &s) != 0) {
        // stat follows links, so a link whose target is gone also counts as missing.
        if (errno == ENOENT)
            return true;
        *why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(s.st_mode)) {
        *why = NOTAFILE;
        return false;
    }
    return true;
}

bool samefile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    // Inode numbers are unique only within one file system, so the device must match too.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
