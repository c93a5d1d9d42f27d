// --eval and --threads for the verbs that play and analyse (play, move,
// analyze, serve). Without them the command plays its best: the network
// where it loads, and up to four threads. Either way the choice holds for
// this command only: the engine is told by its "session" commands, which
// store nothing, so the settings a game program reads stay as they are.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/enginelibrary.h"

// The threads a command searches with unless told: four, or the processors
// this process may use when it may use fewer.
int defaultthreads();

// "eval net and 4 threads", from the engine's answers to "get eval" and
// "get threads"; empty when it answers neither.
std::string searchdescription(const std::string& eval, const std::string& threads);

class SearchOptions {
public:
    explicit SearchOptions(CLI::App& app);
    SearchOptions(const SearchOptions&) = delete;
    SearchOptions& operator=(const SearchOptions&) = delete;

    // After the command line is read: loads the engine, gives it the
    // evaluation and threads for this session, then starts it (its notices
    // said, a network that the default asked for and could not load among
    // them). Null when it cannot, with the reason said and *status set.
    // An engine that takes no settings for a session keeps its own, unless
    // the command asked for some.
    const Engine* startengine(const char* exportname, int* status);

    // What the started engine searches with (searchdescription).
    static std::string inuse(const Engine& engine);

    // The options as the command line gave them, for a process of the
    // command's own that loads the engine (the server's worker).
    std::vector<std::string> given() const;

private:
    std::string eval_;  // empty: not given
    int threads_ = 0;   // 0: not given

    // False with the reason when the engine cannot search as the command
    // asked.
    bool choose(const Engine& engine, std::string* error) const;
};
