#include <gtest/gtest.h>

#include "board/legalmoves.h"
#include "notation/notation.h"
#include "support/positions.h"
#include "support/squarelist.h"

namespace {

std::vector<Move> movesof(const Position& p, int colour)
{
    Move list[MAXMOVES];
    int n = legalmoves(p, colour, list);
    return std::vector<Move>(list, list + n);
}

}  // namespace

TEST(Notation, WritesStepsAndFullCapturePaths)
{
    struct Case {
        Position p;
        int colour;
        std::vector<std::string> texts;
    } cases[] = {
        {startposition(), BLACK, {"11-16", "10-15", "9-14", "12-16", "11-15", "10-14", "9-13"}},
        {{sq({9}), 0, sq({14, 23}), 0}, BLACK, {"9x18x27"}},
        {{sq({18}), 0, sq({22}), 0}, WHITE, {"22x15"}},
        {{0, sq({10}), sq({14, 15, 22, 23}), 0}, BLACK, {"10x19x26x17x10"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const Move& m : movesof(c.p, c.colour))
            got.push_back(movenotation(c.p, c.colour, m));
        EXPECT_EQ(got, c.texts);
    }
}

// Every legal move of many positions is found again from its own notation,
// from its from and to squares (when that is unambiguous) and from each of
// its paths.
TEST(Notation, EveryMoveIsFoundFromItsNotation)
{
    std::vector<Sample> samples = randomgames(21, 100, 120);
    std::vector<Sample> sparse = randomsparse(22, 3000, 8);
    samples.insert(samples.end(), sparse.begin(), sparse.end());
    for (const Sample& s : samples) {
        std::vector<Move> moves = movesof(s.position, s.colour);
        for (size_t i = 0; i < moves.size(); i++) {
            std::vector<std::vector<int>> paths = movepaths(s.position, s.colour, moves[i]);
            ASSERT_FALSE(paths.empty());
            bool capture = movenotation(s.position, s.colour, moves[i]).find('x') != std::string::npos;
            for (const std::vector<int>& path : paths) {
                std::string text;
                for (size_t k = 0; k < path.size(); k++) {
                    if (k)
                        text += capture ? 'x' : '-';
                    text += std::to_string(path[k]);
                }
                std::string error;
                int found = findmove(s.position, s.colour, moves, text, &error);
                if (path.size() > 2 || found >= 0)
                    ASSERT_EQ(found, static_cast<int>(i)) << text << ": " << error;
                else
                    ASSERT_NE(error.find("ambiguous"), std::string::npos) << text;
            }
        }
    }
}

TEST(Notation, RefusesWithAReason)
{
    Position start = startposition();
    std::vector<Move> moves = movesof(start, BLACK);
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"11-17", "not a legal move"},
        {"21-17", "no black piece on square 21"},
        {"11", "not a move"},
        {"11-", "not a move"},
        {"a-b", "not a move"},
        {"11-150", "not a move"},
        {"33-28", "not a move"},
        // Only captures are written with an x.
        {"11x15", "11x15 is not a capture: write the move as 11-15"},
        {"9X13", "9X13 is not a capture: write the move as 9-13"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(findmove(start, BLACK, moves, c.text, &error), -1) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " said: " << error;
    }
    Position capture{sq({9}), 0, sq({14}), 0};
    std::string error;
    EXPECT_EQ(findmove(capture, BLACK, movesof(capture, BLACK), "9-13", &error), -1);
    EXPECT_NE(error.find("a capture is compulsory"), std::string::npos);
    EXPECT_EQ(findmove(capture, BLACK, movesof(capture, BLACK), "9-18", &error), 0);
}

// A capture that stops short says the capture must go on and gives the full
// paths it starts; any other miss lists every capture there is.
TEST(Notation, AMissedCaptureListsTheFullPaths)
{
    // Black's man on 9 jumps 14 and 23 to 27 or 14 and 22 to 25; the king
    // on 1 has no capture, the man on 12 jumps 16 and 23 to 26.
    Position p{sq({9, 12}), sq({1}), sq({14, 16, 22, 23}), 0};
    std::vector<Move> moves = movesof(p, BLACK);
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"9x18", "9x18 stops short: the capture must go on, as 9x18x25 or 9x18x27"},
        {"9x18x", "not a move"},
        {"9x18x22", "a capture is compulsory, and 9x18x22 is none of them: 9x18x25, 9x18x27 or 12x19x26"},
        {"9-13", "a capture is compulsory, and 9-13 is none of them: 9x18x25, 9x18x27 or 12x19x26"},
        {"1-6", "a capture is compulsory, and 1-6 is none of them: 9x18x25, 9x18x27 or 12x19x26"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(findmove(p, BLACK, moves, c.text, &error), -1) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " said: " << error;
    }
    std::string error;
    EXPECT_GE(findmove(p, BLACK, moves, "9x25", &error), 0) << error;
    EXPECT_GE(findmove(p, BLACK, moves, "12-26", &error), 0) << error;  // a capture may still be written with -
}

// A man on 2 takes 7 and 15 or 6 and 14, landing on 18 either way: the two
// moves need their full paths.
TEST(Notation, AmbiguousCapturesNeedTheFullPath)
{
    Position p{sq({2}), 0, sq({6, 7, 14, 15}), 0};
    std::vector<Move> moves = movesof(p, BLACK);
    ASSERT_EQ(moves.size(), 2u);
    std::string error;
    EXPECT_EQ(findmove(p, BLACK, moves, "2x18", &error), -1);
    EXPECT_EQ(error, "ambiguous: 2x11x18 or 2x9x18; give the full path");
    EXPECT_EQ(findmove(p, BLACK, moves, "2x11x18", &error), 0);
    EXPECT_EQ(findmove(p, BLACK, moves, "2x9x18", &error), 1);
    EXPECT_EQ(findmove(p, BLACK, moves, "2x10x18", &error), -1);
}
