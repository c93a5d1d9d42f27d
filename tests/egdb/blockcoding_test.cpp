// The byte coding of the data files, on its worked values.
#include <gtest/gtest.h>

#include "egdb/blockcoding.h"
#include "egdb/dbresults.h"

namespace {

TEST(BlockCoding, DecodesTheWorkedBytes)
{
    // Bytes up to 80 pack four base-3 digits, lowest first, each one less than its value: 34 = 1 +
    // 2*3 + 0*9 + 1*27 gives loss, draw, win, loss. From 81 on, each value has 58 run bytes, so
    // its first bytes are 81, 139 and 197.
    struct Case {
        int byte, length, values[4];
    } cases[] = {
        {0, 4, {DB_WIN, DB_WIN, DB_WIN, DB_WIN}},
        {80, 4, {DB_DRAW, DB_DRAW, DB_DRAW, DB_DRAW}},
        {1 + 2 * 3 + 0 * 9 + 1 * 27, 4, {DB_LOSS, DB_DRAW, DB_WIN, DB_LOSS}},
        {81, 5, {DB_WIN}},
        {139, 5, {DB_LOSS}},
        {197, 5, {DB_DRAW}},
        {254, 10000, {DB_DRAW}},
        {138, 10000, {DB_WIN}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytetables.bytelength[c.byte], c.length) << c.byte;
        // A run byte repeats one value, so its first place is enough.
        for (int d = 0; d < (c.byte <= 80 ? 4 : 1); d++)
            EXPECT_EQ(bytedecode(static_cast<uint8_t>(c.byte), d), c.values[d]) << c.byte << " " << d;
    }
    // 255 would be a fourth value; nothing writes it.
    EXPECT_EQ(bytetables.bytelength[255], 5);
    EXPECT_EQ(bytedecode(255, 0), 4);
}

TEST(BlockCoding, RunLengthsAscendAndRoundTrip)
{
    EXPECT_EQ(runlength.front(), 5);
    // With the strict ascent checked below, 5 at index 0 and 32 at index 27 leave no gap: every
    // length between has its own byte.
    EXPECT_EQ(runlength[27], 32);
    EXPECT_EQ(runlength.back(), 10000);
    for (size_t i = 1; i < runlength.size(); i++)
        EXPECT_LT(runlength[i - 1], runlength[i]);
    for (int v = 1; v <= 3; v++)
        for (int r = 0; r < 58; r++) {
            uint8_t b = runbyte(v, r);
            EXPECT_EQ(bytetables.bytelength[b], runlength[r]);
            EXPECT_EQ(bytedecode(b, 0), v);
        }
    // Covers all 81 four-value combinations, so unpacking loses nothing.
    for (int b = 0; b <= 80; b++) {
        int d[4];
        for (int i = 0; i < 4; i++)
            d[i] = bytedecode(static_cast<uint8_t>(b), i);
        EXPECT_EQ(packbyte(d[0], d[1], d[2], d[3]), b);
    }
}

}  // namespace
