// MTD(f): the value of a position at one depth as a series of null-window
// root searches.
#pragma once

#include "board/position.h"

// The value of p for colour at depth (quarter plies), starting from guess;
// *best receives the root search's best move. Writes a report line after
// every root search and a last one with the value found.
int mtdf(const Position& p, int guess, int depth, int colour, Move* best);
