// The alpha-beta node: negamax, fail-soft, depth in quarter plies.
#pragma once

#include <cstdint>

#include "board/position.h"

// The value of p for colour, to move, searched to depth inside (alpha,
// beta). killer is the slot the node shares with its siblings: it holds the
// from and to squares of the previous sibling's best move and receives this
// node's. The debts are depth taken away by reductions on the path and not
// yet given back. ply, the keys and the piece counters describe p on entry
// and are the same on return.
int alphabeta(const Position& p, int depth, int colour, int alpha, int beta, uint32_t* killer, int coarsedebt,
              int finedebt);
