// The evaluation entry: won and lost positions, the database, then the
// network when it is in use, else material and the positional pass when
// the material lies near the window.
#include "eval/evaluation.h"

#include "board/piececounts.h"
#include "board/searchply.h"
#include "egdb/database.h"
#include "egdb/dbstatistics.h"
#include "interface/gamehistory.h"
#include "net/accumulator.h"
#include "net/neteval.h"
#include "net/network.h"

int evaluation(const Position& p, int colour, int alpha, int beta, int* error)
{
    if (bmcount + bkcount == 0)
        return colour == BLACK ? ply - 2000 : 2000 - ply;
    if (wmcount + wkcount == 0)
        return colour == BLACK ? 2000 - ply : ply - 2000;

    if (bmcount + bkcount + wmcount + wkcount <= maxpieces) {
        dbprobes++;
        // Never from disk here: a leaf must not wait for a block.
        switch (dblookup(p, colour == BLACK ? 0 : 1, 1)) {
        case DB_NOTLOADED:
            dbunknown++;
            break;
        case DB_DRAW:
            dbhits++;
            return 0;
        case DB_WIN:
            dbhits++;
            return dbwinevaluation(p, colour);
        case DB_LOSS:
            dbhits++;
            return dblossevaluation(p, colour);
        default:
            break;
        }
    }

    if (activenetwork != nullptr) {
        // Along the search path the network's sums are kept from ply to
        // ply; a position off it is scored from its pieces.
        static_assert(NETPATHPLIES == HISTORYSIZE - HISTORYROOT);
        const Position* path = history + HISTORYROOT;
        bool onpath = ply >= 0 && ply < NETPATHPLIES && sameposition(path[ply], p);
        return netevaluation(*activenetwork, p, colour, onpath ? path : nullptr, ply, error);
    }

    int v = materialtable[bmcount][bkcount][wmcount][wkcount];
    if (colour != BLACK)
        v = -v;

    // Far outside the window the positional terms cannot bring the score
    // back into it. Written around v so that no window bound can overflow.
    if (v + 500 >= alpha && v - 500 <= beta) {
        int halve = 0;
        v += positionalevaluation(p, colour, error, &halve);
        if (halve)
            v /= 2;
    }
    return v / 2 * 2;
}
