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

// Past the reference's reach, the counts the generators gave when they were
// last checked against it move for move.
TEST(Perft, StartPositionDeeper)
{
    Position start = startposition();
    EXPECT_EQ(perft(start, BLACK, 9), 3963680u);
    EXPECT_EQ(perft(start, BLACK, 10), 18391564u);
    EXPECT_EQ(perft(mirrored(start), WHITE, 10), 18391564u);
}

TEST(Perft, KingPositionsAgreeWithReference)
{
    for (const Sample& s : randomsparse(11, 300, 6))
        ASSERT_EQ(perft(s.position, s.colour, 4), reference::perft(s.position, s.colour, 4));
    for (const Sample& s : randomgames(12, 20, 60))
        ASSERT_EQ(perft(s.position, s.colour, 3), reference::perft(s.position, s.colour, 3));
}

// Deeper than the reference goes: a position and its colour-mirrored twin
// have the same tree, which the two colours' generators must both count.
TEST(Perft, MirroredPositionsCountAlike)
{
    for (const Sample& s : randomgames(13, 40, 80))
        ASSERT_EQ(perft(s.position, s.colour, 5), perft(mirrored(s.position), s.colour ^ 3, 5));
    for (const Sample& s : randomsparse(14, 300, 6))
        ASSERT_EQ(perft(s.position, s.colour, 5), perft(mirrored(s.position), s.colour ^ 3, 5));
}
