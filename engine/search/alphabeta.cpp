#include "search/alphabeta.h"

#include <algorithm>
#include <cassert>

#include "board/captures.h"
#include "board/quietmoves.h"
#include "egdb/database.h"
#include "eval/evaluation.h"
#include "interface/gamehistory.h"
#include "search/hashtable.h"
#include "search/iidsearch.h"
#include "search/leafevaluation.h"
#include "search/moveloop.h"
#include "search/searchcontrol.h"
#include "search/searchnode.h"
#include "search/searchthreads.h"
#include "search/statistics.h"

int alphabeta(const Position& p, int depth, int colour, int alpha, int beta, uint32_t* killer, int coarsedebt,
              int finedebt)
{
    // The clock is read once per 65536 nodes; past the hard limit the flag
    // unwinds the whole search.
    if ((nodes & 0x3FFF) == 0)
        pollsearch();
    nodes++;
    // What the parent's move changed has been followed: the counters and
    // the keys are the position's, and the path is within its bounds.
    assert(ply >= 0 && ply <= MAXPLY);
    assert(piececountsmatch(p) && hashkeysmatch(p));

    if ((p.bm | p.bk) == 0)
        return colour == BLACK ? ply - 2000 : 2000 - ply;
    if ((p.wm | p.wk) == 0)
        return colour == WHITE ? ply - 2000 : 2000 - ply;
    if (playnowset())
        return 0;

    int error = 0;
    if (ply >= MAXPLY) {
        leafplysum += ply;
        leafcount++;
        return leafevaluation(p, colour, alpha, beta, &error);
    }

    // alpha' and beta' of the node: the table may narrow the window the
    // node judges its moves by, while its children keep the one it was
    // called with.
    int nodealpha = alpha, nodebeta = beta;
    int hashindex = NOMOVE, pvmark = 0;
    if (depth > 0) {
        int value;
        if (hashprobe(depth, colour, &nodealpha, &nodebeta, &hashindex, &pvmark, &value))
            return value;
    }
    // The move lists' scores are written at this index below.
    assert(hashindex >= 0 && hashindex < MAXMOVES);

    if (hashindex == NOMOVE && depth > 24 && bmcount + bkcount + wmcount + wkcount > maxpieces) {
        int index = iidsearch(p, depth - 16, colour, alpha, beta, killer, coarsedebt, finedebt);
        hashindex = index >= 0 && index < MAXMOVES ? index : NOMOVE;
    }

    // Men never move back, so the walk ends at the first change of the men;
    // only positions with the same side to move are compared.
    if (bkcount > 0 && wkcount > 0) {
        for (int k = ply + 98; k >= 0; k -= 2) {
            const Position& h = history[k];
            if (h.bm != p.bm || h.wm != p.wm)
                break;
            if (h.bk == p.bk && h.wk == p.wk)
                return 0;
        }
    }

    Move movelist[MAXMOVES];
    int scores[MAXMOVES];
    // The hash move's slot may lie past the moves generated and gets the
    // bonus all the same.
    scores[hashindex] = 0;
    int count = 0;
    bool capture = testcapture(p, colour);
    bool oppcapture = false;
    if (capture)
        count = generatecaptures(p, movelist, scores, colour, hashindex);
    else
        oppcapture = testcapture(p, colour ^ 3);

    bool zone = indatabasezone();
    if (zone && !capture && !oppcapture) {
        dbprobes++;
        int result = dblookup(p, colour == BLACK ? 0 : 1, depth < 20 && !pvmark ? 1 : 0);
        if (result == DB_NOTLOADED)
            dbunknown++;
        else if (result == DB_WIN || result == DB_LOSS || result == DB_DRAW)
            dbhits++;
        if (result == DB_DRAW)
            return 0;
        if (result == DB_WIN) {
            int v = dbwinevaluation(p, colour);
            if (v >= nodebeta)
                return v;
        } else if (result == DB_LOSS) {
            int v = dblossevaluation(p, colour);
            if (v <= nodealpha)
                return v;
        }
    }

    int d = depth + pvmark;
    int staticvalue = 0;
    bool evaluated = false;
    if (!capture && !zone && !pvmark) {
        staticvalue = leafevaluation(p, colour, nodealpha, nodebeta, &error);
        evaluated = true;
        int margin = std::max(nodealpha - staticvalue, staticvalue - nodebeta) - error;
        d = adjustdepth(margin, d, &coarsedebt, &finedebt);
    }

    // At the horizon a quiet position is scored; one where only the opponent
    // can capture is searched on unless it is far outside the window. A side
    // that can capture always searches its captures.
    if (d <= 0 && !capture) {
        if (!oppcapture) {
            if (!evaluated)
                staticvalue = leafevaluation(p, colour, nodealpha, nodebeta, &error);
            maxply = std::max(maxply, ply);
            return staticvalue;
        }
        if (!zone) {
            if (!evaluated)
                staticvalue = leafevaluation(p, colour, nodealpha, nodebeta, &error);
            if (staticvalue > nodebeta + 200 || staticvalue < nodealpha - 60)
                return staticvalue;
        }
    }

    if (!capture) {
        count = generatemoves(p, movelist, scores, colour, hashindex, *killer);
        if (count == 0)
            return ply - 2000;
    }
    assert(count > 0 && count <= MAXMOVES);

    int g = count == 1 ? d + 2 : d;

    if (g > 8) {
        int index;
        int e = etcprobe(movelist, g, count, colour, &index);
        assert(hashkeysmatch(p));
        if (e >= nodebeta)
            return e;
        nodealpha = std::max(nodealpha, e);
    }

    int bestindex;
    int best = searchmoves(p, movelist, scores, count, g, colour, nodealpha, beta, nodebeta, capture, coarsedebt,
                           finedebt, &bestindex);
    assert(bestindex >= 0 && bestindex < count);
    finishnode(p, best, alpha, beta, depth, movelist[bestindex], colour, bestindex, killer);
    return best;
}
