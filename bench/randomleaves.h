// Positions met in random legal games, openings through king endings,
// in game order: what the evaluation benchmarks measure on.
#pragma once

#include <vector>

#include "board/position.h"

struct Leaf {
    Position position;
    int colour;
    int bm, bk, wm, wk;  // the counters the search would hold
};

// Every position of 400 games of random legal moves from the start, with a
// fixed seed so every run measures the same set.
const std::vector<Leaf>& leaves();
