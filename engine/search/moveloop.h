// The move loop that the alpha-beta node and the move-finding search share.
#pragma once

#include <cstdint>

#include "board/position.h"

// Searches the count listed moves of p, highest score first, each child at
// depth - 4 with the window (-beta, -alpha) as alpha rises. The loop stops
// once the best value reaches cutoff. Returns the best value and leaves the
// best move's index in *bestindex. Keys, counters and ply are restored.
int searchmoves(const Position& p, const Move* movelist, int* scores, int count, int depth, int colour, int alpha,
                int beta, int cutoff, bool capture, int coarsedebt, int finedebt, int* bestindex);

// Stores the node's result for the window and depth it was called with,
// unless the search was interrupted, and hands its best move to the killer
// slot.
void finishnode(const Position& p, int best, int alpha, int beta, int depth, const Move& bestmove, int colour,
                int bestindex, uint32_t* killer);
