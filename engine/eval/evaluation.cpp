// The evaluation entry: won and lost positions, the database, material,
// and the positional pass when the material lies near the window.
#include "eval/evaluation.h"

#include "board/piececounts.h"
#include "egdb/database.h"
#include "search/statistics.h"

// The counters run through long searches; they wrap rather than overflow.
static void tally(int& counter, int amount)
{
    counter = static_cast<int>(static_cast<unsigned>(counter) + static_cast<unsigned>(amount));
}

int evaluation(const Position& p, int colour, int alpha, int beta, int* error)
{
    tally(leafcount, 1);
    tally(leafplysum, ply);

    if (bmcount + bkcount == 0)
        return colour == BLACK ? ply - 2000 : 2000 - ply;
    if (wmcount + wkcount == 0)
        return colour == BLACK ? 2000 - ply : ply - 2000;

    if (bmcount + bkcount + wmcount + wkcount <= maxpieces) {
        tally(dbprobes, 1);
        // Never from disk here: a leaf must not wait for a block.
        switch (dblookup(p, colour == BLACK ? 0 : 1, 1)) {
        case DB_NOTLOADED:
            tally(dbunknown, 1);
            break;
        case DB_DRAW:
            tally(dbhits, 1);
            return 0;
        case DB_WIN:
            tally(dbhits, 1);
            return dbwinevaluation(p, colour);
        case DB_LOSS:
            tally(dbhits, 1);
            return dblossevaluation(p, colour);
        default:
            break;
        }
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
