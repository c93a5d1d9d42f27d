// Internal iterative deepening: a shallower search of a deep node that has
// no hash move, to find one.
#pragma once

#include <cstdint>

#include "board/position.h"

// Searches p like an alpha-beta node and returns the index of its best move
// in generation order, or an index outside 0..63 (NOMOVE, -1) when it has
// none to recommend. The best move also goes into the killer slot and the
// transposition table.
int iidsearch(const Position& p, int depth, int colour, int alpha, int beta, uint32_t* killer, int coarsedebt,
              int finedebt);
