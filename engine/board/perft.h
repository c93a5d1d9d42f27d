// Perft: the number of leaf positions of the legal-move tree to a depth,
// counting distinct moves. It checks the move generators.
#pragma once

#include <cstdint>

#include "board/position.h"

uint64_t perft(const Position& p, int colour, int depth);
