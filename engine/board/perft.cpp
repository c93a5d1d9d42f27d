#include "board/perft.h"

#include "board/captures.h"
#include "board/legalmoves.h"
#include "board/quietmoves.h"

namespace {

// The leaves one ply below p: quiet moves are counted from the target sets
// and captures without being scored, neither is made.
inline uint64_t lastply(const Position& p, int colour)
{
    if (!testcapture(p, colour))
        return static_cast<uint64_t>(countquietmoves(p, colour));
    return static_cast<uint64_t>(countcaptures(p, colour));
}

}  // namespace

uint64_t perft(const Position& p, int colour, int depth)
{
    if (depth <= 0)
        return 1;
    if (depth == 1)
        return lastply(p, colour);
    Move movelist[MAXMOVES];
    int count = legalmoves(p, colour, movelist);
    uint64_t leaves = 0;
    if (depth == 2) {
        for (int i = 0; i < count; i++) {
            Position child = p;
            domove(child, movelist[i]);
            leaves += lastply(child, colour ^ 3);
        }
        return leaves;
    }
    for (int i = 0; i < count; i++) {
        Position child = p;
        domove(child, movelist[i]);
        leaves += perft(child, colour ^ 3, depth - 1);
    }
    return leaves;
}
