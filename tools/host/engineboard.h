// The engine's board as the calling contract lays it out: an 8 x 8 array
// of piece codes in which only the cells with i + j even are squares.
#pragma once

#include "board/position.h"
#include "tolm/engine.h"

// The cell of square n (1..32): board[i][j].
void squarecell(int square, int* i, int* j);

// Writes the 32 squares of p into board; the other cells are left alone.
void writeboard(const Position& p, TolmBoard board);

// Reads the 32 squares of board; codes other than the four piece codes
// count as empty.
Position readboard(const TolmBoard board);
