// The root of the search: one window, every root move searched with the
// alpha-beta node, and a root move list kept between calls so that the last
// best move is tried first.
#pragma once

#include "board/position.h"

// Every search thread keeps a list of its own.
extern constinit thread_local Move rootmoves[MAXMOVES];  // the root moves in their current order
extern constinit thread_local int rootcount;
extern constinit thread_local Position rootposition;  // the position rootmoves was last used for
extern constinit thread_local int rootlistvalid;      // nonzero: rootmoves may be reused for rootposition

// Builds rootmoves for p: its captures in generation order, else its quiet
// moves by descending ordering score with the first generated move first.
// Returns their number.
int buildrootlist(const Position& p, int colour);

// The value of p for colour within (alpha, beta) at depth (quarter plies).
// *best receives the best move; it is left alone when the play-now flag is
// set on entry (value 0) and when there is no move (value ply - 2000).
int rootsearch(const Position& p, int depth, int colour, int alpha, int beta, Move* best);
