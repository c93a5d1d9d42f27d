// What every entry point checks of a request before it touches the engine:
// a colour the engine knows and a time budget it can keep.
#pragma once

#include "board/position.h"

// Why the request cannot be served, or null when it can.
const char* refusedrequest(int colour, double maxtime);

// Why the engine cannot play or evaluate the position, or null when it
// can: two pieces on one square, or more than 12 pieces of a side. With at
// most 12 a side no count of a kind passes 12 inside the search either (a
// crowning turns a man into a king), which is what the material table holds.
const char* refusedposition(const Position& p);

// The budget cut to TOLM_MAXBUDGET; a negative one stays as it is.
double boundedbudget(double maxtime);
