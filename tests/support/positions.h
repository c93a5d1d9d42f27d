// Test positions: random legal games, random sparse boards with kings, and
// the colour-mirrored twin of a position.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "board/position.h"

struct Sample {
    Position position;
    int colour;
};

Position startposition();

// Positions met along random legal games from the start, every ply of every
// game, `games` games of at most `plies` plies each.
std::vector<Sample> randomgames(uint32_t seed, int games, int plies);

// Random boards: 1..maxpieces pieces a side, kings anywhere, men off their
// crowning row, either side to move.
std::vector<Sample> randomsparse(uint32_t seed, int count, int maxpieces);

// Square s becomes 33 - s and the colours change places.
Position mirrored(const Position& p);
