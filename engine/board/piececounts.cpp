/*
 * Recounts whole bitboards to set the running piece counters or verify them.
 */
#include "board/piececounts.h"

#include "board/bitcount.h"

// Each thread's copy starts at zero, so setpiececounts must run in that thread first.
PERTHREAD int bmcount, bkcount, wmcount, wkcount;

void setpiececounts(const Position& p)
{
    bmcount = countbits(p.bm);
    bkcount = countbits(p.bk);
    wmcount = countbits(p.wm);
    wkcount = countbits(p.wk);
}

int piececountsmatch(const Position& p)
{
    return bmcount == countbits(p.bm) && bkcount == countbits(p.bk) && wmcount == countbits(p.wm) &&
           wkcount == countbits(p.wk);
}
