// Zobrist signatures of the current position: hashkey picks a table or book
// slot, hashlock tells apart positions that share one. The side to move is
// not part of either.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "platform/perthread.h"

// Tables 0-3 feed hashkey from bm, bk, wm, wk; tables 4-7 feed hashlock.
extern uint32_t hashkeytable[8][32];
extern PERTHREAD uint32_t hashkey, hashlock;

// Copies the fixed key values into hashkeytable (start-up).
void inithashkeys();

void computehashkeys(const Position& p);

// Updates both keys by the squares a move changes; a second call undoes it.
void updatehashkeys(const Move& m);

// 1 when hashkey and hashlock are p's, as computehashkeys would make them:
// the invariant the search keeps through its moves, checked by assertions.
// Leaves both keys as they are.
int hashkeysmatch(const Position& p);
