// The piece counters of the position the search stands on. The search
// updates them move by move; callers save and restore them around a move.
#pragma once

#include "board/position.h"
#include "platform/perthread.h"

extern PERTHREAD int bmcount, bkcount, wmcount, wkcount;

// Sets the four counters from a whole position.
void setpiececounts(const Position& p);

// 1 when the four counters are those of p: the invariant the search keeps,
// checked by assertions.
int piececountsmatch(const Position& p);
