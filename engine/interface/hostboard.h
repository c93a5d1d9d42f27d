// The host's board: an 8 x 8 array of piece codes whose cells with i + j
// even are the squares. Cell [i][j] is bit 4j + i/2 of a Position.
#pragma once

#include "board/position.h"

// Reads the 32 squares; any code but a man's or a king's reads as empty.
Position boardtoposition(const int board[8][8]);

// Writes the 32 squares and leaves the other cells alone.
void positiontoboard(const Position& p, int board[8][8]);
