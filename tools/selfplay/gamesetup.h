// Where a self-play game starts: its opening from the deck and the random
// plies after it, chosen from the run's seed and the game's number alone, so
// that a game is the same whichever process plays it and whenever.
#pragma once

#include <cstdint>
#include <vector>

#include "board/position.h"
#include "notation/openings.h"

struct GameSetup {
    int opening = 0;          // index into the deck
    std::vector<Move> moves;  // the random plies, played from the opening's position
};

// Game number n (from 1) takes opening (n - 1) modulo the deck's size, then
// up to randomplies uniformly chosen legal moves (fewer when a side runs
// out of moves).
GameSetup gamesetup(const std::vector<Opening>& openings, uint64_t seed, long number, int randomplies);

// A 64-bit mix of the seed and a game number: the game's own random stream.
uint64_t gamerandom(uint64_t seed, long number);
