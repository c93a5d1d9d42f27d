#include "interface/requestcheck.h"

#include <cmath>

#include "tolm/engine.h"

const char* refusedrequest(int colour, double maxtime)
{
    if (colour != TOLM_WHITE && colour != TOLM_BLACK)
        return "refused: the colour must be 1 (white) or 2 (black)";
    // A budget that is not a number compares false with every limit: the
    // search would never stop on time.
    if (std::isnan(maxtime))
        return "refused: the time budget is not a number";
    return nullptr;
}

const char* refusedposition(const Position& p)
{
    if ((p.bm & p.bk) | (p.wm & p.wk) | ((p.bm | p.bk) & (p.wm | p.wk)))
        return "refused: two pieces on one square";
    if (__builtin_popcount(p.bm | p.bk) > 12 || __builtin_popcount(p.wm | p.wk) > 12)
        return "refused: more than 12 pieces of one side";
    return nullptr;
}

double boundedbudget(double maxtime)
{
    return maxtime > TOLM_MAXBUDGET ? TOLM_MAXBUDGET : maxtime;
}
