// The back-rank and guard tables: worked values, and White's tables typed
// from their own rule agreeing with Black's on the mirrored occupancy.
#include <gtest/gtest.h>

#include "eval/backrank.h"
#include "eval/pattern.h"
#include "support/squarelist.h"

namespace {

// The byte of White's back area that mirrors Black's byte.
int mirrorbyte(int byte)
{
    // Reversing the whole word sends the low byte, bit-reversed, to the top, and the shift brings
    // it back down: 0x0A becomes 0x50.
    return static_cast<int>(mirrorbits(static_cast<uint32_t>(byte)) >> 24);
}

TEST(BackRank, WorkedValues)
{
    EXPECT_EQ(backrankblack[blackbyte(sq({1, 3}))], 21);
    EXPECT_EQ(backrankblack[0x0A], 21);
    // An empty back area still scores 5, so zero is not this table's baseline.
    EXPECT_EQ(backrankblack[0], 5);
    EXPECT_EQ(backrankblack[blackbyte(sq({1, 2, 3}))], 25);
    EXPECT_EQ(backrankblack[blackbyte(sq({1, 2, 3, 6, 7}))], 39);
    EXPECT_EQ(backrankwhite[whitebyte(sq({32, 30}))], 21);
    EXPECT_EQ(backrankwhite[whitebyte(sq({32, 31, 30, 27, 26}))], 39);

    EXPECT_EQ(guardblack[blackbyte(sq({1, 2, 3}))], 30);
    EXPECT_EQ(guardblack[blackbyte(sq({1, 2, 3, 6}))], 35);
    // Three men are added to 1, 2 and 3 here, yet the value rises only from 30 to 35; 6 and 7
    // together give 40.
    EXPECT_EQ(guardblack[blackbyte(sq({1, 2, 3, 7, 4, 8}))], 35);
    EXPECT_EQ(guardblack[blackbyte(sq({1, 2, 3, 6, 7}))], 40);
    EXPECT_EQ(guardwhite[whitebyte(sq({30, 31, 32}))], 30);
    EXPECT_EQ(guardwhite[whitebyte(sq({30, 31, 32, 26, 27}))], 40);
}

TEST(BackRank, WhiteTablesMirrorBlackTables)
{
    // Mirroring pairs the 256 bytes one to one, so walking Black's indexes also reaches every
    // entry of White's tables.
    for (int byte = 0; byte < 256; byte++) {
        EXPECT_EQ(backrankwhite[mirrorbyte(byte)], backrankblack[byte]) << byte;
        EXPECT_EQ(guardwhite[mirrorbyte(byte)], guardblack[byte]) << byte;
    }
}

TEST(BackRank, RangesAndTheGuardNeedsAllThree)
{
    int most = 0;
    for (int byte = 0; byte < 256; byte++) {
        EXPECT_GE(backrankblack[byte], 0);
        most = std::max(most, static_cast<int>(backrankblack[byte]));
        uint32_t men = static_cast<uint32_t>(byte);
        bool middle = (men & sq({1, 2, 3})) == sq({1, 2, 3});
        if (!middle)
            EXPECT_EQ(guardblack[byte], 0) << byte;
        else
            EXPECT_GE(guardblack[byte], 30) << byte;
    }
    // The maximum must be reached, not just respected; squares 1, 2, 3, 6 and 7 reach it above.
    EXPECT_EQ(most, 39);
}

}  // namespace
