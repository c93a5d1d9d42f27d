/*
 * The capture test alone picks the lister, so movelist never mixes captures with quiet moves.
 */
#include "board/legalmoves.h"

#include "board/captures.h"
#include "board/quietmoves.h"

int legalmoves(const Position& p, int colour, Move* movelist)
{
    if (testcapture(p, colour))
        return listcaptures(p, movelist, colour);
    return listquietmoves(p, movelist, colour);
}
