// Book generation: the searched value of every move of a position, for
// hosts that build opening books. Progress goes to standard output.
#pragma once

#include "board/position.h"
#include "interface/exports.h"

// Prints p as a diagram, white's back rank first.
void printboard(const Position& p);

// Searches every move of *position for color with iterative deepening and
// writes each move's value into values, in generation order; returns the
// best value of the last iteration. mode 0 stops on time (maxtime
// seconds), 1 once the depth counter reaches maxdepth, any other value only
// on a decided value or at the depth limit.
TOLM_EXPORT int bookgen(TolmPosition* position, int color, int* unused, int values[], int mode, int maxdepth,
                        double maxtime);
