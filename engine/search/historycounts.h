// History counters: the transposition-table store counts how often each
// from-to pair was a node's best move, and the quiet-move ordering reads
// the counts. The search driver clears both at the start of every search.
#pragma once

#include <cstdint>

#include "board/position.h"

extern uint32_t historycounts[32][32]; // [from bit][to bit]
extern uint32_t hashstores;            // stores made in the current search

// Counts one store whose best move is best, made by colour from p.
void counthistory(const Position& p, const Move& best, int colour);

// Empties the counters and the store count.
void clearhistorycounts();
