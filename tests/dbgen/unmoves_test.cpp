// Taking quiet moves back is the exact inverse of making them, checked
// against the reference generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dbgen/unmoves.h"
#include "support/positions.h"
#include "support/reference.h"

namespace {

bool contains(const std::vector<Position>& list, const Position& p)
{
    return std::any_of(list.begin(), list.end(), [&](const Position& q) { return sameposition(p, q); });
}

// The quiet black moves of p by the reference generator, crowning steps
// left out (taking one back changes the material).
std::vector<Position> quietsteps(const Position& p)
{
    std::vector<Position> out;
    if (reference::mustcapture(p, BLACK))
        return out;
    for (const Position& q : reference::successors(p, BLACK))
        if (__builtin_popcount(q.bk) == __builtin_popcount(p.bk))
            out.push_back(q);
    return out;
}

TEST(QuietPredecessors, InvertQuietMoves)
{
    int checked = 0;
    for (const Sample& s : randomsparse(17, 4000, 3)) {
        Position p = s.position;
        if (p.bm & 0xF0000000 || p.wm & 0x0000000F)
            continue;
        // Every quiet move of p leads to a position that lists p.
        for (const Position& q : quietsteps(p)) {
            Position before[48];
            int n = quietpredecessors(q, before);
            EXPECT_TRUE(contains(std::vector<Position>(before, before + n), p));
            checked++;
        }
        // Every position listed has a quiet step to p, when it has no
        // capture (with one its quiet moves are not legal).
        Position before[48];
        int n = quietpredecessors(p, before);
        for (int i = 0; i < n; i++) {
            if (reference::mustcapture(before[i], BLACK))
                continue;
            EXPECT_TRUE(contains(quietsteps(before[i]), p));
        }
    }
    EXPECT_GT(checked, 10000);
}

}  // namespace
