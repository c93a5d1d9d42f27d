// The alpha-beta node: decided positions, the ply limit, the horizon, the
// repetition test, the single-reply extension, the reductions and their
// debts, the hard time limit, and what the search leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "allocations.h"
#include "board/captures.h"
#include "board/legalmoves.h"
#include "eval/evaluation.h"
#include "platform/clock.h"
#include "search/alphabeta.h"
#include "search/iidsearch.h"
#include "search/mtdf.h"
#include "search/searchnode.h"
#include "searchstate.h"
#include "support/positions.h"
#include "support/reference.h"
#include "support/squarelist.h"

namespace {

int staticvalue(const Position& p, int colour)
{
    setpiececounts(p);
    int error = 0;
    return evaluation(p, colour, -2000, 2000, &error);
}

int search(const Position& p, int depth, int colour, int alpha, int beta)
{
    uint32_t killer = 0;
    return alphabeta(p, depth, colour, alpha, beta, &killer, 0, 0);
}

TEST(AlphaBeta, ASideWithoutPiecesHasLostByThePly)
{
    Position noblack{0, 0, sq({22}), sq({5})};
    Position nowhite{sq({9}), sq({30}), 0, 0};
    freshsearch(noblack, 3);
    EXPECT_EQ(search(noblack, 12, BLACK, -2000, 2000), -1997);
    EXPECT_EQ(search(noblack, 12, WHITE, -2000, 2000), 1997);
    freshsearch(nowhite, 3);
    EXPECT_EQ(search(nowhite, 12, WHITE, -2000, 2000), -1997);
    EXPECT_EQ(search(nowhite, 12, BLACK, -2000, 2000), 1997);
}

TEST(AlphaBeta, TheMoverWithoutMovesHasLost)
{
    // Black's man on 4 is blocked by white men on 8 and beyond.
    Position blocked{sq({4}), 0, sq({8, 11}), 0};
    ASSERT_TRUE(reference::successors(blocked, BLACK).empty());
    freshsearch(blocked, 5);
    EXPECT_EQ(search(blocked, 12, BLACK, -2000, 2000), -1995);
}

TEST(AlphaBeta, AtThePlyLimitTheNodeIsScoredWhateverItsDepth)
{
    // Black must capture 9x18, yet at ply 100 the node only evaluates.
    Position p{sq({9, 1}), 0, sq({14, 30}), 0};
    ASSERT_TRUE(testcapture(p, BLACK));
    int expected = staticvalue(p, BLACK);
    freshsearch(p, MAXPLY);
    EXPECT_EQ(search(p, 40, BLACK, -2000, 2000), expected);
    EXPECT_EQ(nodes, 1u);
}

TEST(AlphaBeta, TheHorizonScoresQuietPositionsAndSearchesCaptures)
{
    // Quiet for both: the static value, and maxply records the leaf.
    Position quiet = startposition();
    int v = staticvalue(quiet, BLACK);
    freshsearch(quiet, 7);
    EXPECT_EQ(search(quiet, 0, BLACK, v - 10, v + 10), v);
    EXPECT_EQ(maxply, 7);
    EXPECT_EQ(nodes, 1u);

    // The side to move can capture: it searches its captures.
    Position capture{sq({9, 1}), 0, sq({14, 30}), 0};
    freshsearch(capture);
    search(capture, 0, BLACK, -2000, 2000);
    EXPECT_GT(nodes, 1u);

    // Only the opponent can capture (18x9): searched on near the window,
    // scored far outside it.
    Position threat{sq({14, 1}), 0, sq({18, 23, 31}), 0};
    ASSERT_FALSE(testcapture(threat, BLACK));
    ASSERT_TRUE(testcapture(threat, WHITE));
    int t = staticvalue(threat, BLACK);
    freshsearch(threat);
    search(threat, 0, BLACK, t - 10, t + 10);
    EXPECT_GT(nodes, 1u);
    freshsearch(threat);
    EXPECT_EQ(search(threat, 0, BLACK, t + 300, t + 301), t);
    EXPECT_EQ(nodes, 1u);
    freshsearch(threat);
    EXPECT_EQ(search(threat, 0, BLACK, t - 400, t - 399), t);
    EXPECT_EQ(nodes, 1u);
}

// Black well ahead with kings on both sides: only a repetition makes it 0.
const Position kingsahead{sq({6}), sq({1, 3}), 0, sq({30})};

TEST(AlphaBeta, RepetitionWithKingsOnBothSidesIsADraw)
{
    ASSERT_TRUE(reference::successors(kingsahead, BLACK).size() > 1);
    freshsearch(kingsahead, 2);
    int plain = search(kingsahead, 8, BLACK, -2000, 2000);
    EXPECT_GT(plain, 100);

    // Two plies back, and four plies back past a king move.
    freshsearch(kingsahead, 2);
    history[100] = kingsahead;
    EXPECT_EQ(search(kingsahead, 8, BLACK, -2000, 2000), 0);
    freshsearch(kingsahead, 2);
    history[100] = Position{kingsahead.bm, sq({1, 7}), 0, sq({30})};
    history[98] = kingsahead;
    EXPECT_EQ(search(kingsahead, 8, BLACK, -2000, 2000), 0);
    // The game record before the root counts as well.
    freshsearch(kingsahead, 1);
    history[99] = kingsahead;
    EXPECT_EQ(search(kingsahead, 8, BLACK, -2000, 2000), 0);
}

TEST(AlphaBeta, RepetitionWalkStopsAtMenChangesAndSkipsTheOtherSide)
{
    // A man moved in between: men never move back, the walk ends there.
    freshsearch(kingsahead, 2);
    history[100] = Position{sq({1 + 1}), kingsahead.bk, 0, kingsahead.wk};
    history[98] = kingsahead;
    EXPECT_GT(search(kingsahead, 8, BLACK, -2000, 2000), 100);
    // Positions with the other side to move are never compared.
    freshsearch(kingsahead, 2);
    history[101] = kingsahead;
    history[99] = kingsahead;
    EXPECT_GT(search(kingsahead, 8, BLACK, -2000, 2000), 100);
}

TEST(AlphaBeta, NoRepetitionTestWithoutKingsOnBothSides)
{
    // White has only a man: the same position two plies back is no draw.
    Position p{sq({6}), sq({1, 3}), sq({30}), 0};
    freshsearch(p, 2);
    history[100] = p;
    EXPECT_GT(search(p, 8, BLACK, -2000, 2000), 100);
}

TEST(AlphaBeta, ASingleReplyIsSearchedHalfAPlyDeeper)
{
    // Black's only move is 4-8; after it, the child is stored at the
    // depth it was searched with.
    Position single{sq({4}), 0, sq({12, 30}), 0};
    std::vector<Position> next = reference::successors(single, BLACK);
    ASSERT_EQ(next.size(), 1u);
    int v = staticvalue(single, BLACK);
    freshsearch(single);
    search(single, 12, BLACK, v - 5, v + 5);
    computehashkeys(next[0]);
    HashEntry* e = nullptr;
    for (uint32_t s = homeslot(); s <= homeslot() + 1; s++)
        if (hashtable[s].lock == hashlock)
            e = &hashtable[s];
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(infodepth(e->info), 12 + 2 - 4);
}

TEST(AlphaBeta, ReductionsAndTheirDebts)
{
    struct Case {
        int margin, depth, coarse, fine;
        int depthafter, coarseafter, fineafter;
    };
    const Case cases[] = {
        {120, 20, 0, 0, 13, 7, 0},  // far outside: 120 div 16
        {101, 20, 3, 1, 14, 9, 1},  // 6 units, the fine debt untouched
        {500, 20, 0, 0, 12, 8, 0},  // capped at 128
        {20, 13, 7, 2, 22, 0, 0},   // close: both debts paid back
        {-50, 4, 5, 3, 12, 0, 0},   // inside the window
        {64, 10, 4, 1, 12, 0, 3},   // near: coarse paid, 2 more fine units
        {31, 8, 0, 0, 8, 0, 0},     // 31 div 32 = 0
        {100, 8, 0, 0, 5, 0, 3},
    };
    for (const Case& c : cases) {
        int coarse = c.coarse, fine = c.fine;
        EXPECT_EQ(adjustdepth(c.margin, c.depth, &coarse, &fine), c.depthafter) << c.margin;
        EXPECT_EQ(coarse, c.coarseafter) << c.margin;
        EXPECT_EQ(fine, c.fineafter) << c.margin;
    }
}

TEST(AlphaBeta, TheHardLimitRaisesTheFlagAndUnwinds)
{
    Position p = startposition();
    freshsearch(p);
    analysismode = 0;
    starttime = clockms() - 10000;
    timelimit = 1;
    nodes = 65535;
    Move best{0, 0, 0, 0};
    // Forty plies would take far longer than a test: the limit, read at the
    // first node past a multiple of 65536, ends it at once.
    int v = rootsearch(p, 4 * 40, BLACK, -2000, 2000, &best);
    EXPECT_EQ(testflag, 1);
    EXPECT_LT(nodes, 65536u + 100);
    EXPECT_GE(v, -2000);
    EXPECT_EQ(ply, 0);
    EXPECT_TRUE(describes(p));
    // The mode of analysis without a time rule never looks at the clock.
    freshsearch(p);
    analysismode = 1;
    starttime = clockms() - 10000;
    timelimit = 1;
    nodes = 65535;
    rootsearch(p, 4 * 3, BLACK, -2000, 2000, &best);
    EXPECT_EQ(testflag, 0);
}

TEST(AlphaBeta, ARaisedFlagStopsEveryNode)
{
    Position p = startposition();
    freshsearch(p);
    testflag = 1;
    EXPECT_EQ(search(p, 40, BLACK, -2000, 2000), 0);
    EXPECT_EQ(nodes, 1u);
    Move best{1, 2, 3, 4};
    EXPECT_EQ(rootsearch(p, 40, BLACK, -2000, 2000, &best), 0);
    EXPECT_TRUE(samemove(best, Move{1, 2, 3, 4}));
    EXPECT_EQ(nodes, 1u);
}

TEST(AlphaBeta, SearchesLeaveStateAsTheyFoundItAndAllocateNothing)
{
    std::vector<Sample> samples = randomgames(41, 8, 90);
    for (const Sample& s : randomsparse(42, 60, 5))
        samples.push_back(s);
    for (size_t i = 0; i < samples.size(); i += 3) {
        const Sample& s = samples[i];
        std::vector<Position> next = reference::successors(s.position, s.colour);
        freshsearch(s.position);
        Move best{0, 0, 0, 0};
        long before = allocationcount();
        int v = mtdf(s.position, 0, 4 * 5, s.colour, &best);
        EXPECT_EQ(allocationcount(), before);
        EXPECT_EQ(ply, 0);
        EXPECT_TRUE(describes(s.position));
        EXPECT_GE(v, -2000);
        EXPECT_LE(v, 2000);
        if (next.empty()) {
            EXPECT_EQ(v, -2000);
            continue;
        }
        Position after = s.position;
        domove(after, best);
        EXPECT_NE(std::find_if(next.begin(), next.end(), [&](const Position& q) { return sameposition(q, after); }),
                  next.end());
    }
}

TEST(MoveFinding, ASingleMoveIsIndexZero)
{
    Position single{sq({4}), 0, sq({12, 30}), 0};
    freshsearch(single);
    uint32_t killer = 0;
    EXPECT_EQ(iidsearch(single, 12, BLACK, -2000, 2000, &killer, 0, 0), 0);
    EXPECT_EQ(killer, sq({4, 8}));
}

TEST(MoveFinding, TheResultIsStoredAndLeftInTheKillerSlot)
{
    std::vector<Sample> samples = randomgames(7, 4, 60);
    for (size_t i = 5; i < samples.size(); i += 7) {
        const Sample& s = samples[i];
        Move moves[MAXMOVES];
        int count = legalmoves(s.position, s.colour, moves);
        if (count < 2)
            continue;
        freshsearch(s.position);
        uint32_t killer = 0;
        int index = iidsearch(s.position, 4 * 4, s.colour, -2000, 2000, &killer, 0, 0);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, count);
        EXPECT_EQ(killer, movermask(moves[index], s.colour));
        EXPECT_TRUE(describes(s.position));
        bool found = false;
        for (uint32_t slot = homeslot(); slot <= homeslot() + 1; slot++) {
            const HashEntry& e = hashtable[slot];
            if (e.lock == hashlock && infoblacktomove(e.info) == (s.colour == BLACK)) {
                found = true;
                EXPECT_EQ(infodepth(e.info), 16);
                EXPECT_EQ(infobestindex(e.info), index == NOMOVE ? NOMOVE : index);
            }
        }
        EXPECT_TRUE(found);
    }
}

}  // namespace
