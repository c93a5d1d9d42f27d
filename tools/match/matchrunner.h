// A match between two engines: the games of the openings, each played
// twice with colours reversed, on several slots at once, with the runner
// as the arbiter.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "match/arbiter.h"
#include "match/matchstats.h"
#include "match/matchwatch.h"
#include "match/player.h"
#include "notation/openings.h"

struct MatchOptions {
    std::array<EngineSpec, 2> engines;         // A and B
    std::vector<Opening> openings;             // each is played twice
    int firstround = 1;                        // the first game's round: past 1 in a part of a longer match
    double movetime = 0.1;                     // seconds a move, when there is no clock
    double clockbase = 0, clockincrement = 0;  // a game clock when clockbase > 0
    double timemargin = -1;                    // seconds past the budget or the clock that lose; < 0: off
    double stall = 0;                          // seconds without a reply that end the game; 0: from the budget
    int concurrency = 1;
    bool pin = true;              // each slot's processes on one processor
    int maxplies = 400;           // the length limit, 0 for none
    bool adjudicate = false;      // end games the endgame database covers
    std::string adjudicatordata;  // the data folder whose db/ adjudicates
    bool sprt = false;
    double elo0 = 0, elo1 = 5, alpha = 0.05, beta = 0.05;
    std::string pdnpath = "match.pdn";
    std::string logpath = "match.log";
    std::string keepfolder = ".";  // where games and log go when their files fail, before $TMPDIR
    std::string event = "tolm match";
    std::string command;          // the tolm command, which runs library engines
    std::string library;          // its engine library, for the arbiter's lookups; empty: beside the command
    std::string workfolder;       // each player's folder lives below it
    bool status = true;           // the live status line on standard error
    MatchWatch* watch = nullptr;  // told every move and status line when set
};

// The time an engine used in a game or a match: the moves it played and
// the wall time of its replies to them, in hundredths of a second, as a
// game's PDN keeps it, so that every sum of games agrees with the sum of
// their PDN (a reply that ended the game by a fault is not counted).
struct EngineTime {
    long moves = 0;
    long centiseconds = 0;

    EngineTime& operator+=(const EngineTime& more)
    {
        moves += more.moves;
        centiseconds += more.centiseconds;
        return *this;
    }
};

struct MatchGame {
    bool played = false;
    int round = 0;       // 1-based, the order of the schedule
    int opening = 0;     // index into the openings
    bool ablack = true;  // engine A has black
    Verdict verdict;
    int faulty = -1;     // 0 or 1: the engine whose fault ended the game
    std::string detail;  // what the fault was, for the log and the PDN
    Position start{};
    int colour = BLACK;
    std::vector<Move> moves;
    std::array<EngineTime, 2> time{};  // [engine]: A's and B's
};

// The kinds of fault, in the order of the endings from Ending::Crash on:
// crash, stall, illegal move, loss on time, bad reply.
constexpr int FAULTKINDS = 5;

struct MatchResult {
    std::vector<MatchGame> games;                         // in schedule order; unplayed ones when stopped early
    GameCounts counts;                                    // engine A's
    Pentanomial pairs;                                    // pairs whose two games are both done
    std::array<std::array<int, 2>, FAULTKINDS> faults{};  // [kind][engine]
    std::array<EngineTime, 2> time{};                     // [engine], over the timed games
    long timedgames = 0;  // the games whose time is known (all the runner played; not those of old files)
    std::array<std::string, 2> names;
    bool sprtstopped = false;
    double seconds = 0;
    bool enginefailed = false;  // the match could not go on: an engine would not start
};

// Plays the match; false with the reason when it could not be played (an
// engine that will not start, a file that cannot be written).
bool runmatch(const MatchOptions& options, MatchResult* result, std::string* error);

// Engine A's points from a finished game: 1, 0.5 or 0.
double apoints(const MatchGame& g);

// Folds the games played so far into counts, pairs and faults.
void tally(MatchResult* result);

// The end-of-match table.
std::string resulttable(const MatchResult& result, const MatchOptions& options);
// The table without its heading: the counts, the pairs, the Elo, the SPRT
// (when options ask for one), the faults and the time each engine used.
std::string resultcounts(const MatchResult& result, const MatchOptions& options);

// One status line: games, score, W/D/L, Elo, the SPRT ratio, time left.
std::string statusline(const MatchResult& result, const MatchOptions& options, int total, double elapsed);
