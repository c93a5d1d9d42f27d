// A slow, obviously correct move generator written square by square on a
// row-and-column board, with geometry of its own. The engine's generators
// are checked against it.
#pragma once

#include <cstdint>
#include <vector>

#include "board/position.h"

namespace reference {

// Square n (1..32) on the 8 x 8 board: row 0 is black's back rank.
int rowof(int square);
int columnof(int square);
// Square at (row, column), or 0 off the board or on a light square.
int squareat(int row, int column);
// The bit of square n in a Position's bitboards.
uint32_t bitof(int square);

// Every position reachable by one legal move of colour, one entry per
// distinct result (equal results are one move).
std::vector<Position> successors(const Position& p, int colour);

// True if colour must capture.
bool mustcapture(const Position& p, int colour);

uint64_t perft(const Position& p, int colour, int depth);

}  // namespace reference
