/*
 * Checks the square numbering, the neighbour steps, the named masks and the bit counter. Loops
 * over the 32 squares compare the first two with the separate reference board, whose row and
 * column arithmetic gives the expected squares. Worked cases then pin the edges, where a step has
 * one target or none.
 */
#include <gtest/gtest.h>

#include "board/bitcount.h"
#include "board/squares.h"
#include "support/reference.h"
#include "support/squarelist.h"

TEST(Squares, NumberingMatchesTheReferenceBoard)
{
    for (int s = 1; s <= 32; s++) {
        EXPECT_EQ(squaremask(s), reference::bitof(s)) << s;
        EXPECT_EQ(squarenumber[squarebit(s)], s);
    }
    // Within a row the numbers run against the bits: bit 0 is square 4 and bit 3 is square 1, just
    // as bits 28 and 31 are squares 32 and 29.
    EXPECT_EQ(squarenumber[0], 4);
    EXPECT_EQ(squarenumber[31], 29);
    EXPECT_EQ(squarenumber[3], 1);
    EXPECT_EQ(squarenumber[28], 32);
}

// Every neighbour function against row and column arithmetic, square by
// square: up is towards white's back rank.
TEST(Squares, NeighboursMatchRowColumnGeometry)
{
    struct Direction {
        const char* name;
        uint32_t (*step)(uint32_t);
        int dr, dc;
    };
    // Columns run from square 5's side (0) to square 4's side (7).
    const Direction directions[] = {
        {"up-right", upright, 1, 1},
        {"up-left", upleft, 1, -1},
        {"down-right", downright, -1, 1},
        {"down-left", downleft, -1, -1},
    };
    for (const Direction& d : directions) {
        for (int s = 1; s <= 32; s++) {
            int to = reference::squareat(reference::rowof(s) + d.dr, reference::columnof(s) + d.dc);
            // squareat gives 0 for a place off the board, and the step must then yield an empty
            // mask.
            uint32_t expected = to ? reference::bitof(to) : 0;
            EXPECT_EQ(d.step(reference::bitof(s)), expected) << d.name << " from " << s;
        }
    }
}

TEST(Squares, WorkedNeighbours)
{
    EXPECT_EQ(neighbours(sq({4})) & (upright(sq({4})) | upleft(sq({4}))), sq({8}));
    EXPECT_EQ(upright(sq({5})) | upleft(sq({5})), sq({9}));
    EXPECT_EQ(upright(sq({1})), sq({6}));
    EXPECT_EQ(upleft(sq({1})), sq({5}));
    EXPECT_EQ(upright(sq({29, 30, 31, 32})) | upleft(sq({29, 30, 31, 32})), 0u);
    EXPECT_EQ(downright(sq({1, 2, 3, 4})) | downleft(sq({1, 2, 3, 4})), 0u);
}

TEST(Squares, SquareMasks)
{
    EXPECT_EQ(ROW7, sq({29, 30, 31, 32}));
    EXPECT_EQ(ROW0, sq({1, 2, 3, 4}));
    EXPECT_EQ(CENTRE, sq({10, 11, 14, 15, 18, 19, 22, 23}));
    // The inner and outer masks split CENTRE into two squares and six, with none shared.
    EXPECT_EQ(INNERCENTRE, sq({15, 18}));
    EXPECT_EQ(OUTERCENTRE, sq({10, 11, 14, 19, 22, 23}));
    EXPECT_EQ(BORDER, sq({1, 2, 3, 4, 5, 12, 13, 20, 21, 28, 29, 30, 31, 32}));
}

TEST(Bitcount, CountsSetBits)
{
    EXPECT_EQ(countbits(0), 0);
    EXPECT_EQ(countbits(0xFFFFFFFF), 32);
    // One bit in each 16-bit half, so a count that misses either half gives 1.
    EXPECT_EQ(countbits(0x00010001), 2);
    for (uint32_t x : {0x12345678u, 0x80000000u, 0xF0F0F0F0u, 0x7u})
        EXPECT_EQ(countbits(x), __builtin_popcount(x)) << std::hex << x;
}
