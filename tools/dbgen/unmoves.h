// Quiet moves taken back: the generator spreads a settled value to the
// positions that lead to it.
#pragma once

#include "board/position.h"
#include "board/squares.h"

// Every position, black to move, from which one quiet black move gives p:
// a black man one step back down, a black king one step back in any
// direction, onto an empty square. Crownings are not taken back. Returns the
// number written to out, at most four a black piece.
inline int quietpredecessors(const Position& p, Position* out)
{
    uint32_t empty = ~(p.bm | p.bk | p.wm | p.wk);
    int n = 0;
    for (uint32_t men = p.bm; men; men &= men - 1) {
        uint32_t to = men & -men;
        for (uint32_t from : {downright(to) & empty, downleft(to) & empty})
            if (from)
                out[n++] = {p.bm ^ to ^ from, p.bk, p.wm, p.wk};
    }
    for (uint32_t kings = p.bk; kings; kings &= kings - 1) {
        uint32_t to = kings & -kings;
        for (uint32_t from : {upright(to) & empty, upleft(to) & empty, downright(to) & empty, downleft(to) & empty})
            if (from)
                out[n++] = {p.bm, p.bk ^ to ^ from, p.wm, p.wk};
    }
    return n;
}
