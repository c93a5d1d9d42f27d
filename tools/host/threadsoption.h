// --threads N for the verbs that search: the engine searches with N
// threads for this command only; the count its settings file holds is put
// back when the command ends.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "host/enginelibrary.h"

// The range of a search thread count here, as every message states it:
// "1 to N (the processors this process may use)".
int maxthreadshere();
std::string threadrange();

class ThreadsOption {
public:
    explicit ThreadsOption(CLI::App& app);
    ThreadsOption(const ThreadsOption&) = delete;
    ThreadsOption& operator=(const ThreadsOption&) = delete;
    ~ThreadsOption();

    // After the engine has started: asks it for the count given, if one
    // was. False with the reason when it refuses the count.
    bool apply(const Engine& engine, std::string* error);

private:
    int threads_ = 0;  // 0: not given
    const Engine* engine_ = nullptr;
    std::string saved_;  // the stored count, to put back
};
