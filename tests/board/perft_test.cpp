#include <gtest/gtest.h>

#include "board/perft.h"
#include "support/positions.h"
#include "support/reference.h"

TEST(Perft, StartPositionAgreesWithReferenceToDepthEight)
{
    const uint64_t known[] = {1, 7, 49, 302, 1469, 7361, 36768, 179740, 845931};
    Position start = startposition();
    for (int d = 0; d <= 8; d++) {
        uint64_t n = perft(start, BLACK, d);
        EXPECT_EQ(n, reference::perft(start, BLACK, d)) << d;
        EXPECT_EQ(n, known[d]) << d;
    }
}

TEST(Perft, KingPositionsAgreeWithReference)
{
    for (const Sample& s : randomsparse(11, 300, 6))
        ASSERT_EQ(perft(s.position, s.colour, 4), reference::perft(s.position, s.colour, 4));
    for (const Sample& s : randomgames(12, 20, 60))
        ASSERT_EQ(perft(s.position, s.colour, 3), reference::perft(s.position, s.colour, 3));
}
