// tolm selfplay: games of the engine against itself, one engine process
// per slot, written as training positions in game order, resumable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "match/player.h"
#include "notation/openings.h"
#include "selfplay/selfplaygame.h"

struct SelfplayOptions {
    EngineSpec engine;              // a library engine, with its settings
    std::vector<Opening> openings;  // the deck
    long games = 0;                 // play games first..games; 0: play until positions
    long first = 1;                 // above 1: a part of a longer run, whose games before it others play
    long positions = 0;             // ... until at least this many records are written
    GameRules rules;
    int randomplies = 4;
    Variation variation;
    uint64_t seed = 1;
    int concurrency = 1;
    std::string command;     // the tolm command, which runs the adapter
    std::string workfolder;  // each slot's engine folder lives below it
    std::string out;         // the position file; out + ".state" beside it
    std::string identity;    // a digest of the engine library, part of the settings
    bool progress = true;    // a progress line on standard error
};

struct SelfplaySummary {
    long games = 0, positions = 0;        // in the file now
    long newgames = 0, newpositions = 0;  // written by this run
    std::string engine;                   // the engine's name
    int slots = 0;
    double seconds = 0;
    bool complete = false;     // the file holds what was asked for
    bool interrupted = false;  // stopped by a signal; the same command goes on
};

// The settings line of the state file: what makes two runs' games the same
// (not their number, nor the concurrency).
std::string selfplaysettings(const SelfplayOptions& o, const std::string& engine);

// Plays (or goes on with) the run; false with the reason when it cannot
// (the engine will not start or keeps failing, the output is not this
// run's). Interrupted by SIGINT, SIGTERM or SIGHUP it keeps the finished
// games and returns true with interrupted set.
bool runselfplay(const SelfplayOptions& o, SelfplaySummary* summary, std::string* error);
