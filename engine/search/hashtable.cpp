/*
 * Remembers the results of searched nodes, so that a later visit can end at once, narrow its
 * window or favour the stored move. A result goes from hashstore through packinfo into one 32-bit
 * word, which hashprobe and etcprobe unpack. All three look only in the home slot of the current
 * keys and the slot after it, so hashkey and hashlock must describe the node when they are called.
 * A lock of 0 marks an empty slot.
 */
#include "search/hashtable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/historycounts.h"
#include "search/searchthreads.h"

HashEntry* hashtable;
int hashentries = 4194304;  // 32 MB

int allocatehashtable()
{
    // A size set before the start-up made the table already, written
    // through: making it again would write 2 GB twice.
    if (hashtable != nullptr)
        return 1;
    // Widened before multiplying: 268435456 entries of 8 bytes are 2147483648 bytes, one more than
    // a 32-bit int holds. The spare entries leave room for reading the slot after a home slot.
    HashEntry* table = static_cast<HashEntry*>(std::malloc((static_cast<size_t>(hashentries) + 2) * sizeof(HashEntry)));
    if (table == nullptr)
        return 0;
    std::free(hashtable);
    hashtable = table;
    // Every request clears the table; writing it once here brings in its
    // pages, so that a request's clear only writes memory already there
    // (for 2 GB a twentieth of a second, against more than a second when the
    // first request's clear has to fetch every page).
    clearhashtable();
    return 1;
}

void clearhashtable()
{
    parallelclear(hashtable, (static_cast<size_t>(hashentries) + 2) * sizeof(HashEntry));
}

// From the lowest bit: index 6 bits, value 12, side 1, pvmark 1, depth 10, bound 2. The value is
// two's complement, so -5 is kept as 0xFFB; without the mask its sign bits would overwrite the
// fields above.
uint32_t packinfo(int bestindex, int value, int blacktomove, int pvmark, int depth, int bound)
{
    if (bestindex < 0 || bestindex > 0x3F)
        bestindex = NOMOVE;
    value = std::clamp(value, -0x800, 0x7FF);
    depth = std::clamp(depth, 0, MAXSTOREDDEPTH);
    return static_cast<uint32_t>(bestindex) | (static_cast<uint32_t>(value) & 0xFFF) << 6 |
           static_cast<uint32_t>(blacktomove != 0) << 18 | static_cast<uint32_t>(pvmark != 0) << 19 |
           static_cast<uint32_t>(depth) << 20 | static_cast<uint32_t>(bound) << 30;
}

int hashprobe(int depth, int colour, int* alpha, int* beta, int* hashindex, int* pvmark, int* value)
{
    int blacktomove = colour == BLACK;
    uint32_t s = homeslot();
    for (uint32_t slot = s; slot <= s + 1; slot++) {
        const HashEntry e = loadentry(hashtable[slot]);
        // hashstore fills an empty home slot before the next one, so an empty home means there is
        // nothing to find in either.
        if (e.lock == 0)
            return 0;
        if (e.lock != hashlock || infoblacktomove(e.info) != blacktomove)
            continue;
        *hashindex = infobestindex(e.info);
        *pvmark = infopvmark(e.info);
        // Too shallow to judge the node, but its move and mark have already been handed to the
        // caller.
        if (infodepth(e.info) < depth)
            continue;
        int v = infovalue(e.info);
        // With a window of 10 to 20, a LOWER 25 ends the node and a LOWER 15 raises alpha to 15;
        // an UPPER 5 ends it and an UPPER 12 brings beta down to 12.
        switch (infobound(e.info)) {
        case EXACT:
            *value = v;
            return 1;
        case LOWER:
            if (v >= *beta) {
                *value = v;
                return 1;
            }
            if (v > *alpha)
                *alpha = v;
            return 0;
        case UPPER:
            if (v <= *alpha) {
                *value = v;
                return 1;
            }
            if (v < *beta)
                *beta = v;
            return 0;
        default:
            return 0;
        }
    }
    return 0;
}

void hashstore(const Position& p, int value, int alpha, int beta, int depth, const Move& best, int colour,
               int bestindex)
{
    if (depth < 0)
        return;
    counthistory(p, best, colour);
    int bound = value >= beta ? LOWER : value > alpha ? EXACT : UPPER;
    uint32_t s = homeslot();
    const HashEntry home = loadentry(hashtable[s]), next = loadentry(hashtable[s + 1]);
    uint32_t slot;
    // The position's own entry or an empty slot is taken first, home before next. Otherwise the
    // shallower entry goes: depths 40 and 24 give up the next slot, equal depths the home slot.
    if (home.lock == hashlock || home.lock == 0)
        slot = s;
    else if (next.lock == hashlock || next.lock == 0)
        slot = s + 1;
    else
        slot = infodepth(next.info) < infodepth(home.info) ? s + 1 : s;
    // Carried over from the entry being overwritten, so that a store does not erase the mark.
    uint32_t pvmark = infopvmark((slot == s ? home : next).info);
    storeentry(hashtable[slot], HashEntry{hashlock, packinfo(bestindex, value, colour == BLACK, pvmark, depth, bound)});
}

// Looks for a child whose stored result already gives this node a lower bound. Returns the best
// such bound, or -2000 with *index at -1 when there is none.
int etcprobe(const Move* movelist, int depth, int count, int colour, int* index)
{
    int best = -2000;
    *index = -1;
    int childblack = (colour ^ 3) == BLACK;
    uint32_t key = hashkey, lock = hashlock;
    for (int i = 0; i < count; i++) {
        // homeslot and the lock test work on the global keys, so these become the child's here and
        // are put back before the next move.
        updatehashkeys(movelist[i]);
        uint32_t s = homeslot();
        for (uint32_t slot = s; slot <= s + 1; slot++) {
            const HashEntry e = loadentry(hashtable[slot]);
            if (e.lock == 0)
                break;
            // A child lies one ply, four quarter plies, below: at depth 12 an entry of depth 8 is
            // enough.
            if (e.lock != hashlock || infoblacktomove(e.info) != childblack || infodepth(e.info) < depth - 4)
                continue;
            int bound = infobound(e.info);
            // The child's value is seen from the other side, so its upper bound of -30 is a lower
            // bound of 30 here.
            if ((bound == UPPER || bound == EXACT) && -infovalue(e.info) > best) {
                best = -infovalue(e.info);
                *index = i;
            }
            break;
        }
        hashkey = key;
        hashlock = lock;
    }
    return best;
}

int resizehashtable(int entries)
{
    if (entries <= 0)
        return 0;
    // A failed realloc leaves the old block valid, so the pointer and the size change only after
    // success. With no table yet it acts as malloc.
    void* table = std::realloc(hashtable, (static_cast<size_t>(entries) + 2) * sizeof(HashEntry));
    if (table == nullptr)
        return 0;
    hashtable = static_cast<HashEntry*>(table);
    hashentries = entries;
    // Must follow the new hashentries, which sets how much is cleared; memory gained by growing
    // holds arbitrary bytes until then.
    clearhashtable();
    return 1;
}
