// The command end to end: bad positions are refused with one line and exit
// status 2, and perft prints depth and leaf count first on every line.
#include <gtest/gtest.h>

#include <sstream>

#include "support/command.h"

TEST(Command, RefusesBadPositionsWithOneLineAndStatusTwo)
{
    // The squares run from 1 to 32, so 33 is off the board. In "B:W1:B9" the white man stands on
    // the row where it would have been crowned, and "B:W21" leaves out the black side. The range
    // end 99999999999999 does not fit in 32 bits.
    const std::string bad[] = {
        "X:W21:B1",
        "B:W33:B1",
        "B:W21,21:B1",
        "B:W1:B9",
        "B:W21",
        "B::",
        "B:W1-99999999999999:B2",
        "",
        "B:W21:B" + std::string(5000, '1'),
    };
    for (const std::string& fen : bad) {
        for (const char* verb : {"show", "moves", "perft"}) {
            // perft takes its depth after the position, so it alone gets " 2".
            CommandResult r = runtolm(std::string(verb) + " " + shellword(fen) + (verb[0] == 'p' ? " 2" : ""));
            EXPECT_EQ(r.status, 2) << verb << " " << fen;
            EXPECT_EQ(r.out, "") << verb << " " << fen;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << verb << " " << fen << ": " << r.err;
        }
    }
    EXPECT_EQ(runtolm("perft 0").status, 2);
    EXPECT_EQ(runtolm("perft x").status, 2);
    EXPECT_EQ(runtolm("frobnicate").status, 2);
}

TEST(Command, PerftLinesStartWithDepthAndLeaves)
{
    CommandResult r = runtolm("perft 6");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    // Leaf counts from the starting position. Seven moves met by seven replies give 49, but depth
    // 3 gives 302 and not 343, as captures are forced.
    const unsigned long long expected[] = {7, 49, 302, 1469, 7361, 36768};
    std::string line;
    for (int d = 1; d <= 6; d++) {
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        int depth;
        unsigned long long leaves;
        fields >> depth >> leaves;
        EXPECT_EQ(depth, d);
        EXPECT_EQ(leaves, expected[d - 1]);
    }
    r = runtolm("perft " + shellword("W:WK10:BK3") + " 1");
    // Compared as text, since the >> above skips blanks and would not notice a change in the
    // padding.
    EXPECT_EQ(r.out.substr(0, 4), " 1  ");
}

TEST(Command, ShowsAndListsMoves)
{
    CommandResult r = runtolm("show " + shellword("B:W21-32:B1-12"));
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("hashkey 71296609  hashlock 0BE0510C"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("B:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12"), std::string::npos);
    r = runtolm("moves " + shellword("B:W14,23:B9"));
    // The whole output is compared, so the capture must be the sole move listed: 9 jumps 14 to
    // land on 18, then 23 to land on 27.
    EXPECT_EQ(r.out, "9x18x27\n");
}
