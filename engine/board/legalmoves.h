// The legal moves of a position: its captures when it has any (they are
// compulsory), else its quiet moves, in generation order.
#pragma once

#include "board/position.h"

int legalmoves(const Position& p, int colour, Move* movelist);
