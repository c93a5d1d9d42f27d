/*
 * Scores the men on each side's two home rows for all 256 values of a byte, so that the evaluation
 * needs only a lookup. White's rules are Black's with each square s replaced by 33 - s, so a
 * change to one side must be made to the other. Until initbackranktables has run, the four tables
 * hold zeros.
 */
#include "eval/backrank.h"

#include "board/squares.h"
#include "eval/evaluation.h"

const int backrankbase[32] = {
    0, 0, 2, 2, 4, 6, 10, 10, 1, 4, 16, 16, 6, 10, 20, 16, 0, 0, 2, 2, 4, 6, 16, 16, 1, 4, 16, 16, 6, 10, 20, 16,
};

int8_t backrankblack[256];
int8_t guardblack[256];
int8_t backrankwhite[256];
int8_t guardwhite[256];

namespace {

// 1 when the byte, taken from the bitboard at bit `low`, has a man on the
// square.
int on(int byte, int square, int low)
{
    return (byte >> (squarebit(square) - low)) & 1;
}

int blackbackrank(int byte)
{
    auto at = [byte](int s) { return on(byte, s, 0); };
    // Men on 1, 2, 3 and 4 alone give code 15 and a base of 16, and no bonus below applies.
    int v = backrankbase[16 * at(5) + 8 * at(1) + 4 * at(2) + 2 * at(3) + at(4)];
    if (at(2) && at(3) && at(7))
        v += 5;
    // Holds for an empty byte too, which therefore scores 5, not 0.
    if (!at(4) && !at(8))
        v += 5;
    if (at(1) && (at(5) || at(6)))
        v += 5;
    // Comes on top of the bonus above, which 1 with 6 has already earned: 9 in all.
    if (at(1) && at(2) && at(6) && !at(5))
        v += 4;
    if (at(2) && at(5) && at(6) && !at(1))
        v += 5;
    return v;
}

int whitebackrank(int byte)
{
    auto at = [byte](int s) { return on(byte, s, 24); };
    int v = backrankbase[16 * at(28) + 8 * at(32) + 4 * at(31) + 2 * at(30) + at(29)];
    if (at(31) && at(30) && at(26))
        v += 5;
    if (!at(29) && !at(25))
        v += 5;
    if (at(32) && (at(28) || at(27)))
        v += 5;
    if (at(32) && at(31) && at(27) && !at(28))
        v += 4;
    if (at(31) && at(28) && at(27) && !at(32))
        v += 5;
    return v;
}

// 30 for the three men of the back rank's middle, more with support ahead.
int guard(int back, int support)
{
    if (back != 3)
        return 0;
    return support == 0 ? 30 : support == 1 ? 35 : 40;
}

}  // namespace

void initbackranktables()
{
    for (int byte = 0; byte < 256; byte++) {
        auto black = [byte](int s) { return on(byte, s, 0); };
        auto white = [byte](int s) { return on(byte, s, 24); };
        // No back-rank score can pass 45 and no guard value 40, so the casts lose nothing.
        backrankblack[byte] = static_cast<int8_t>(blackbackrank(byte));
        backrankwhite[byte] = static_cast<int8_t>(whitebackrank(byte));
        guardblack[byte] = static_cast<int8_t>(guard(black(1) + black(2) + black(3), black(6) + black(7)));
        guardwhite[byte] = static_cast<int8_t>(guard(white(30) + white(31) + white(32), white(26) + white(27)));
    }
}
