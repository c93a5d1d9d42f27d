/*
 * Turns a search value and the position reached into the host's result code, stopping at the first
 * test that decides.
 */
#include "interface/classifyresult.h"

#include "board/bitcount.h"
#include "board/captures.h"
#include "egdb/database.h"
#include "interface/gamehistory.h"
#include "tolm/engine.h"

int classifyresult(const Position& after, int colour, int value)
{
    if (value > 160)
        return TOLM_WIN;
    if (value < -160)
        return TOLM_LOSS;
    int black = countbits(after.bm) + countbits(after.bk);
    int white = countbits(after.wm) + countbits(after.wk);
    if (black + white <= maxpieces && black > 0 && white > 0 && !testcapture(after, colour) &&
        !testcapture(after, colour ^ 3)) {
        // The opponent moves next in after, so the lookup is for that side; an answer other than a
        // draw falls through to the repetition count.
        int opponent = colour ^ 3;
        if (dblookup(after, opponent == BLACK ? 0 : 1, 0) == DB_DRAW)
            return TOLM_DRAW;
    }
    // Entry 99 is after itself; the earlier record holds its repetitions.
    return occurrences(after) >= 2 ? TOLM_DRAW : TOLM_UNKNOWN;
}
