// One self-play game: an engine process plays both sides from the game's
// set-up, searching each position to a fixed depth, under the arbiter's
// rules, and the quiet positions become records.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "match/arbiter.h"
#include "match/player.h"
#include "notation/openings.h"
#include "selfplay/gamesetup.h"
#include "selfplay/positionfile.h"

// Positions of up to this many pieces are looked up in the engine's
// database; it answers "unknown" for those it does not hold.
constexpr int LOOKUPPIECES = 8;

struct GameRules {
    int depth = 7;           // the search depth of every move
    int maxplies = 400;      // the length limit, 0 for none
    bool adjudicate = true;  // a position the database knows ends the game with its value
    double limit = 120;      // seconds an engine may take over one reply
};

struct GameOutcome {
    long number = 0;
    Verdict verdict;
    int plies = 0;     // plies played from the opening's position
    int searches = 0;  // go requests the engine answered
    std::vector<PositionRecord> records;
};

// Plays the game; false with the reason when the engine failed it (ended,
// stalled, replied something that is not a legal move) or when stop was
// raised (*error then empty).
bool playselfplaygame(Player& player, const Opening& opening, const GameSetup& setup, long number,
                      const GameRules& rules, const std::atomic<bool>& stop, GameOutcome* outcome, std::string* error);

// The result for the side to move of a game won by winner (WHITE, BLACK,
// or 0 for a draw): 1, 0 or -1.
int resultfor(int winner, int colour);
