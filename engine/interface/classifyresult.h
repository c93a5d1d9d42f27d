// The outcome of a move request as the host sees it.
#pragma once

#include "board/position.h"

// WIN, LOSS, DRAW or UNKNOWN for colour, who has just moved to after with
// search value value: a clear value first, then the database's verdict on
// after, then a third occurrence of after in the game record.
int classifyresult(const Position& after, int colour, int value);
