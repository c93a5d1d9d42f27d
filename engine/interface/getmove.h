// The move request: the host's board in, the board after the engine's move
// out.
#pragma once

#include "interface/exports.h"

// Plays colour's move on board within about maxtime seconds; returns
// TOLM_WIN, TOLM_LOSS, TOLM_DRAW or TOLM_UNKNOWN from colour's side. Reports
// go into str while it thinks; *playnow nonzero asks it to move now.
TOLM_EXPORT int getmove(int board[8][8], int color, double maxtime, char str[TOLM_TEXTSIZE], int* playnow,
                        int requestflags);
