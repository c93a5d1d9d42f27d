// The units of work of a class pair: one per pair of ranks, each one or
// two slices that quiet moves lead into each other (see retrograde.h). A
// pair whose classes are each other's reverse has the unit (a, b) once, as
// (max, min).
#pragma once

#include <string>
#include <vector>

#include "dbgen/materialclass.h"

struct Unit {
    SliceKey key;   // black to move, in the naming class
    uint64_t size;  // positions of its slices
};

// From the highest ranks down: a unit needs the units above it.
std::vector<Unit> pairunits(const MaterialClass& c);

std::string unitname(const SliceKey& k);  // "2110 ranks 6/3"

// Bytes the solving of a unit of that many positions holds beside the
// values: a counter a position and two bit sets.
inline uint64_t unitmemory(uint64_t positions)
{
    return positions + positions / 4;
}

// The most any unit of the pair holds.
uint64_t largestunitmemory(const MaterialClass& c);
