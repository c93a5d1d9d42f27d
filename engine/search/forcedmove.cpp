#include "search/forcedmove.h"

#include "board/captures.h"

namespace {

// Plays three captures in turn from p, the opponent first; false as soon as
// a side has anything but exactly one.
bool singlecaptures(Position* p, int colour)
{
    Move movelist[MAXMOVES];
    int scores[MAXMOVES];
    int side = colour ^ 3;
    for (int i = 0; i < 3; i++) {
        if (generatecaptures(*p, movelist, scores, side, NOMOVE) != 1)
            return false;
        domove(*p, movelist[0]);
        side ^= 3;
    }
    return true;
}

}  // namespace

int forcedmove(const Position& p, int colour)
{
    Move movelist[MAXMOVES];
    int scores[MAXMOVES];
    int count = generatecaptures(p, movelist, scores, colour, NOMOVE);
    if (count == 1)
        return 1;
    if (count != 2)
        return 0;
    Position first = p, second = p;
    domove(first, movelist[0]);
    domove(second, movelist[1]);
    return singlecaptures(&first, colour) && singlecaptures(&second, colour) && sameposition(first, second);
}
