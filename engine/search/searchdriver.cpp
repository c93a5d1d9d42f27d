#include "search/searchdriver.h"

#include <cstdio>
#include <cstdlib>

#include "board/hashkeys.h"
#include "board/historycounts.h"
#include "board/legalmoves.h"
#include "board/movetext.h"
#include "board/piececounts.h"
#include "book/book.h"
#include "interface/gamehistory.h"
#include "interface/initengine.h"
#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "platform/clock.h"
#include "search/forcedmove.h"
#include "search/hashtable.h"
#include "search/mtdf.h"
#include "search/rootsearch.h"
#include "search/searchcontrol.h"
#include "search/searchthreads.h"
#include "search/statistics.h"

namespace {

// The book's move for the root, if the book knows the position and names a
// move the root has.
bool takebookmove(const Position& root, int colour, char* str, Move* move)
{
    int value = 0, depth = 0, index = 0;
    if (!bookmove(root, colour, &value, &depth, &index, str) || depth < 0)
        return false;
    Move movelist[MAXMOVES];
    int count = legalmoves(root, colour, movelist);
    if (index < 0 || index >= count)
        return false;
    *move = movelist[index];
    return true;
}

int deepenfrom(const Position& root, int colour, int mode, int depthlimit, int forced, Move last, Move* play)
{
    int lastvalue = 0;
    char lasttext[MOVETEXTSIZE];
    movetotext(last, root, colour, lasttext);

    Move best = last;
    int guess = 0;
    for (int d = 1;; d += 2) {
        leafcount = 0;
        leafplysum = 0;
        int v = mtdf(root, guess, 4 * d, colour, &best);
        // An interrupted iteration is discarded before any stop rule looks
        // at its value: move and value come from the last complete one.
        if (playnowset()) {
            std::snprintf(reporttext, TEXTSIZE, "interrupt: best %s value %i", lasttext, lastvalue);
            *play = last;
            return lastvalue;
        }
        *play = best;
        if (d > 1) {
            if (mode == 0 && elapsedseconds() > 0.5 * timebudget)
                return v;
            if (mode == 1 && d >= depthlimit)
                return v;
            if (forced)
                return 0;
            if (std::abs(v) > 1900)
                return v;
        }
        last = best;
        lastvalue = v;
        movetotext(last, root, colour, lasttext);
        rootlistvalid = 1;
        if (d + 2 >= 99)
            return v;
        guess = v;
    }
}

}  // namespace

int iterate(const Position& root, int colour, int mode, int depthlimit, int forced, Move* play)
{
    // Until an iteration completes, the move to fall back on is the first of
    // the root list; with no move at all nothing is played.
    Move last{0, 0, 0, 0};
    int count = buildrootlist(root, colour);
    if (count > 0)
        last = rootmoves[0];
    // A move forced on the host is played after a short search alone.
    bool helped = count > 0 && !forced;
    if (helped)
        starthelpers(root, colour, 4);
    int value = deepenfrom(root, colour, mode, depthlimit, forced, last, play);
    if (helped)
        stophelpers();
    return value;
}

int deepen(const Position& root, int colour, int forced, Move* play)
{
    return iterate(root, colour, requestdepth > 0 ? 1 : 0, requestdepth, forced, play);
}

int searchmove(Position* position, int colour, double maxtime, char* str, int* playnow, int requestflags)
{
    playnowflag = playnow;
    setplaynow(0);
    reporttext = str;
    settimecontrol(maxtime, requestflags);
    analysismode = 0;
    if (!enginestarted)
        initengine(str);
    SearchScope scope;

    const Position root = *position;
    setpiececounts(root);
    clearhistorycounts();
    clearhashtable();
    clearstatistics();
    rootlistvalid = 0;
    beginrequest(root, requestflags & TOLM_NEWGAME);
    computehashkeys(root);

    Move play{0, 0, 0, 0};
    int value = 0;
    bool booked = false;
    // An analysis of a book position asks for the search as well.
    if (usebook && !(requestflags & TOLM_ANALYSIS)) {
        booked = takebookmove(root, colour, str, &play);
        if (!booked)
            std::snprintf(str, TEXTSIZE, "%X %X not found in book\n", hashkey, hashlock);
    }

    if (!booked) {
        computehashkeys(root);
        setpiececounts(root);
        // A forced move is played after a short search, but an analysis
        // wants the value of the position it leads to.
        int forced = requestflags & TOLM_ANALYSIS ? 0 : forcedmove(root, colour);
        starttime = clockms();
        value = deepen(root, colour, forced, &play);
    }

    Position after = root;
    domove(after, play);
    endrequest(root, after);
    *position = after;
    return value;
}
