#include "book/bookgen.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/captures.h"
#include "board/hashkeys.h"
#include "board/historycounts.h"
#include "board/movetext.h"
#include "board/piececounts.h"
#include "board/quietmoves.h"
#include "interface/gamehistory.h"
#include "interface/initengine.h"
#include "interface/requestcheck.h"
#include "interface/textbuffer.h"
#include "platform/clock.h"
#include "search/hashtable.h"
#include "search/principalvariation.h"
#include "search/rootsearch.h"
#include "search/searchcontrol.h"
#include "search/searchthreads.h"
#include "search/statistics.h"

namespace {

// Nobody else can raise the flag, and nobody reads the texts: a book builder
// runs unattended.
int bookgenplaynow;
char bookgentext[TEXTSIZE];

constexpr int LASTCOUNTER = 97;  // the deepest iteration, at 384 quarter plies

// A move whose value is bounded this far below the iteration's best is not
// worth an exact value.
constexpr int CLEARLYWORSE = 80;

// The value of the successor q for colour by MTD(f) over the whole window,
// left early once the move is clearly worse than best, the best move value
// found so far in the iteration.
int windowsearch(const Position& q, int depth, int colour, int best)
{
    int lower = -2000, upper = 2000, f = 0;
    Move unused;
    while (lower < upper) {
        int v = f == lower ? f + 1 : f;
        f = rootsearch(q, depth, colour, v - 1, v, &unused);
        if (f < v) {
            upper = f;
        } else {
            lower = f;
            if (best > -f + CLEARLYWORSE)
                break;
        }
        // Its marks guide the next null-window search.
        getpv(q, bookgentext, colour);
    }
    return f;
}

// helped: the nodes the helper threads searched in this call.
void printsummary(const char* besttext, int counter, int best, double elapsedms, uint64_t helped)
{
    uint64_t total = nodes + helped;
    double leafdepth = static_cast<double>(leafplysum) / (static_cast<double>(leafcount) + 0.01);
    // Without a single lookup the share has no value; it shows as none.
    int64_t answered = dbhits + dbunknown;
    double dbshare = answered > 0 ? 100.0 * static_cast<double>(dbhits) / static_cast<double>(answered) : 0.0;
    double seconds = elapsedms / 1000;
    if (elapsedms > 0) {
        double speed = static_cast<double>(total / 1000) / elapsedms * 1000;
        std::snprintf(reporttext, TEXTSIZE,
                      "%s depth %i/%i/%2.1f nodes %" PRIu64 " value %i time %3.2fs %4.0fkN/s db %" PRId64 " (%.1f)",
                      besttext, counter, maxply, leafdepth, total, best, seconds, speed, dbprobes, dbshare);
    } else {
        std::snprintf(reporttext, TEXTSIZE,
                      "%s depth %i/%i/%2.1f nodes %" PRIu64 " value %i time %3.2fs ?kN/s db %" PRId64 " (%.1f)",
                      besttext, counter, maxply, leafdepth, total, best, seconds, dbprobes, dbshare);
    }
    std::printf("\n%s", reporttext);
}

}  // namespace

void printboard(const Position& p)
{
    static const char piece[] = "-wb      WB";
    int code[32];
    for (int b = 0; b < 32; b++) {
        uint32_t bit = uint32_t{1} << b;
        code[b] = (p.bm & bit) ? 2 : (p.bk & bit) ? 10 : (p.wm & bit) ? 1 : (p.wk & bit) ? 9 : 0;
    }
    std::printf("\n\n");
    for (int row = 7; row >= 0; row--) {
        const int* c = code + 4 * row;
        if (row % 2 == 1)
            std::printf("\n %c %c %c %c", piece[c[0]], piece[c[1]], piece[c[2]], piece[c[3]]);
        else
            std::printf("\n%c %c %c %c ", piece[c[0]], piece[c[1]], piece[c[2]], piece[c[3]]);
    }
}

TOLM_EXPORT int bookgen(TolmPosition* position, int color, int* unused, int values[], int mode, int maxdepth,
                        double maxtime)
{
    (void)unused;
    if (position == nullptr || values == nullptr)
        return 0;
    const char* why = refusedrequest(color, maxtime);
    if (why == nullptr)
        why = refusedposition(Position{position->bm, position->bk, position->wm, position->wk});
    if (why) {
        std::printf("\n%s\n", why);
        return 0;
    }
    maxtime = boundedbudget(maxtime);
    timebudget = maxtime;
    timelimit = 40000 * maxtime;
    bookgenplaynow = 0;
    playnowflag = &bookgenplaynow;
    reporttext = bookgentext;
    // The hard limit is watched in mode 0 only.
    analysismode = mode;
    if (!enginestarted)
        initengine(bookgentext);
    SearchScope scope;

    const Position p{position->bm, position->bk, position->wm, position->wk};
    setpiececounts(p);
    clearhistorycounts();
    printboard(p);
    std::printf(color == BLACK ? "\nblack to move\n" : "\nwhite to move\n");

    // Every call starts afresh, independent of earlier games and calls.
    clearhashtable();
    clearstatistics();
    hashstores = 0;
    rootlistvalid = 0;

    // The ordering scores are the values until a move has its searched
    // value; only the entries of the moves are written.
    Move movelist[MAXMOVES];
    int scores[MAXMOVES] = {};
    int count = generatecaptures(p, movelist, scores, color, 0);
    if (count == 0)
        count = generatemoves(p, movelist, scores, color, 0, 0);
    for (int k = 0; k < count; k++)
        values[k] = scores[k];

    // No repetition of the game's or of an earlier call's positions.
    for (int k = 0; k <= 107; k++)
        history[k] = EMPTYHISTORY;
    computehashkeys(p);
    setpiececounts(p);
    starttime = clockms();

    int best = -2000;
    char besttext[MOVETEXTSIZE] = "";
    uint64_t helped = 0;
    for (int counter = 1, depth = 0;; counter += 2, depth += 8) {
        leafcount = 0;
        leafplysum = 0;
        best = -2000;
        std::printf("\n");
        bool done[MAXMOVES] = {};
        for (int round = 0; round < count; round++) {
            // The largest entry first, the first of equal ones.
            int k = -1;
            for (int i = 0; i < count; i++)
                if (!done[i] && values[i] > -2000 && (k < 0 || values[i] > values[k]))
                    k = i;
            if (k < 0)
                break;
            done[k] = true;

            Position q = p;
            domove(q, movelist[k]);
            computehashkeys(q);
            setpiececounts(q);
            // Helper threads, if any, search the same position beside it.
            starthelpers(q, color ^ 3, depth);
            int value = -windowsearch(q, depth, color ^ 3, best);
            stophelpers();
            helped += helpernodes();
            values[k] = value;
            if (value > best)
                best = value;

            char text[MOVETEXTSIZE];
            movetotext(movelist[k], p, color, text);
            std::printf("[%s %i] ", text, value);
            // The later of equal moves is the one reported.
            if (best == value)
                std::memcpy(besttext, text, MOVETEXTSIZE);
        }
        getpv(p, bookgentext, color);
        double elapsedms = clockms() - starttime;
        printsummary(besttext, counter, best, elapsedms, helped);
        std::fflush(stdout);

        if (counter > 1) {
            if (mode == 0 && elapsedms / 1000 > 0.5 * timebudget)
                return best;
            if (mode == 1 && counter >= maxdepth)
                return best;
            if (std::abs(best) > 1900)
                return best;
        }
        if (counter >= LASTCOUNTER)
            return best;
        rootlistvalid = 1;
    }
}
