/*
 * Closes in on the value from both sides: each null-window result becomes the new upper or lower
 * bound and the next guess, until the bounds meet.
 */
#include "search/mtdf.h"

#include <cstdio>

#include "interface/textbuffer.h"
#include "search/principalvariation.h"
#include "search/reportline.h"
#include "search/rootsearch.h"
#include "search/searchcontrol.h"

int mtdf(const Position& p, int guess, int depth, int colour, Move* best, int report)
{
    char valuetext[TEXTSIZE] = "";
    char pvtext[TEXTSIZE] = "";
    int lower = -2000, upper = 2000, g = guess;
    double elapsed = 0;
    while (lower < upper) {
        // Testing g again could not raise lower, so the test moves up one: with lower 12 the
        // window is (12, 13), and a result of 12 brings upper down to 12 and ends the loop.
        int beta = g == lower ? g + 1 : g;
        g = rootsearch(p, depth, colour, beta - 1, beta, best);
        if (g < beta) {
            upper = g;
            std::snprintf(valuetext, TEXTSIZE, "value<%i", beta);
        } else {
            lower = g;
            std::snprintf(valuetext, TEXTSIZE, "value>%i", beta - 1);
        }
        if (!report)
            continue;
        elapsed = elapsedseconds();
        getpv(p, pvtext, colour);
        writereport(depth, elapsed, valuetext, pvtext);
    }
    if (!report)
        return g;
    std::snprintf(valuetext, TEXTSIZE, "value=%i", g);
    writereport(depth, elapsed, valuetext, pvtext);
    return g;
}
