// Analysis: the static and the searched value of a position, no move
// played.
#pragma once

#include "board/position.h"
#include "interface/exports.h"
#include "interface/textbuffer.h"

// Calls so far; every 100000th starts from an empty transposition table,
// which is otherwise kept from call to call.
extern unsigned analysiscalls;

// Where analysis reports go, and the play-now flag only its own hard limit
// raises: the host sees neither.
extern char analysistext[TEXTSIZE];
extern int analysisplaynow;

// The analysis with the best move of the last completed iteration in *best
// (the first root move before one completes, nothing when there is none).
int analyzeposition(const Position& position, int colour, int mode, int depthlimit, double maxtime, int* staticvalue,
                    Move* best);

// mode 0 stops on time (maxtime seconds), 1 at depthlimit plies, any other
// value only on a decided value or at 97 plies. *staticvalue receives the
// static evaluation; the result is the searched value for color.
TOLM_EXPORT int analyze(TolmPosition* position, int color, int mode, int depthlimit, double maxtime, int* staticvalue);
