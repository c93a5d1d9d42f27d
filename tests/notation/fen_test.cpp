/*
 * Checks parsefen and formatfen, which turn text into a position with its side to move and back
 * again. One table holds texts parsefen must accept, the other texts it must refuse, each with a
 * piece of the reason expected in error. Random positions then go out through formatfen and back
 * in through parsefen, so the two are held against each other, and one fixed string pins down the
 * written form.
 */
#include <gtest/gtest.h>

#include "notation/fen.h"
#include "support/positions.h"
#include "support/squarelist.h"

TEST(Fen, ReadsPositions)
{
    // p lists black men, black kings, white men and white kings in that order, whichever side the
    // text names first. A K covers a whole range: K1-3 gives kings on 1, 2 and 3.
    struct Case {
        const char* text;
        Position p;
        int colour;
    } cases[] = {
        {"B:W21-32:B1-12", startposition(), BLACK},
        {"W:WK10,18:B14,K26", {sq({14}), sq({26}), sq({18}), sq({10})}, WHITE},
        {"W:B14,K26:WK10,18", {sq({14}), sq({26}), sq({18}), sq({10})}, WHITE},
        {"B:W:B5", {sq({5}), 0, 0, 0}, BLACK},
        {"W:W18:B", {0, 0, sq({18}), 0}, WHITE},
        {" B : W 21 , K1-3 : B 9 .", {sq({9}), 0, sq({21}), sq({1, 2, 3})}, BLACK},
        {"b:wk29:bk4", {0, sq({4}), 0, sq({29})}, BLACK},
    };
    for (const Case& c : cases) {
        Position p;
        int colour;
        std::string error;
        ASSERT_TRUE(parsefen(c.text, &p, &colour, &error)) << c.text << ": " << error;
        EXPECT_TRUE(sameposition(p, c.p)) << c.text;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}

TEST(Fen, RefusesBadInputWithAReason)
{
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"X:W21:B1", "unknown side to move 'X'"},
        {"B:W33:B1", "square 33 is outside 1..32"},
        {"B:W0:B1", "square 0 is outside 1..32"},
        {"B:W99999999999999999999:B1", "is outside 1..32"},
        {"B:W21,21:B1", "square 21 is given twice"},
        {"B:W21:B21", "square 21 is given twice"},
        {"B:W1:B9", "a white man on square 1 would already be a king"},
        {"B:W21:B30", "a black man on square 30 would already be a king"},
        {"B:W21", "malformed position"},
        {"B:W21:B1:W3", "malformed position"},
        {"", "malformed position"},
        {"B:W21:W22", "two lists for white"},
        {"B:X21:B1", "must start with W or B"},
        {"B:W21,,22:B1", "expected a square number"},
        {"B:WK:B1", "expected a square number"},
        {"B:W21x:B1", "unexpected 'x'"},
        {"B:W25-21:B1", "runs backwards"},
        {"B:W17-31:B1", "white has more than 12 pieces"},
    };
    for (const Case& c : cases) {
        Position p;
        int colour;
        std::string error;
        EXPECT_FALSE(parsefen(c.text, &p, &colour, &error)) << c.text;
        // A fragment is enough, so the wording around it may change. B:W17-31:B1, for example,
        // names 15 white squares and must mention the limit of 12.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " said: " << error;
    }
}

TEST(Fen, RoundTripsRandomPositions)
{
    for (const Sample& s : randomsparse(5, 2000, 12)) {
        std::string text = formatfen(s.position, s.colour);
        Position p;
        int colour;
        std::string error;
        ASSERT_TRUE(parsefen(text, &p, &colour, &error)) << text << ": " << error;
        EXPECT_TRUE(sameposition(p, s.position)) << text;
        EXPECT_EQ(colour, s.colour);
    }
    // The round trip would pass with ranges such as 21-32 as well, so this fixes the form itself:
    // every square is written out, White's list first.
    EXPECT_EQ(formatfen(startposition(), WHITE), "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12");
}
