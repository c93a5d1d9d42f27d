// One build at a time in an output folder: a whole build holds the lock
// alone, builds of single classes (one per job of a cluster) share it.
// The holder's process number is in the file, for the message of the one
// refused.
#pragma once

#include <filesystem>

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Returns 0, or the exit status after saying why.
    int take(const std::filesystem::path& folder, bool shared);

private:
    int fd_ = -1;
};
