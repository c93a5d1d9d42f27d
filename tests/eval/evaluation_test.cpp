// The evaluation entry: decided positions, the lazy window, halving and
// rounding and the database step.
#include <gtest/gtest.h>

#include "board/piececounts.h"
#include "egdb/database.h"
#include "eval/evaluation.h"
#include "search/statistics.h"
#include "support/positions.h"
#include "support/squarelist.h"

namespace {

class Evaluation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ply = 0;
        leafcount = leafplysum = dbprobes = dbhits = dbunknown = 0;
        maxpieces = 0;
    }
    void TearDown() override
    {
        ply = 0;
        maxpieces = 0;
    }

    static int evaluate(const Position& p, int colour, int alpha, int beta, int* error)
    {
        setpiececounts(p);
        return evaluation(p, colour, alpha, beta, error);
    }
    static int material(const Position& p)
    {
        setpiececounts(p);
        return materialtable[bmcount][bkcount][wmcount][wkcount];
    }
    static int positional(const Position& p, int colour, int* error, int* halve)
    {
        setpiececounts(p);
        return positionalevaluation(p, colour, error, halve);
    }
};

TEST_F(Evaluation, StartPosition)
{
    Position p = startposition();
    for (int colour : {BLACK, WHITE}) {
        int error = 0;
        EXPECT_EQ(evaluate(p, colour, -2000, 2000, &error), 2);
        EXPECT_EQ(error, 0);
        int untouched = 7, flag = 5;
        EXPECT_EQ(positional(p, colour, &untouched, &flag), 3);
        EXPECT_EQ(untouched, 7);
        EXPECT_EQ(flag, 5);
    }
    EXPECT_EQ(material(p), 0);
}

TEST_F(Evaluation, SideWithoutPiecesHasLost)
{
    ply = 7;
    Position noblack{0, 0, sq({21, 22}), sq({5})};
    Position nowhite{sq({9}), sq({30}), 0, 0};
    int error = 0;
    EXPECT_EQ(evaluate(noblack, BLACK, -2000, 2000, &error), -1993);
    EXPECT_EQ(evaluate(noblack, WHITE, -2000, 2000, &error), 1993);
    EXPECT_EQ(evaluate(nowhite, BLACK, -2000, 2000, &error), 1993);
    EXPECT_EQ(evaluate(nowhite, WHITE, -2000, 2000, &error), -1993);
    EXPECT_EQ(error, 0);
}

TEST_F(Evaluation, MaterialFromTheSideToMove)
{
    Position p{sq({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 0, sq({22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}), 0};
    EXPECT_EQ(material(p), 100);
    int error = 0;
    // Windows far from the material leave out the positional part.
    EXPECT_EQ(evaluate(p, BLACK, -1000, -1000, &error), 100);
    EXPECT_EQ(evaluate(p, WHITE, 1000, 1000, &error), -100);
    EXPECT_EQ(error, 0);
}

// The positional part runs when the material lies within 500 of the window,
// both bounds included. This position's pass adds 200 to the uncertainty,
// which shows whether it ran.
TEST_F(Evaluation, LazyWindowBoundsAreInclusive)
{
    Position p{sq({2}), 0, sq({5, 6, 9}), sq({1})};
    const int v = material(p);
    int error = 0, halve = 0;
    const int q = positional(p, BLACK, &error, &halve);
    ASSERT_EQ(error, 200);
    ASSERT_EQ(halve, 0);
    struct Window {
        int alpha, beta;
        bool runs;
    };
    // As with alpha 0 and beta 10 a material of 510 runs and 511 does not,
    // moved to this material; likewise below the window.
    const Window windows[] = {
        {v - 510, v - 500, true},
        {v - 511, v - 501, false},
        {v + 500, v + 510, true},
        {v + 501, v + 511, false},
    };
    for (const Window& w : windows) {
        int e = 0;
        int score = evaluate(p, BLACK, w.alpha, w.beta, &e);
        int expected = w.runs ? v + q : v;
        EXPECT_EQ(score, expected / 2 * 2) << w.alpha << ".." << w.beta;
        EXPECT_EQ(e, w.runs ? 200 : 0) << w.alpha << ".." << w.beta;
    }
}

TEST_F(Evaluation, UncertaintyAccumulates)
{
    Position p{sq({2}), 0, sq({5, 6, 9}), sq({1})};
    int error = 5;
    evaluate(p, BLACK, -2000, 2000, &error);
    evaluate(p, BLACK, -2000, 2000, &error);
    EXPECT_EQ(error, 405);
}

// The total is material plus positional, halved when the pass flags a
// drawish ending, then cleared of its lowest bit toward zero.
TEST_F(Evaluation, HalvingAndRoundingTowardZero)
{
    int oddpositive = 0, oddnegative = 0, halved = 0;
    std::vector<Sample> all = randomgames(12, 60, 120);
    for (int most : {2, 4, 8, 12}) {
        std::vector<Sample> sparse = randomsparse(20 + most, 2000, most);
        all.insert(all.end(), sparse.begin(), sparse.end());
    }
    for (const Sample& s : all) {
        const Position& p = s.position;
        if ((p.bm | p.bk) == 0 || (p.wm | p.wk) == 0)
            continue;  // decided before the material is read
        int m = material(s.position);
        int v = s.colour == BLACK ? m : -m;
        int error = 0, halve = 0;
        int raw = v + positional(s.position, s.colour, &error, &halve);
        if (halve) {
            raw /= 2;
            halved++;
        }
        oddpositive += raw > 0 && raw % 2 != 0;
        oddnegative += raw < 0 && raw % 2 != 0;
        int expected = raw / 2 * 2;
        int e = 0;
        ASSERT_EQ(evaluate(s.position, s.colour, -2000, 2000, &e), expected);
        ASSERT_EQ(e, error);
        ASSERT_EQ(expected % 2, 0);
        ASSERT_LE(expected < 0 ? -expected : expected, raw < 0 ? -raw : raw);
    }
    EXPECT_GT(oddpositive, 100);
    EXPECT_GT(oddnegative, 100);
    EXPECT_GT(halved, 100);
}

TEST_F(Evaluation, DrawishEndingIsHalved)
{
    // A king and a man each, no runaways.
    Position p{sq({1}), sq({10}), sq({32}), sq({23})};
    int error = 0, halve = 0;
    int q = positional(p, BLACK, &error, &halve);
    ASSERT_EQ(halve, 1);
    int e = 0;
    EXPECT_EQ(evaluate(p, BLACK, -2000, 2000, &e), q / 2 / 2 * 2);
}

// A static evaluation counts no leaf: the search does that.
TEST_F(Evaluation, CountsNoLeaf)
{
    ply = 4;
    int error = 0;
    evaluate(startposition(), BLACK, -2000, 2000, &error);
    EXPECT_EQ(leafcount, 0);
    EXPECT_EQ(leafplysum, 0);
    EXPECT_EQ(dbprobes, 0);  // no database: maxpieces is 0
}

// Within the database's piece count the database is asked; when it cannot
// answer the heuristic score stands.
TEST_F(Evaluation, DatabaseIsAskedOnlyWithinItsPieceCount)
{
    Position p{sq({9, 10}), sq({15}), sq({22, 23}), 0};
    int error = 0;
    const int heuristic = evaluate(p, WHITE, -2000, 2000, &error);
    maxpieces = 4;
    EXPECT_EQ(evaluate(p, WHITE, -2000, 2000, &error), heuristic);
    EXPECT_EQ(dbprobes, 0);
    maxpieces = 5;
    EXPECT_EQ(evaluate(p, WHITE, -2000, 2000, &error), heuristic);
    EXPECT_EQ(dbprobes, 1);
    EXPECT_EQ(dbhits, 0);
    // Decided positions never reach the database.
    evaluate(Position{0, 0, sq({21}), 0}, BLACK, -2000, 2000, &error);
    EXPECT_EQ(dbprobes, 1);
}

}  // namespace
