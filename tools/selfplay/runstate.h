// The small state file beside a self-play run's output (FILE.state): the
// settings the run was made with and how far the output holds finished
// games, so that the same command started again goes on from there.
#pragma once

#include <string>

struct RunState {
    std::string settings;  // one line: what makes two runs' games the same
    long games = 0;        // games first..first + games - 1 are in the output, in order
    long positions = 0;    // the records they gave
    long bytes = 0;        // the output's length after them
    long first = 1;        // the first game's number: above 1 for a part of a longer run
};

// False with the reason, the file named, when it cannot be read (a FIFO
// is refused, not waited on) or is not a state file, or when its counts
// disagree with each other.
bool readrunstate(const std::string& path, RunState* state, std::string* error);

// Writes it whole under a temporary name and renames it into place, so a
// stop at any moment leaves the old state or the new one. False with the
// reason, the file named.
bool writerunstate(const std::string& path, const RunState& state, std::string* error);

// Whether the output (open as fd, named out) holds what the state says,
// before a run goes on from it: its header, and its first state.bytes
// bytes whole records of games in order, from the state's first game, no
// more games than it counts. False with the reason; nothing is changed.
bool checkrunoutput(int fd, const std::string& out, const RunState& state, std::string* error);
