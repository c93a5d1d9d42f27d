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

// False with the reason when the file cannot be read or is not a state file.
bool readrunstate(const std::string& path, RunState* state, std::string* error);

// Writes it whole under a temporary name and renames it into place, so a
// stop at any moment leaves the old state or the new one.
bool writerunstate(const std::string& path, const RunState& state, std::string* error);
