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

// Moves of COLOUR from p, each passed to visit as the position it makes.
// Quiet moves are made as they are generated, not listed first: a list
// written and read back at once costs more than the moves.
template <int COLOUR, class Visit>
inline void forchildren(const Position& p, Visit&& visit)
{
    auto make = [&](const Move& m) { visit(after(p, m)); };
    if (testcapture(p, COLOUR)) {
        Move movelist[MAXMOVES];
        int count = listcaptures(p, movelist, COLOUR);
        for (int i = 0; i < count; i++)
            make(movelist[i]);
    } else {
        forquietmoves<COLOUR>(p, make);
    }
}

// Depth 2 or more.
template <int COLOUR>
uint64_t perftof(const Position& p, int depth)
{
    constexpr int OTHER = COLOUR ^ 3;
    uint64_t leaves = 0;
    if (depth == 2)
        forchildren<COLOUR>(p, [&](const Position& child) { leaves += lastply<OTHER>(child); });
    else
        forchildren<COLOUR>(p, [&](const Position& child) { leaves += perftof<OTHER>(child, depth - 1); });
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
