/*
 * Finds a move for a node by searching it without a hash move. Missing pieces, the ply limit, a
 * database result or a bound from the children's table entries can end it early; otherwise the
 * static evaluation adjusts the depth, searchmoves tries the moves and finishnode records the
 * outcome. Only that last path sets the killer slot. Keys, piece counters and ply must describe p
 * on entry.
 */
#include "search/iidsearch.h"

#include <algorithm>
#include <cassert>

#include "board/captures.h"
#include "board/quietmoves.h"
#include "egdb/database.h"
#include "eval/evaluation.h"
#include "search/hashtable.h"
#include "search/leafevaluation.h"
#include "search/moveloop.h"
#include "search/searchcontrol.h"
#include "search/searchnode.h"
#include "search/statistics.h"

// Like the alpha-beta node without the clock, the table probe, the
// repetition test and the horizon: it always searches its moves.
int iidsearch(const Position& p, int depth, int colour, int alpha, int beta, uint32_t* killer, int coarsedebt,
              int finedebt)
{
    nodes++;
    assert(ply >= 0 && ply <= MAXPLY);
    assert(piececountsmatch(p) && hashkeysmatch(p));
    if ((p.bm | p.bk) == 0 || (p.wm | p.wk) == 0)
        return NOMOVE;
    if (ply >= MAXPLY) {
        leafplysum += ply;
        leafcount++;
        return NOMOVE;
    }

    Move movelist[MAXMOVES];
    int scores[MAXMOVES];
    int count = 0;
    bool capture = testcapture(p, colour);
    bool oppcapture = false;
    if (capture)
        count = generatecaptures(p, movelist, scores, colour, NOMOVE);
    else
        oppcapture = testcapture(p, colour ^ 3);

    bool zone = indatabasezone();
    if (zone && !capture && !oppcapture) {
        dbprobes++;
        int result = dblookup(p, colour == BLACK ? 0 : 1, depth < 20 ? 1 : 0);
        if (result == DB_NOTLOADED)
            dbunknown++;
        else if (result == DB_WIN || result == DB_LOSS || result == DB_DRAW)
            dbhits++;
        if (result == DB_DRAW)
            return NOMOVE;
        // A win whose evaluation stays below beta does not settle the window, so the moves are
        // still searched.
        if (result == DB_WIN && dbwinevaluation(p, colour) >= beta)
            return NOMOVE;
        if (result == DB_LOSS && dblossevaluation(p, colour) <= alpha)
            return NOMOVE;
    }

    int d = depth;
    if (!capture && !zone) {
        int error = 0;
        int v = leafevaluation(p, colour, alpha, beta, &error);
        // Positive when v lies outside the window by more than error. With alpha 9, beta 10, v 150
        // and error 0 it is 140, so adjustdepth takes 128 / 16 = 8 quarter plies off and adds 8 to
        // coarsedebt.
        int margin = std::max(alpha - v, v - beta) - error;
        d = adjustdepth(margin, d, &coarsedebt, &finedebt);
    }

    if (!capture) {
        count = generatemoves(p, movelist, scores, colour, NOMOVE, *killer);
        if (count == 0)
            return NOMOVE;
    }
    assert(count > 0 && count <= MAXMOVES);

    // A lone move earns half a ply: depth 16 becomes 18, and its child is searched at 14.
    int g = count == 1 ? d + 2 : d;

    int nodealpha = alpha;
    if (g > 8) {
        int index;
        int e = etcprobe(movelist, g, count, colour, &index);
        assert(hashkeysmatch(p) && index < count);
        if (e >= beta)
            return index;
        nodealpha = std::max(nodealpha, e);
    }

    int bestindex;
    int best = searchmoves(p, movelist, scores, count, g, colour, nodealpha, beta, beta, capture, coarsedebt, finedebt,
                           &bestindex);
    assert(bestindex >= 0 && bestindex < count);
    // Stored under the caller's alpha and depth, not nodealpha and g, because the result answers
    // the window that was asked for.
    finishnode(p, best, alpha, beta, depth, movelist[bestindex], colour, bestindex, killer);
    return bestindex;
}
