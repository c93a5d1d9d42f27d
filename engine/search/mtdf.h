// MTD(f): the value of a position at one depth as a series of null-window
// root searches.
#pragma once

#include "board/position.h"

// The value of p for colour at depth (quarter plies), starting from guess;
// *best receives the root search's best move. Unless report is 0 (a
// helper thread), writes a report line after every root search and a last
// one with the value found, marking the variation in the table.
int mtdf(const Position& p, int guess, int depth, int colour, Move* best, int report = 1);
