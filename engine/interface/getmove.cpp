/*
 * Serves a move request: the host's board becomes a Position, the search replaces it with the
 * position after the move, and that is written back and classified. A refused request leaves the
 * board as it was and returns TOLM_UNKNOWN, with the reason in str.
 */
#include "interface/getmove.h"

#include <cstdio>

#include "interface/classifyresult.h"
#include "interface/hostboard.h"
#include "interface/initengine.h"
#include "interface/requestcheck.h"
#include "interface/textbuffer.h"
#include "search/searchdriver.h"

TOLM_EXPORT int getmove(int board[8][8], int color, double maxtime, char str[TOLM_TEXTSIZE], int* playnow,
                        int requestflags)
{
    // Without a board there is nothing to play on; without a text buffer
    // or a play-now flag the engine uses its own.
    if (board == nullptr)
        return TOLM_UNKNOWN;
    static char owntext[TEXTSIZE];
    static int noflag;
    if (str == nullptr)
        str = owntext;
    // The flag is static, so it is cleared for each request that uses it.
    if (playnow == nullptr) {
        noflag = 0;
        playnow = &noflag;
    }
    if (const char* why = refusedrequest(color, maxtime)) {
        std::snprintf(str, TEXTSIZE, "%s", why);
        return TOLM_UNKNOWN;
    }
    Position p = boardtoposition(board);
    // Both checks come before the start-up, so a refusal never triggers it.
    if (const char* why = refusedposition(p)) {
        std::snprintf(str, TEXTSIZE, "%s", why);
        return TOLM_UNKNOWN;
    }
    if (!enginestarted)
        initengine(str);
    int value = searchmove(&p, color, boundedbudget(maxtime), str, playnow, requestflags);
    positiontoboard(p, board);
    return classifyresult(p, color, value);
}
