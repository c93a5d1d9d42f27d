// The search's leaves: every static evaluation it asks for is counted with
// its ply, in counters wide enough for long analyses.
#include <gtest/gtest.h>

#include <climits>

#include "board/piececounts.h"
#include "egdb/database.h"
#include "eval/evaluation.h"
#include "search/leafevaluation.h"
#include "search/statistics.h"
#include "support/positions.h"
#include "support/squarelist.h"

namespace {

class LeafEvaluation : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearstatistics();
        leafcount = leafplysum = 0;
        maxpieces = 0;
    }
    void TearDown() override { ply = 0; }

    static int leaf(const Position& p, int colour)
    {
        setpiececounts(p);
        int error = 0;
        return leafevaluation(p, colour, -2000, 2000, &error);
    }
};

TEST_F(LeafEvaluation, CountsEveryCallWithItsPly)
{
    ply = 4;
    int error = 0;
    setpiececounts(startposition());
    int direct = evaluation(startposition(), BLACK, -2000, 2000, &error);
    EXPECT_EQ(leaf(startposition(), BLACK), direct);
    ply = 9;
    leaf(Position{0, 0, sq({21}), 0}, BLACK);  // decided at once
    EXPECT_EQ(leafcount, 2);
    EXPECT_EQ(leafplysum, 13);
    EXPECT_EQ(dbprobes, 0);  // no database: maxpieces is 0
    EXPECT_EQ(dbhits, 0);
    EXPECT_EQ(dbunknown, 0);
}

// Long searches run the sums past the int range.
TEST_F(LeafEvaluation, CountsPastTheIntRange)
{
    leafplysum = INT_MAX - 1;
    leafcount = INT_MAX;
    ply = 5;
    leaf(startposition(), BLACK);
    EXPECT_EQ(leafplysum, int64_t{INT_MAX} + 4);
    EXPECT_EQ(leafcount, int64_t{INT_MAX} + 1);
}

}  // namespace
