// Moves in standard notation: "11-15" for a step, "22x15" or "9x18x27" for
// a capture with every landing square.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

// Every path of squares (from, landings...) by which colour can make m in p.
// A step has the single path {from, to}.
std::vector<std::vector<int>> movepaths(const Position& p, int colour, const Move& m);

// The notation of m by its first path.
std::string movenotation(const Position& p, int colour, const Move& m);

// The legal moves of colour in p in square order: by the squares of their
// first paths, from square first (11-15 before 11-16 before 12-16).
std::vector<Move> squareorder(const Position& p, int colour);

// Finds the legal move that text names: a step or a capture by its full
// path, or a capture by its from and to squares alone when no other capture
// has them. Returns the move's index in
// moves, or -1 with the reason in error.
int findmove(const Position& p, int colour, const std::vector<Move>& moves, const std::string& text,
             std::string* error);
