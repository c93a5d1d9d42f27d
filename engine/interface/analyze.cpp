/*
 * Runs one search on a given position, either for engine code through analyzeposition or for
 * outside callers through the exported analyze. The exported call checks the request, bounds the
 * time and checks the position before handing over. Both share one text buffer, stop flag and call
 * counter, so one call must end before the next begins.
 */
#include "interface/analyze.h"

#include <cstdio>

#include "board/hashkeys.h"
#include "board/historycounts.h"
#include "board/piececounts.h"
#include "eval/evaluation.h"
#include "interface/initengine.h"
#include "interface/requestcheck.h"
#include "platform/clock.h"
#include "search/hashtable.h"
#include "search/rootsearch.h"
#include "search/searchcontrol.h"
#include "search/searchdriver.h"
#include "search/searchthreads.h"
#include "search/statistics.h"

unsigned analysiscalls;
char analysistext[TEXTSIZE];
int analysisplaynow;

int analyzeposition(const Position& position, int colour, int mode, int depthlimit, double maxtime, int* staticvalue,
                    Move* best)
{
    // Cleared first, so that a stop left from an earlier call does not end this one.
    analysisplaynow = 0;
    playnowflag = &analysisplaynow;
    timelimit = 40000 * maxtime;
    timebudget = maxtime;
    reporttext = analysistext;
    analysiscalls++;
    analysismode = mode;
    if (!enginestarted)
        initengine(analysistext);
    SearchScope scope;

    clearhistorycounts();
    if (analysiscalls % 100000 == 0) {
        std::printf("\nresetting hashtable");
        clearhashtable();
    }
    clearstatistics();
    rootlistvalid = 0;

    const Position p = position;
    computehashkeys(p);
    // The evaluation reads the global piece counts, so they must be set for this position before
    // it runs.
    setpiececounts(p);
    starttime = clockms();
    int error = 0;
    *staticvalue = evaluation(p, colour, -2000, 2000, &error);

    // Only the hard limit raises the private flag, and only in mode 0.
    return iterate(p, colour, mode, depthlimit, 0, best);
}

TOLM_EXPORT int analyze(TolmPosition* position, int color, int mode, int depthlimit, double maxtime, int* staticvalue)
{
    // This return leaves both the text and the static value untouched, unlike the refusals below.
    if (position == nullptr)
        return 0;
    int unused;
    // Later writes then need no null check.
    if (staticvalue == nullptr)
        staticvalue = &unused;
    if (const char* why = refusedrequest(color, maxtime)) {
        std::snprintf(analysistext, TEXTSIZE, "%s", why);
        *staticvalue = 0;
        return 0;
    }
    maxtime = boundedbudget(maxtime);
    Position p{position->bm, position->bk, position->wm, position->wk};
    if (const char* why = refusedposition(p)) {
        std::snprintf(analysistext, TEXTSIZE, "%s", why);
        *staticvalue = 0;
        return 0;
    }
    Move best;
    return analyzeposition(p, color, mode, depthlimit, maxtime, staticvalue, &best);
}
