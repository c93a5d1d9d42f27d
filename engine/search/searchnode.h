// Steps the alpha-beta node and the move-finding search share.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "board/piececounts.h"
#include "board/position.h"
#include "egdb/database.h"

// Nodes this far from the root are scored statically: the search path in
// the history ends there.
constexpr int MAXPLY = 100;

// Marks a move of the list as searched; every ordering score is above it.
constexpr int TAKEN = INT_MIN;

// The next move to search: the highest score, the lowest index among
// equal ones. Marks it taken.
inline int takebest(int* scores, int count)
{
    int best = 0;
    for (int i = 1; i < count; i++)
        if (scores[i] > scores[best])
            best = i;
    scores[best] = TAKEN;
    return best;
}

// The from and to squares of a move: what killer slots and the ordering
// compare.
inline uint32_t movermask(const Move& m, int colour)
{
    return colour == BLACK ? m.bm | m.bk : m.wm | m.wk;
}

// The piece counters after colour makes m; capture says whether it takes.
inline void countmove(const Move& m, int colour, bool capture)
{
    if (colour == BLACK) {
        if (capture) {
            wmcount -= countbits(m.wm);
            wkcount -= countbits(m.wk);
        }
        if (m.bm && m.bk) {
            bmcount--;
            bkcount++;
        }
    } else {
        if (capture) {
            bmcount -= countbits(m.bm);
            bkcount -= countbits(m.bk);
        }
        if (m.wm && m.wk) {
            wmcount--;
            wkcount++;
        }
    }
}

// Positions the installed database covers: few enough pieces in all, at
// most four a side.
inline bool indatabasezone()
{
    return bmcount + bkcount + wmcount + wkcount <= maxpieces && bmcount + bkcount <= 4 && wmcount + wkcount <= 4;
}

// The depth after the evaluation's verdict: margin is how far the static
// value lies outside the window. Far outside, the node is searched up to two
// plies shallower and the debt recorded; near the window the debts are paid
// back, the fine one only close to it.
inline int adjustdepth(int margin, int depth, int* coarsedebt, int* finedebt)
{
    if (margin > 100) {
        int r = std::min(margin, 128) / 16;
        *coarsedebt += r;
        return depth - r;
    }
    depth += *coarsedebt;
    *coarsedebt = 0;
    if (margin <= 30) {
        depth += *finedebt;
        *finedebt = 0;
    } else {
        int r = margin / 32;
        *finedebt += r;
        depth -= r;
    }
    return depth;
}

// The saved search state around a move: keys and piece counters.
struct SavedState {
    uint32_t key, lock;
    int bm, bk, wm, wk;
};

inline SavedState savestate()
{
    return SavedState{hashkey, hashlock, bmcount, bkcount, wmcount, wkcount};
}

inline void restorestate(const SavedState& s)
{
    hashkey = s.key;
    hashlock = s.lock;
    bmcount = s.bm;
    bkcount = s.bk;
    wmcount = s.wm;
    wkcount = s.wk;
}
