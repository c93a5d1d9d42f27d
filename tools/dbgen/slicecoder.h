// A slice's values as the bytes of a data file. Positions no lookup asks
// about (overlapping men, a capture for either side) are free: the coder
// gives them whatever value makes the runs longest.
#pragma once

#include <cstdint>
#include <vector>

#include "dbgen/retrograde.h"
#include "dbgen/solvedtable.h"

constexpr int FREE = 0;  // a value no lookup reads

// The values the file keeps for slice k (either side to move), taken from
// the settled black-to-move arrays: 1..3, or FREE.
ValueArray filevalues(const SolvedTable& table, const SliceKey& k, const ParallelFor& parallel = serialfor);
// The same for the position at index i of slice k alone.
int filevalue(const SolvedTable& table, const SliceKey& k, uint64_t i);

struct CodedSlice {
    int single = 0;              // 1..3 when every value that counts is this one
    std::vector<uint8_t> bytes;  // otherwise the coded values, in index order
};

// Codes the values in the fewest bytes the runs and bytes of four values
// allow (free places taken as whatever fits), searching from the end back
// over the longest runs each place allows and a few shorter ones.
CodedSlice codeslice(const ValueArray& values);

// The values a reader finds in the coded slice of size positions.
ValueArray decodedvalues(const CodedSlice& coded, uint64_t size);

// Whether the coded slice gives every value that counts its value: the
// coder checked against what it was given, before the bytes are kept.
bool codedmatches(const CodedSlice& coded, const ValueArray& values);
