#include "selfplay/workfolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The file a run holds locked for as long as it lives.
constexpr const char* LOCKNAME = "lock";

// Whether the folder is a gone run's: ours, and its lock free. One without
// a lock is being made this moment, or is of a tolm before the lock, which
// may still be running: it stays.
bool abandoned(const std::string& folder)
{
    struct stat s;
    if (lstat(folder.c_str(), &s) != 0 || !S_ISDIR(s.st_mode) || s.st_uid != geteuid())
        return false;
    int fd = open((folder + "/" + LOCKNAME).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

void sweep(const std::string& root)
{
    std::error_code ec;
    std::vector<std::string> gone;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(WORKPREFIX, 0) == 0 && name.size() == std::strlen(WORKPREFIX) + 6 &&
            abandoned(it->path().string()))
            gone.push_back(it->path().string());
    }
    // Links to the data folder inside are removed, never followed.
    for (const std::string& folder : gone)
        fs::remove_all(folder, ec);
}

}  // namespace

std::string temporaryroot()
{
    const char* t = std::getenv("TMPDIR");
    return t != nullptr && t[0] == '/' ? t : "/tmp";
}

bool WorkFolder::make(std::string* error)
{
    std::string root = temporaryroot();
    sweep(root);
    std::string name = root + "/" + WORKPREFIX + "XXXXXX";
    if (mkdtemp(name.data()) == nullptr) {
        *error = "cannot make a work folder in " + root + ": " + std::strerror(errno);
        return false;
    }
    path_ = name;
    // Locked before it has its name, so that no sweep of another run sees
    // it free.
    std::string part = path_ + "/" + LOCKNAME + ".part";
    lock_ = open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0 || rename(part.c_str(), (path_ + "/" + LOCKNAME).c_str()) != 0) {
        *error = "cannot lock the work folder " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

WorkFolder::~WorkFolder()
{
    if (!path_.empty()) {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    if (lock_ >= 0)
        close(lock_);
}
