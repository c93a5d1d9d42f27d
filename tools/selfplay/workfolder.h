// The temporary folder a self-play run keeps its engines' folders in, under
// $TMPDIR (else /tmp). It goes when the run ends; one left by a run that
// was killed (SIGKILL, a power cut) goes at the start of the next run,
// which knows it by the lock its owner no longer holds (a folder without
// a lock is left alone).
#pragma once

#include <string>

class WorkFolder {
public:
    WorkFolder() = default;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();

    // Removes the folders of runs that are gone, then makes this run's;
    // false with the reason.
    bool make(std::string* error);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int lock_ = -1;
};

// The prefix of the folders' names in the temporary folder.
constexpr const char* WORKPREFIX = "tolm-selfplay-";

// The temporary folder: $TMPDIR when it is set, else /tmp.
std::string temporaryroot();
