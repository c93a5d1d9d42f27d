// Placeholder until the full evaluation lands: material only.
#include "eval/evaluation.h"

#include "board/piececounts.h"
#include "search/statistics.h"

int evaluation(const Position& p, int colour, int alpha, int beta, int* error)
{
    (void)p;
    (void)alpha;
    (void)beta;
    (void)error;
    leafcount++;
    leafplysum += ply;
    int black = bmcount + bkcount, white = wmcount + wkcount;
    if (black == 0)
        return colour == BLACK ? ply - 2000 : 2000 - ply;
    if (white == 0)
        return colour == BLACK ? 2000 - ply : ply - 2000;
    int v = 100 * (bmcount - wmcount) + 130 * (bkcount - wkcount);
    return colour == BLACK ? v : -v;
}

int positionalevaluation(const Position& p, int colour, int* error, int* halvescore)
{
    (void)p;
    (void)colour;
    (void)error;
    (void)halvescore;
    return 0;
}

int dbwinevaluation(const Position& p, int colour)
{
    (void)p;
    (void)colour;
    return 1000;
}

int dblossevaluation(const Position& p, int colour)
{
    (void)p;
    (void)colour;
    return -1000;
}
