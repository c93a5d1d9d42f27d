// Positional ordering scores of quiet moves: history share, advance,
// centre, and whether the move leaves a capture for either side.
#pragma once

#include "board/position.h"

void scoreblackmoves(const Position& p, const Move* movelist, int* scores, int count);
void scorewhitemoves(const Position& p, const Move* movelist, int* scores, int count);
