// What a class will take in its file before the build: its slices coded in
// sample windows of consecutive positions. A settled class is sampled from
// its values; a class not settled yet from likely values: a short search of
// its positions that ends in the settled classes of fewer pieces its
// captures reach, a position left open counted as a draw. Such a search
// finds only the quick wins, so the files it makes are much shorter than
// the real ones; the classes of one piece fewer a side, with the same
// balance of material, whose real and likely codings are both at hand, say
// by how much (see calibrate).
#pragma once

#include <cstdint>
#include <vector>

#include "dbgen/materialclass.h"
#include "dbgen/retrograde.h"
#include "dbgen/solvedtable.h"

struct BlockEstimate {
    double blocks = 0;        // of the class's slices, both sides to move
    double largestslice = 0;  // blocks of its largest slice
    uint64_t sampled = 0;     // positions coded
};

// Positions coded a class, at most.
constexpr uint64_t SAMPLEPOSITIONS = 1 << 21;

// settled: the class's own values are in table; else the classes of fewer
// pieces its captures reach must be.
BlockEstimate estimateblocks(const SolvedTable& table, const MaterialClass& c, bool settled,
                             const ParallelFor& parallel = serialfor);

// The likely value of p, colour to move, searched plies deep, the table
// read only below level pieces: 1 win, 2 loss, 3 draw, 0 when the search
// leaves it open.
int likelyvalue(const SolvedTable& table, const Position& p, int colour, int plies, int level);

// The classes with one piece fewer a side whose real to likely ratio stands
// for c's.
std::vector<MaterialClass> analogues(const MaterialClass& c);

// The factor for the likely blocks of a class from the ratios of its
// analogues (real blocks over likely blocks): their geometric mean.
double calibrate(const std::vector<double>& ratios);
