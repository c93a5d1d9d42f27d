// History counters: the transposition-table store counts how often each
// from-to pair was a node's best move, and the quiet-move ordering reads
// the counts. The search driver clears both at the start of every search.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "platform/perthread.h"

// [from bit][to bit]: each search thread counts its own, the host's thread
// in a table of the library's.
extern PERTHREAD uint32_t (*historycounts)[32];
extern PERTHREAD uint32_t hashstores;  // stores made in the current search

using HistoryTable = uint32_t[32][32];

// Counts one store whose best move is best, made by colour from p.
void counthistory(const Position& p, const Move& best, int colour);

// Empties the counters and the store count.
void clearhistorycounts();
