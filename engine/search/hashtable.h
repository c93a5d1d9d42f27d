// The transposition table: 8-byte entries, a position in its home slot or
// the next one.
#pragma once

#include <cstdint>

struct HashEntry {
    uint32_t lock;  // hashlock of the stored position; 0 marks an empty slot
    uint32_t info;  // best move index, value, side to move, pv mark, depth, bound
};

extern HashEntry* hashtable;  // hashentries + 2 slots
extern int hashentries;       // a power of two: the slot mask is hashentries - 1

// Allocates hashtable for hashentries; returns 0 when memory is short.
int allocatehashtable();

// Empties every slot.
void clearhashtable();

// Resizes hashtable to entries slots and the two spare ones, in the same
// block where the allocator can; on failure the table and hashentries stay
// and the result is 0.
int resizehashtable(int entries);
