/*
 * Guards an output folder with a non-blocking flock on a file inside it. The lock lasts as long as
 * the open descriptor, so it ends with the object or the process, and a leftover file blocks
 * nobody.
 */
#include "dbgen/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbgen/dbgen.h"
#include "notation/shown.h"

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        close(fd_);
}

int FolderLock::take(const std::filesystem::path& folder, bool shared)
{
    std::filesystem::path path = folder / LOCKFILE;
    // No O_TRUNC: a process about to be refused must still find the holder's number in the file.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        std::fprintf(stderr, "tolm: %s\n", cannot("open", path.string(), std::strerror(errno)).c_str());
        return 1;
    }
    if (flock(fd_, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        char text[32] = {0};
        ssize_t n = pread(fd_, text, sizeof text - 1, 0);
        long holder = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        std::fprintf(stderr, "tolm: %s is being built by process %ld (it holds %s)\n",
                     shown(folder.string(), 200).c_str(), holder, shown(path.string(), 200).c_str());
        return 2;
    }
    std::string pid = std::to_string(getpid()) + "\n";
    // A failed write costs only the number in later messages; the lock is already held, so the
    // result is still 0.
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        std::fprintf(stderr, "tolm: %s\n", cannot("write", path.string(), std::strerror(errno)).c_str());
    return 0;
}
