// Each block's terms against values worked out by hand.
#include <gtest/gtest.h>

#include "evalcase.h"
#include "support/squarelist.h"
#include "termcases.h"

namespace {

void checkcases(const std::vector<TermCase>& cases)
{
    for (const TermCase& c : cases) {
        Evaluated e = evaluate(c.position, c.colour);
        EXPECT_EQ(e.terms.value[c.term], c.value) << c.name << " (" << termname(c.term) << ")";
    }
}

TEST(MenBlock, HandWorkedTerms)
{
    checkcases(mencases());
}

TEST(KingBlock, HandWorkedTerms)
{
    checkcases(kingcases());
}

TEST(ClosingSteps, HandWorkedTerms)
{
    checkcases(closingcases());
}

// The free-king counts that the closing steps read.
TEST(KingBlock, FreeKingCounts)
{
    struct Case {
        const char* name;
        Position position;
        int black, white;
    };
    const Case cases[] = {
        {"two free kings", {0, sq({15}), 0, sq({18})}, 1, 1},
        {"trapped on 29", {0, sq({29}), sq({30}), 0}, 0, 0},
        // Lowered by a trap rule that gives no score of its own.
        {"trapped on 31", {sq({20}), sq({31}), sq({30, 32}), 0}, 0, 0},
        // The fourth trap rule, then the scan: the count goes below zero.
        {"tied to 21 and 25, then immobile", {sq({21, 25}), sq({29}), sq({26, 30}), 0}, -1, 0},
        // Full corner and the man on 9: two rules, then the scan.
        {"full corner", {sq({2}), 0, sq({5, 6, 9}), sq({1})}, 0, -2},
        {"held by the man on 2", {sq({2}), sq({10}), sq({5}), sq({1})}, 1, 0},
        {"3 against 12", {sq({3}), sq({11}), sq({12, 20}), sq({4})}, 1, 0},
        {"immobile on 4", {0, sq({4}), sq({8}), 0}, 0, 0},
    };
    for (const Case& c : cases) {
        Evaluated e = evaluate(c.position, BLACK);
        EXPECT_EQ(e.state.blackfreekings, c.black) << c.name;
        EXPECT_EQ(e.state.whitefreekings, c.white) << c.name;
    }
}

TEST(KingBlock, PressureOnTheCornerAddsUncertainty)
{
    Evaluated e = evaluate({sq({2}), 0, sq({5, 6, 9}), sq({1})}, BLACK);
    EXPECT_EQ(e.state.error, 200);
    Evaluated mirror = evaluate({sq({24, 27, 28}), sq({32}), sq({31}), 0}, WHITE);
    EXPECT_EQ(mirror.state.error, 200);
}

TEST(ClosingSteps, FreeKingAgainstTwoExtraMenIsUncertain)
{
    Evaluated e = evaluate({0, sq({15}), sq({29, 30}), 0}, BLACK);
    EXPECT_EQ(e.terms.value[TERM_FREEKING], 60);
    EXPECT_EQ(e.state.error, 50);
}

TEST(ClosingSteps, ManUpWithARunningOpponentIsUncertain)
{
    // Seven to six, no kings, nm 13, white's back rank intact and white's man
    // on 5 runs with 1 empty (R < 0): the extra 50.
    Evaluated e = evaluate({sq({2, 3, 4, 9, 10, 11, 12}), 0, sq({5, 26, 27, 30, 31, 32}), 0}, BLACK);
    ASSERT_LT(e.state.runawayscore, 0);
    EXPECT_EQ(e.state.error, 50);
    EXPECT_EQ(e.terms.value[TERM_MANUP], 0);  // m is not above 4
}

TEST(ClosingSteps, DrawishEndingsHalve)
{
    struct Case {
        const char* name;
        Position position;
        int halve;
    };
    const Case cases[] = {
        {"king and man each", {sq({1}), sq({10}), sq({32}), sq({23})}, 1},
        {"two men each", {sq({1, 2}), 0, sq({31, 32}), 0}, 0},
        // Black's man on 28 runs; both of white's men are held.
        {"two men each, one running", {sq({1, 28}), 0, sq({30, 31}), 0}, 0},
        // 28 runs with 32 empty, 6 runs with 2 empty.
        {"a runner and a man each", {sq({1, 28}), 0, sq({6, 31}), 0}, 1},
        {"a piece up", {sq({1}), sq({10, 11}), sq({32}), sq({23})}, 0},
        {"eleven pieces", {sq({1, 2, 3, 4, 5, 6}), 0, sq({29, 30, 31, 32, 28}), 0}, 0},
    };
    for (const Case& c : cases) {
        Evaluated e = evaluate(c.position, BLACK);
        EXPECT_EQ(e.state.halve, c.halve) << c.name;
    }
}

}  // namespace
