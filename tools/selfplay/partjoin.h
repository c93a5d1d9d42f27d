// The parts of one self-play run that several processes played (tolm
// selfplay --range), joined into the file, and its state, that one process
// playing the whole run writes.
#pragma once

#include <string>
#include <vector>

// What the joined file holds, as the run asked: games 1..games, or the games
// from 1 until at least positions records, whole games; both 0: every game
// the parts hold.
struct JoinTarget {
    long games = 0;
    long positions = 0;
};

struct JoinSummary {
    long games = 0, positions = 0;  // in the joined file
    size_t parts = 0;               // the parts it took records from
};

// Checks that the parts are of one run (the same settings in their state
// files), that no other run is writing them, and that from game 1 on they
// leave no game out and hold no game twice, as far as the target needs;
// then writes out and out.state whole, in place of an earlier join of the
// same run. False with the reason, out untouched.
bool joinparts(const std::vector<std::string>& parts, const JoinTarget& target, const std::string& out,
               JoinSummary* summary, std::string* error);
