#include "board/legalmoves.h"

#include "board/captures.h"
#include "board/quietmoves.h"

int legalmoves(const Position& p, int colour, Move* movelist)
{
    if (testcapture(p, colour)) {
        int scores[MAXMOVES];
        return generatecaptures(p, movelist, scores, colour, NOMOVE);
    }
    return listquietmoves(p, movelist, colour);
}
