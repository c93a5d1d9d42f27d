// Retrograde analysis of one unit of work: one or two slices with black to
// move whose black quiet moves lead, after the half-turn, into each other.
// Everything else a move can reach (captures, crownings, a man reaching a
// further row) must already be settled in the table.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "dbgen/solvedtable.h"

// The slice, black to move, that quiet black moves from slice k lead into
// after the half-turn when they keep the ranks: the colours exchange and so
// do the ranks. The two form the unit; a slice may be its own partner.
inline SliceKey partnerslice(const SliceKey& k)
{
    return {k.nwm, k.nwk, k.nbm, k.nbk, k.wmrank, k.bmrank, 0};
}

// Runs body(0) .. body(count - 1), in any order and on any threads.
using ParallelFor = std::function<void(size_t count, const std::function<void(size_t)>& body)>;

void serialfor(size_t count, const std::function<void(size_t)>& body);

// Settles every position of slice a (black to move) and of its partner.
// progress grows by the number of positions as they are first examined.
void solveunit(SolvedTable* table, const SliceKey& a, std::atomic<uint64_t>* progress,
               const ParallelFor& parallel = serialfor);
