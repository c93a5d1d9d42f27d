#include "board/perft.h"

#include "board/captures.h"
#include "board/quietmoves.h"

namespace {

// The leaves one ply below p: quiet moves are counted from the target sets
// and captures without being scored, neither is made.
template <int COLOUR>
inline uint64_t lastply(const Position& p)
{
    if (!testcapture(p, COLOUR))
        return static_cast<uint64_t>(countquietmoves(p, COLOUR));
    return static_cast<uint64_t>(countcaptures(p, COLOUR));
}

inline Position after(const Position& p, const Move& m)
{
    Position child = p;
    domove(child, m);
    return child;
}

// Depth 2 or more. Quiet moves are made as they are generated, not listed
// first: a list written and read back at once costs more than the moves.
template <int COLOUR>
uint64_t perftof(const Position& p, int depth)
{
    constexpr int OTHER = COLOUR ^ 3;
    uint64_t leaves = 0;
    auto visit = [&](const Move& m) {
        Position child = after(p, m);
        leaves += depth == 2 ? lastply<OTHER>(child) : perftof<OTHER>(child, depth - 1);
    };
    if (testcapture(p, COLOUR)) {
        Move movelist[MAXMOVES];
        int count = listcaptures(p, movelist, COLOUR);
        for (int i = 0; i < count; i++)
            visit(movelist[i]);
    } else {
        forquietmoves<COLOUR>(p, visit);
    }
    return leaves;
}

}  // namespace

uint64_t perft(const Position& p, int colour, int depth)
{
    if (depth <= 0)
        return 1;
    if (depth == 1)
        return colour == BLACK ? lastply<BLACK>(p) : lastply<WHITE>(p);
    return colour == BLACK ? perftof<BLACK>(p, depth) : perftof<WHITE>(p, depth);
}
