/*
 * Searches each root move with alphabeta and keeps the list ordered for the next call. The list is
 * rebuilt or reused, its moves are tried until one reaches beta, the result goes to the table, and
 * the best move is rotated to the front. Each thread has its own list, so threads can order theirs
 * differently. Keys and piece counters must describe p on entry, with ply at 0.
 */
#include "search/rootsearch.h"

#include <algorithm>
#include <cassert>

#include "board/captures.h"
#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "board/piececounts.h"
#include "board/quietmoves.h"
#include "interface/gamehistory.h"
#include "search/alphabeta.h"
#include "search/hashtable.h"
#include "search/searchcontrol.h"
#include "search/searchnode.h"
#include "search/statistics.h"

constinit thread_local Move rootmoves[MAXMOVES];
constinit thread_local int rootcount;
constinit thread_local Position rootposition;
constinit thread_local int rootlistvalid;

// The side the list was built for: a list is never reused for the other
// side of the same position.
static constinit thread_local int rootcolour;

int buildrootlist(const Position& p, int colour)
{
    int scores[MAXMOVES] = {};
    int count = generatecaptures(p, rootmoves, scores, colour, 0);
    // Quiet moves are generated only when there is no capture, so the list never mixes the two.
    if (count == 0) {
        // The hash-move bonus at index 0 keeps the first generated move
        // first; the rest follow by score, equal scores in generation order.
        count = generatemoves(p, rootmoves, scores, colour, 0, 0);
        for (int i = 1; i < count; i++) {
            Move m = rootmoves[i];
            int s = scores[i];
            int j = i;
            for (; j > 0 && scores[j - 1] < s; j--) {
                rootmoves[j] = rootmoves[j - 1];
                scores[j] = scores[j - 1];
            }
            rootmoves[j] = m;
            scores[j] = s;
        }
    }
    assert(count >= 0 && count <= MAXMOVES);
    rootcount = count;
    rootcolour = colour;
    return count;
}

int rootsearch(const Position& p, int depth, int colour, int alpha, int beta, Move* best)
{
    if (playnowset())
        return 0;
    nodes++;
    assert(ply == 0 && hashkeysmatch(p) && piececountsmatch(p));

    // While rootlistvalid is 0 every call rebuilds the list; once it is set, the order left by the
    // previous call survives.
    if (!rootlistvalid || !sameposition(p, rootposition) || colour != rootcolour)
        buildrootlist(p, colour);
    if (rootcount == 0)
        return ply - 2000;

    *best = rootmoves[0];
    SavedState saved = savestate();
    int value = -2000, bestindex = 0;
    int rootalpha = alpha;
    uint32_t killer = 0;
    for (int h = 0; h < rootcount; h++) {
        const Move m = rootmoves[h];
        Position child = p;
        domove(child, m);
        ply++;
        // The counters must describe child before alphabeta runs; restorestate puts back those of
        // p.
        setpiececounts(child);
        updatehashkeys(m);
        history[HISTORYROOT + ply] = child;
        int v = -alphabeta(child, depth - 4, colour ^ 3, -beta, -rootalpha, &killer, 0, 0);
        restorestate(saved);
        ply--;
        assert(ply == 0 && hashkeysmatch(p));
        // value can stay below alpha: with alpha 10 and children worth 3 and 7 it ends at 7, while
        // rootalpha stays 10 and the first move remains the best.
        value = std::max(value, v);
        if (v >= beta) {
            *best = m;
            bestindex = h;
            break;
        }
        if (v > rootalpha) {
            rootalpha = v;
            bestindex = h;
            *best = m;
        }
    }

    // The table keeps the best move's place in generation order, which is
    // what later probes and the variation walk generate.
    Move generated[MAXMOVES];
    // Reordering makes h useless as a generation index, so the best move is looked up in a freshly
    // generated list.
    int count = legalmoves(p, colour, generated);
    int storeindex = NOMOVE;
    for (int i = 0; i < count; i++) {
        if (samemove(generated[i], *best)) {
            storeindex = i;
            break;
        }
    }
    if (!playnowset())
        hashstore(p, value, alpha, beta, depth, *best, colour, storeindex);

    assert(bestindex >= 0 && bestindex < rootcount);
    if (bestindex > 0) {
        Move m = rootmoves[bestindex];
        // Shifts the earlier moves up one place, from the back because the ranges overlap: with
        // bestindex 3, a b c d becomes d a b c.
        std::copy_backward(rootmoves, rootmoves + bestindex, rootmoves + bestindex + 1);
        rootmoves[0] = m;
    }
    // Lets the next call recognise the position this order belongs to.
    rootposition = p;
    return value;
}
