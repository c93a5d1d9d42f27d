/*
 * Compares the text written for black and white moves with expected strings, covering quiet moves,
 * captures, a promotion, a king's ring capture and an empty move.
 */
#include <gtest/gtest.h>

#include "board/movetext.h"
#include "support/squarelist.h"

TEST(MoveText, WorkedTexts)
{
    // A move's masks hold the squares that change, in the position's order: {27} among black's men
    // and {32} among its kings is the man on 27 crowned on 32.
    struct Case {
        Move m;
        Position p;
        int colour;
        const char* text;
    } cases[] = {
        {{sq({9, 13}), 0, 0, 0}, {sq({9}), 0, 0, 0}, BLACK, " 9-13"},
        {{sq({18}), 0, sq({22, 15}), 0}, {sq({18}), 0, sq({22}), 0}, WHITE, "22x15"},
        {{sq({1, 6}), 0, 0, 0}, {sq({1}), 0, 0, 0}, BLACK, " 1- 6"},
        {{sq({27}), sq({32}), 0, 0}, {sq({27}), 0, 0, 0}, BLACK, "27-32"},
        {{0, sq({32, 27}), 0, 0}, {0, sq({32}), 0, 0}, BLACK, "32-27"},
        {{0, sq({24, 15}), 0, sq({19})}, {0, sq({24}), 0, sq({19})}, BLACK, "24x15"},
    };
    for (const Case& c : cases) {
        char text[MOVETEXTSIZE];
        movetotext(c.m, c.p, c.colour, text);
        EXPECT_STREQ(text, c.text);
    }
}

// A king capture that comes back to its start has an empty mover mask; the
// text names the king that went round.
TEST(MoveText, RingCaptureNamesItsKing)
{
    // Only the victims tell which king moved: 14 and 15 adjoin the king on 10, while the king on
    // 32 touches none.
    Position p{0, sq({10, 32}), sq({14, 15, 22, 23}), 0};
    Move ring{0, 0, sq({14, 15, 22, 23}), 0};
    char text[MOVETEXTSIZE];
    movetotext(ring, p, BLACK, text);
    EXPECT_STREQ(text, "10x10");
    movetotext(Move{0, 0, 0, 0}, Position{0, 0, 0, 0}, WHITE, text);
    EXPECT_STREQ(text, " 0- 0");
}
