// Whether the root's move is forced, so that searching deeper is no use.
#pragma once

#include "board/position.h"

// 1 when colour has a single capture, or two captures that lead, after
// three single captures in turn (opponent, own side, opponent), to the same
// position. A single quiet move does not count.
int forcedmove(const Position& p, int colour);
