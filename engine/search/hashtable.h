// The transposition table: 8-byte entries, a position in its home slot or
// the next one.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/hashkeys.h"
#include "board/position.h"

struct alignas(8) HashEntry {
    uint32_t lock;  // hashlock of the stored position; 0 marks an empty slot
    uint32_t info;  // best move index, value, side to move, pv mark, depth, bound
};

extern HashEntry* hashtable;  // hashentries + 2 slots

// Search threads share the table, so an entry is read and written whole:
// half of one thread's entry with half of another's would pass for valid.
// On 64-bit processors each is a plain load or store.
inline HashEntry loadentry(const HashEntry& e)
{
    return std::atomic_ref<HashEntry>(const_cast<HashEntry&>(e)).load(std::memory_order_relaxed);
}

inline void storeentry(HashEntry& e, HashEntry value)
{
    std::atomic_ref<HashEntry>(e).store(value, std::memory_order_relaxed);
}
extern int hashentries;  // a power of two: the slot mask is hashentries - 1

// Allocates hashtable for hashentries, unless a resize made it already;
// returns 0 when memory is short.
int allocatehashtable();

// Empties every slot.
void clearhashtable();

// What a stored value says about the true one.
constexpr int LOWER = 0;
constexpr int UPPER = 1;
constexpr int EXACT = 2;

// info, lowest bit first: best move index (6 bits), value (12 bits, two's
// complement), black to move, pv mark, depth in quarter plies (10 bits),
// bound (2 bits).
constexpr uint32_t PVMARK = uint32_t{1} << 19;
constexpr int MAXSTOREDDEPTH = 0x3FF;

// Packs the fields. An index the 6 bits cannot hold becomes NOMOVE rather
// than another move's index; values and depths beyond their fields are held
// at the nearest end, which keeps a bound a bound.
uint32_t packinfo(int bestindex, int value, int blacktomove, int pvmark, int depth, int bound);

inline int infobestindex(uint32_t info)
{
    return static_cast<int>(info & 0x3F);
}
inline int infovalue(uint32_t info)
{
    int v = static_cast<int>((info >> 6) & 0xFFF);
    return v >= 0x800 ? v - 0x1000 : v;
}
inline int infoblacktomove(uint32_t info)
{
    return static_cast<int>((info >> 18) & 1);
}
inline int infopvmark(uint32_t info)
{
    return static_cast<int>((info >> 19) & 1);
}
inline int infodepth(uint32_t info)
{
    return static_cast<int>((info >> 20) & 0x3FF);
}
inline int infobound(uint32_t info)
{
    return static_cast<int>(info >> 30);
}

// The home slot of the position that hashkey describes; the position may
// also live in the slot after it.
inline uint32_t homeslot()
{
    return hashkey & static_cast<uint32_t>(hashentries - 1);
}

// Probes for the current position (hashkey, hashlock) searched to at least
// depth. Returns 1 when the entry decides the node: *value is its result.
// Otherwise leaves the stored best move index in *hashindex (NOMOVE when
// nothing matched), its pv mark in *pvmark, and may raise *alpha or lower
// *beta, the node's cut-off bound.
int hashprobe(int depth, int colour, int* alpha, int* beta, int* hashindex, int* pvmark, int* value);

// Records a searched node: its value for the window (alpha, beta) and the
// depth it was called with, its best move (made by colour from p) and that
// move's index in generation order. Nothing at a negative depth.
void hashstore(const Position& p, int value, int alpha, int beta, int depth, const Move& best, int colour,
               int bestindex);

// Looks one move ahead: the best lower bound the table gives the node
// through its children searched to depth - 4, -2000 when none. *index
// receives the move that gave it, -1 when none did. Leaves hashkey and
// hashlock as it found them.
int etcprobe(const Move* movelist, int depth, int count, int colour, int* index);

// Resizes hashtable to entries slots and the two spare ones, in the same
// block where the allocator can; on failure the table and hashentries stay
// and the result is 0.
int resizehashtable(int entries);
