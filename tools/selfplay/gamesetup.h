// Where a self-play game starts: its opening from the deck and the random
// plies after it, chosen from the run's seed and the game's number alone, so
// that a game is the same whichever process plays it and whenever.
#pragma once

#include <cstdint>
#include <vector>

#include "board/position.h"
#include "notation/openings.h"

// Varied plies: a few plies of the game's opening phase where the move is
// drawn among those the engine values within margin of the best, instead of
// being the engine's choice. Games of one start then part ways without
// leaving the balance a uniformly random move breaks.
struct Variation {
    int plies = 0;    // how many plies are varied; 0: none
    int within = 24;  // ... chosen among the first this many after the random plies
    int margin = 20;  // a move may be this far below the best one's value
};

struct GameSetup {
    int opening = 0;          // index into the deck
    std::vector<Move> moves;  // the random plies, played from the opening's position
    std::vector<int> varied;  // the plies (counted from the opening's position) that are varied, ascending
    uint64_t picks = 0;       // the random stream that draws the varied plies' moves
    int margin = 0;           // how far below the best a varied ply's move may be
};

// Game number n (from 1) takes opening (n - 1) modulo the deck's size, then
// up to randomplies uniformly chosen legal moves (fewer when a side runs
// out of moves), and the plies variation varies.
GameSetup gamesetup(const std::vector<Opening>& openings, uint64_t seed, long number, int randomplies,
                    const Variation& variation = {});

// Index of a move among count candidates, drawn from *state.
int drawindex(uint64_t* state, int count);

// A 64-bit mix of the seed and a game number: the game's own random stream.
uint64_t gamerandom(uint64_t seed, long number);
