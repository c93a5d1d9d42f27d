// What a watcher of a match sees while it runs: the game in play on each
// slot, move by move, and the status line. The runner writes it; a viewer
// (tolm match --serve) reads copies from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct LiveGame {
    int round = 0;                   // 0: the slot has no game yet
    std::string black, white;        // the engines' names
    std::string start, fen;          // the opening's position and the position now
    std::vector<std::string> moves;  // in standard notation
    std::string ending;              // how it ended, "" while it goes on
};

class MatchWatch {
public:
    void slots(int count);
    void game(int slot, const LiveGame& g);
    void status(const std::string& line, bool finished);

    std::vector<LiveGame> games() const;
    std::string statusline() const;
    bool finished() const;

private:
    mutable std::mutex mutex_;
    std::vector<LiveGame> games_;
    std::string status_;
    bool finished_ = false;
};
