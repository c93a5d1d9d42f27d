// Progress of a long build: a bar redrawn in place on a terminal, a plain
// line now and then otherwise.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class Progress {
public:
    // total: the units of work (positions) the build will count.
    Progress(FILE* out, uint64_t total);
    ~Progress();

    std::atomic<uint64_t> done{0};

    // What is in work, shown beside the bar.
    void label(const std::string& text);

    // Prints a line of its own above the bar.
    void say(const std::string& line);

    // Ends the bar; later calls of say print plain lines.
    void finish();

private:
    void draw(bool last);
    void loop();

    FILE* out_;
    uint64_t total_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastline_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string label_;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_;
};

// A status line of a run's own making: redrawn in place on a terminal, a
// line of its own otherwise.
void showstatus(FILE* out, bool terminal, const std::string& line);

// "1h02m", "3m05s", "12s".
std::string formatduration(double seconds);
