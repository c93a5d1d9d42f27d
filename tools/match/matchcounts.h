// A match's counts without its games: what tolm match --counts writes for
// the rounds it played, and what tolm match stats adds up from such files
// and from the games of match PDN files, so that the parts of a match
// played apart (on the machines of a cluster) give one table.
#pragma once

#include <string>
#include <vector>

#include "match/matchrunner.h"
#include "notation/pdn.h"

// The counts of a match or a part of one: the engines, the rounds it covers,
// the games, pairs and faults, the time each engine used, and the seconds
// it took.
struct MatchCounts {
    std::array<std::string, 2> names;
    int firstround = 0, lastround = 0;  // 0: none
    GameCounts games;
    Pentanomial pairs;
    std::array<std::array<int, 2>, FAULTKINDS> faults{};  // [kind][engine]
    std::array<EngineTime, 2> time{};                     // [engine], over the timed games
    long timedgames = 0;                                  // games whose time is known: a file of an older tolm has none
    double seconds = 0;
};

// The counts of a match's result, whose games are rounds firstround to
// lastround of the whole match.
MatchCounts matchcounts(const MatchResult& result, int firstround, int lastround);

// The counts file's text: a title line, then one "name values" line each.
// A file without the engines' times (the first version) still reads, as
// games whose time is not known.
std::string formatcounts(const MatchCounts& c);
// False with the reason when the text is not a counts file.
bool readcounts(const std::string& text, MatchCounts* c, std::string* error);

// The counts of a match's games as tolm match writes them: engine A is
// Black in the odd rounds, rounds 2k - 1 and 2k are a pair, and a game
// ended by an engine's fault names the fault in its Termination tag and is
// lost by that engine. The BlackTime and WhiteTime tags give each side's
// seconds, over the moves the game records for it; a game without them
// has no time known. False with the reason (a game without a round or a
// result, a round twice, engines other than the other games', a time tag
// that is not seconds).
bool pdncounts(const std::vector<PdnGame>& games, MatchCounts* c, std::string* error);

// Adds b into a: the same engines, no round in both. False with the reason.
bool addcounts(MatchCounts* a, const MatchCounts& b, std::string* error);

// As a result, for the table.
MatchResult countsresult(const MatchCounts& c);
