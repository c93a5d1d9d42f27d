// The material table's worked values and its shape.
#include <gtest/gtest.h>

#include "eval/evaluation.h"

namespace {

TEST(Material, WorkedValues)
{
    struct Case {
        const char* name;
        int bm, bk, wm, wk, value;
    };
    const Case cases[] = {
        {"12 men against 11", 12, 0, 11, 0, 100}, {"4 men against 3", 4, 0, 3, 0, 125},
        {"2 men against 1", 2, 0, 1, 0, 173},     {"a lone man against nothing", 1, 0, 0, 0, 340},
        {"a king against a man", 0, 1, 1, 0, 62}, {"a man against a king", 1, 0, 0, 1, -62},
        {"2 kings against 1", 0, 2, 0, 1, 203},   {"equal material", 5, 2, 5, 2, 0},
        {"an empty board", 0, 0, 0, 0, 0},        {"12 kings against nothing", 0, 12, 0, 0, 1800},
    };
    for (const Case& c : cases)
        EXPECT_EQ(materialtable[c.bm][c.bk][c.wm][c.wk], c.value) << c.name;
}

// The table is Black's view: exchanging the colours negates every entry,
// and every entry of the full 13^4 index stays within the scale.
TEST(Material, ColourExchangeNegatesAndValuesStayInRange)
{
    for (int i = 0; i <= 12; i++)
        for (int j = 0; j <= 12; j++)
            for (int k = 0; k <= 12; k++)
                for (int l = 0; l <= 12; l++) {
                    int v = materialtable[i][j][k][l];
                    ASSERT_EQ(v, -materialtable[k][l][i][j]);
                    ASSERT_GE(v, -3000);
                    ASSERT_LE(v, 3000);
                    // More black material never scores lower.
                    if (i < 12) {
                        ASSERT_GE(materialtable[i + 1][j][k][l], v);
                    }
                }
}

// The same lead counts for more as the board empties.
TEST(Material, ALeadGrowsAsMaterialComesOff)
{
    for (int n = 1; n < 12; n++)
        EXPECT_LT(materialtable[n + 1][0][n][0], materialtable[n][0][n - 1][0]) << n;
}

}  // namespace
