// The principal variation, read out of the transposition table.
#pragma once

#include "board/position.h"

// Follows the stored best moves from p (colour to move), marks every entry
// it follows, and writes "pv " and the first eight moves into text
// (TEXTSIZE characters). The keys and piece counters are those of p on
// return.
void getpv(const Position& p, char* text, int colour);
