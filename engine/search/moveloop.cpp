#include "search/moveloop.h"

#include <algorithm>
#include <cassert>

#include "board/hashkeys.h"
#include "interface/gamehistory.h"
#include "search/alphabeta.h"
#include "search/hashtable.h"
#include "search/searchcontrol.h"
#include "search/searchnode.h"
#include "search/searchthreads.h"
#include "search/statistics.h"

int searchmoves(const Position& p, const Move* movelist, int* scores, int count, int depth, int colour, int alpha,
                int beta, int cutoff, bool capture, int coarsedebt, int finedebt, int* bestindex)
{
    assert(count > 0 && count <= MAXMOVES);
    SavedState saved = savestate();
    int best = -2000;
    *bestindex = -1;
    uint32_t childkiller = 0;
    // With helper threads, every thread marks the children it is in, and a
    // helper puts off a child another thread is in until its other moves
    // are searched: the threads spread over the tree instead of walking the
    // same path. The first move is always searched first.
    bool sharing = helpersrunning && depth >= SHAREDDEPTH;
    bool deferring = sharing && isahelper();
    int deferred[MAXMOVES];
    int deferrals = 0;
    for (int n = 0; n < count + deferrals; n++) {
        int i = n < count ? takebest(scores, count) : deferred[n - count];
        assert(i >= 0 && i < count);
        const Move& m = movelist[i];
        updatehashkeys(m);
        if (deferring && n > 0 && n < count && childbusy()) {
            deferred[deferrals++] = i;
            restorestate(saved);
            continue;
        }
        Position child = p;
        domove(child, m);
        countmove(m, colour, capture);
        ply++;
        assert(ply <= MAXPLY && HISTORYROOT + ply < HISTORYSIZE);
        history[HISTORYROOT + ply] = child;
        if (sharing)
            markchild();
        int v = -alphabeta(child, depth - 4, colour ^ 3, -beta, -alpha, &childkiller, coarsedebt, finedebt);
        if (sharing)
            unmarkchild();
        ply--;
        restorestate(saved);
        // The move is taken back: the keys and counters are p's again.
        assert(hashkeysmatch(p) && piececountsmatch(p));
        if (*bestindex < 0)
            *bestindex = i;
        best = std::max(best, v);
        if (best >= cutoff) {
            *bestindex = i;
            break;
        }
        if (best > alpha) {
            alpha = best;
            *bestindex = i;
        }
    }
    return best;
}

void finishnode(const Position& p, int best, int alpha, int beta, int depth, const Move& bestmove, int colour,
                int bestindex, uint32_t* killer)
{
    // An interrupted node's value says nothing about the position.
    if (!playnowset())
        hashstore(p, best, alpha, beta, depth, bestmove, colour, bestindex);
    *killer = movermask(bestmove, colour);
}
