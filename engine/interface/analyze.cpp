#include "interface/analyze.h"

#include <cstdio>
#include <cstdlib>

#include "board/hashkeys.h"
#include "board/movetext.h"
#include "board/piececounts.h"
#include "eval/evaluation.h"
#include "interface/initengine.h"
#include "platform/clock.h"
#include "search/hashtable.h"
#include "search/historycounts.h"
#include "search/mtdf.h"
#include "search/rootsearch.h"
#include "search/searchcontrol.h"
#include "search/statistics.h"

unsigned analysiscalls;
char analysistext[TEXTSIZE];
int analysisplaynow;

int analyzeposition(const Position& position, int colour, int mode, int depthlimit, double maxtime, int* staticvalue,
                    Move* best)
{
    analysisplaynow = 0;
    playnowflag = &analysisplaynow;
    timelimit = 40000 * maxtime;
    timebudget = maxtime;
    reporttext = analysistext;
    analysiscalls++;
    analysismode = mode;
    if (!enginestarted)
        initengine(analysistext);

    clearhistorycounts();
    if (analysiscalls % 100000 == 0) {
        std::printf("\nresetting hashtable");
        clearhashtable();
    }
    clearstatistics();
    rootlistvalid = 0;

    const Position p = position;
    computehashkeys(p);
    setpiececounts(p);
    starttime = clockms();
    int error = 0;
    *staticvalue = evaluation(p, colour, -2000, 2000, &error);

    Move last{0, 0, 0, 0};
    if (buildrootlist(p, colour) > 0)
        last = rootmoves[0];
    int lastvalue = 0;
    Move current = last;
    int guess = 0;
    for (int d = 1;; d += 2) {
        leafcount = 0;
        leafplysum = 0;
        int v = mtdf(p, guess, 4 * d, colour, &current);
        // Only the hard limit raises the flag; the iteration it cut short
        // gives neither move nor value.
        if (analysisplaynow) {
            char text[MOVETEXTSIZE];
            movetotext(last, p, colour, text);
            std::snprintf(analysistext, TEXTSIZE, "interrupt: best %s value %i", text, lastvalue);
            *best = last;
            return lastvalue;
        }
        *best = current;
        if (d > 1) {
            if (mode == 0 && elapsedseconds() > 0.5 * timebudget)
                return v;
            if (mode == 1 && d >= depthlimit)
                return v;
            if (std::abs(v) > 1900)
                return v;
        }
        last = current;
        lastvalue = v;
        rootlistvalid = 1;
        if (d + 2 >= 99)
            return v;
        guess = v;
    }
}

TOLM_EXPORT int analyze(TolmPosition* position, int color, int mode, int depthlimit, double maxtime, int* staticvalue)
{
    Position p{position->bm, position->bk, position->wm, position->wk};
    Move best;
    return analyzeposition(p, color, mode, depthlimit, maxtime, staticvalue, &best);
}
