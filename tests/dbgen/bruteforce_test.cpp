// The brute-force endgame solver that the database generator is checked
// against: worked positions, the colour symmetry, and a check that the values
// and plies it gives prove themselves move by move.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <tuple>
#include <vector>

#include "support/bruteforce.h"
#include "support/positions.h"
#include "support/reference.h"
#include "support/squarelist.h"

namespace {

using bruteforce::DRAW;
using bruteforce::LOSS;
using bruteforce::WIN;

// A win too long to work out by hand: only its being long is checked.
constexpr int LONG = -2;

const bruteforce::Table& three()
{
    static const bruteforce::Table t = bruteforce::solve(3, 3);
    return t;
}

int count(const bruteforce::Table& t)
{
    int n = 0;
    bruteforce::forall(t, [&](const Position&, int, int) { n++; });
    return n;
}

TEST(BruteForceTable, HoldsEveryPlacementOnce)
{
    // Counted by hand: a man has 28 squares (not its crowning row), a king
    // 32; a black man and a white man can share the 24 squares 5-28. One
    // piece: 60 + 60. One a side: 28*28-24 + 28*32-28 + 32*28-28 + 32*31 =
    // 3488. Two black pieces: C(28,2) + 28*31 + C(32,2) = 1742, as many white.
    struct Case {
        int maxpieces, maxperside, placements;
    } cases[] = {{1, 1, 120}, {2, 1, 120 + 3488}, {2, 2, 120 + 3488 + 2 * 1742}};
    for (const Case& c : cases) {
        bruteforce::Table t = bruteforce::solve(c.maxpieces, c.maxperside);
        EXPECT_EQ(count(t), 2 * c.placements) << c.maxpieces << " " << c.maxperside;
    }

    // Each entry is a legal placement within the bounds and is found again
    // by its bitboards.
    std::vector<Position> seen;
    bruteforce::forall(three(), [&](const Position& p, int colour, int value) {
        int black = std::popcount(p.bm | p.bk), white = std::popcount(p.wm | p.wk);
        ASSERT_TRUE(black + white >= 1 && black + white <= 3) << black << " " << white;
        ASSERT_EQ(bruteforce::value(three(), p, colour), value);
        ASSERT_NE(value, 0);
        if (colour == BLACK)
            seen.push_back(p);
    });
    auto less = [](const Position& a, const Position& b) {
        return std::tie(a.bm, a.bk, a.wm, a.wk) < std::tie(b.bm, b.bk, b.wm, b.wk);
    };
    std::sort(seen.begin(), seen.end(), less);
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end(), sameposition), seen.end());
}

TEST(BruteForceTable, RefusesPositionsOutsideIt)
{
    struct Case {
        const char* why;
        Position p;
        int colour;
    } cases[] = {
        {"empty board", {0, 0, 0, 0}, BLACK},
        {"four pieces", {sq({1, 2}), 0, sq({30, 31}), 0}, BLACK},
        {"four black pieces", {sq({1, 2}), sq({3, 4}), 0, 0}, WHITE},
        {"black man on its crowning row", {sq({30}), 0, 0, sq({1})}, BLACK},
        {"white man on its crowning row", {0, sq({30}), sq({3}), 0}, WHITE},
        {"two pieces on a square", {sq({10}), 0, 0, sq({10})}, BLACK},
        {"no such colour", {sq({10}), 0, 0, sq({20})}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bruteforce::value(three(), c.p, c.colour), 0) << c.why;
        EXPECT_EQ(bruteforce::plies(three(), c.p, c.colour), -1) << c.why;
    }
}

TEST(BruteForceValues, WorkedPositions)
{
    struct Case {
        const char* why;
        Position p;
        int colour, value, plies;
    } cases[] = {
        // Nothing to move: lost, and for the other side already won.
        {"no black piece", {0, 0, 0, sq({15})}, BLACK, LOSS, 0},
        {"white is bare", {0, 0, 0, sq({15})}, WHITE, WIN, 0},
        {"black is bare", {sq({12}), sq({20}), 0, 0}, WHITE, LOSS, 0},
        // The man on 5 can only go to 9, and the jump lands on 14.
        {"blocked man", {sq({5}), 0, sq({9, 14}), 0}, BLACK, LOSS, 0},
        // The king in the single corner can only go to 25; the jump lands on 22.
        {"blocked king", {sq({25}), sq({22}), 0, sq({29})}, WHITE, LOSS, 0},
        // Far apart in the open, neither king can be cornered or forced.
        {"king against king", {0, sq({10}), 0, sq({23})}, BLACK, DRAW, -1},
        {"king against king, white to move", {0, sq({10}), 0, sq({23})}, WHITE, DRAW, -1},
        // 14 takes 18 landing on 23, or 18 takes 14 landing on 9: the
        // last piece goes either way.
        {"man takes the last piece", {sq({14}), 0, 0, sq({18})}, BLACK, WIN, 1},
        {"king takes the last piece", {sq({14}), 0, 0, sq({18})}, WHITE, WIN, 1},
        // Two kings drive the lone king out of any corner; nothing touches
        // at the start whichever side moves.
        {"two kings to move", {0, sq({1, 2}), 0, sq({28})}, BLACK, WIN, LONG},
        {"two kings, the lone king to move", {0, sq({1, 2}), 0, sq({28})}, WHITE, LOSS, LONG},
        // The man on 6 must take 10 landing on 15, and the king on 11, out
        // of reach behind it, takes it back landing on 18. Free to choose,
        // the man could have stepped to 9.
        {"forced capture into a recapture", {sq({6}), 0, sq({10}), sq({11})}, BLACK, LOSS, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bruteforce::value(three(), c.p, c.colour), c.value) << c.why;
        int plies = bruteforce::plies(three(), c.p, c.colour);
        if (c.plies == LONG)
            EXPECT_GT(plies, 4) << c.why;
        else
            EXPECT_EQ(plies, c.plies) << c.why;
    }
    Position forced{sq({6}), 0, sq({10}), sq({11})};
    EXPECT_TRUE(reference::mustcapture(forced, BLACK));
    EXPECT_EQ(reference::successors(forced, BLACK).size(), 1u);
}

TEST(BruteForceValues, SameWithTheBoardTurnedAndTheColoursSwapped)
{
    const bruteforce::Table& t = three();
    bruteforce::forall(t, [&](const Position& p, int colour, int value) {
        Position q = mirrored(p);
        ASSERT_EQ(bruteforce::value(t, q, colour ^ 3), value);
        ASSERT_EQ(bruteforce::plies(t, q, colour ^ 3), bruteforce::plies(t, p, colour));
    });
}

// The values and plies prove themselves: a win has a lost successor one ply
// shorter and none shorter still, a loss has only won successors and its
// slowest is one ply shorter, a draw has no lost successor and a drawn one.
// The plies make the proof well founded, so no cycle of moves can hold a
// win or a loss up by itself.
void checkproof(const bruteforce::Table& t)
{
    bruteforce::forall(t, [&](const Position& p, int colour, int value) {
        int plies = bruteforce::plies(t, p, colour);
        if ((colour == BLACK ? p.wm | p.wk : p.bm | p.bk) == 0) {
            // The game ended on the capture of the last piece.
            ASSERT_EQ(value, WIN);
            ASSERT_EQ(plies, 0);
            return;
        }
        std::vector<Position> next = reference::successors(p, colour);
        int fastestloss = -1, slowestwin = -1, draws = 0;
        for (const Position& q : next) {
            int v = bruteforce::value(t, q, colour ^ 3);
            int n = bruteforce::plies(t, q, colour ^ 3);
            ASSERT_NE(v, 0);
            if (v == LOSS)
                fastestloss = fastestloss < 0 ? n : std::min(fastestloss, n);
            if (v == WIN)
                slowestwin = std::max(slowestwin, n);
            draws += v == DRAW;
        }
        switch (value) {
        case WIN:
            ASSERT_GE(fastestloss, 0);
            ASSERT_EQ(plies, fastestloss + 1);
            break;
        case LOSS:
            ASSERT_EQ(fastestloss, -1);
            ASSERT_EQ(draws, 0);
            ASSERT_EQ(plies, next.empty() ? 0 : slowestwin + 1);
            break;
        case DRAW:
            ASSERT_EQ(fastestloss, -1);
            ASSERT_GT(draws, 0);
            ASSERT_EQ(plies, -1);
            break;
        default:
            FAIL() << value;
        }
    });
}

TEST(BruteForceValues, ProveThemselvesMoveByMove)
{
    checkproof(three());
}

TEST(BruteForceValues, DoNotDependOnTheTableBounds)
{
    bruteforce::Table small = bruteforce::solve(2, 2);
    bruteforce::forall(small, [&](const Position& p, int colour, int value) {
        ASSERT_EQ(bruteforce::value(three(), p, colour), value);
        ASSERT_EQ(bruteforce::plies(three(), p, colour), bruteforce::plies(small, p, colour));
    });
}

}  // namespace
