// A database set read back through the file layout alone: what a reader of
// the files finds for a position.
#pragma once

#include <map>
#include <string>

#include "dbgen/valuearray.h"
#include "egdb/positionindex.h"

struct StoredSet {
    std::map<int, ValueArray> slices;  // by storedslicenumber
};

int storedslicenumber(const SliceKey& k);

// Reads db2..db{pieces} of folder; fails the test on any fault.
void readstoredset(const std::string& folder, int pieces, StoredSet* set);

// The value stored for p, colour to move, turned into the stored colours
// first; 0 when no slice holds it.
int storedvalue(const StoredSet& set, const Position& p, int colour);
