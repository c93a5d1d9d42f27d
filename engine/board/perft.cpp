#include "board/perft.h"

#include "board/captures.h"
#include "board/legalmoves.h"
#include "board/quietmoves.h"

uint64_t perft(const Position& p, int colour, int depth)
{
    if (depth <= 0)
        return 1;
    // At the last ply quiet moves are counted from the target sets, without
    // being listed or made.
    if (depth == 1 && !testcapture(p, colour))
        return static_cast<uint64_t>(countquietmoves(p, colour));
    Move movelist[MAXMOVES];
    int count = legalmoves(p, colour, movelist);
    if (depth == 1)
        return static_cast<uint64_t>(count);
    uint64_t leaves = 0;
    for (int i = 0; i < count; i++) {
        Position child = p;
        domove(child, movelist[i]);
        leaves += perft(child, colour ^ 3, depth - 1);
    }
    return leaves;
}
