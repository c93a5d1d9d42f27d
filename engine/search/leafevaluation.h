// The evaluation as the search calls it: every static evaluation counts as
// a leaf for the report line's average leaf depth.
#pragma once

#include "board/position.h"

int leafevaluation(const Position& p, int colour, int alpha, int beta, int* error);
