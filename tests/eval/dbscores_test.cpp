// Scores of database wins and losses.
#include <gtest/gtest.h>

#include "board/piececounts.h"
#include "eval/evaluation.h"
#include "support/positions.h"
#include "support/squarelist.h"

namespace {

int win(const Position& p, int colour)
{
    setpiececounts(p);
    return dbwinevaluation(p, colour);
}

int loss(const Position& p, int colour)
{
    setpiececounts(p);
    return dblossevaluation(p, colour);
}

TEST(DatabaseScores, WorkedValue)
{
    // 100 * (2 - 3 + 12) + 80 + 2 (both kings central) + 1 (king on 1).
    Position p{0, sq({14, 15}), 0, sq({1})};
    EXPECT_EQ(win(p, BLACK), 1183);
    EXPECT_EQ(loss(p, WHITE), -1183);
}

struct Case {
    const char* name;
    Position position;
    int colour;  // the winner, to move
    int value;
};

const Case cases[] = {
    // 100 * (3 - 6 + 12) + 40 * 2 + 0 + 1 (king on 32) + 2 * 6 (man on 28);
    // the region of 28 is {32}: -10 - 3 for the king there, -3 for 23.
    {"kings in front of the last man", {sq({28}), sq({1, 2}), 0, sq({32, 23})}, BLACK, 977},
    // With a lead of two the king on 32 costs nothing:
    // 100 * (3 - 3 + 12) + 80 + 1 + 12.
    {"blockers ignored with a lead of two", {sq({28}), sq({1, 2}), 0, sq({32})}, BLACK, 1200 + 80 + 1 + 12},
    // Equal pieces: the loser's men's advance (white man on 12: row 5)
    // counts for the winner as well. 100 * (2 - 6 + 12) + 40 + 1 (king on
    // 29) + 2 * 1 (man on 5) + 2 * 5.
    {"equal pieces count the loser's tempo", {sq({5}), sq({1}), sq({12}), sq({29})}, BLACK, 800 + 40 + 1 + 2 + 10},
    // Two pieces more: the loser's tempo is ignored.
    // 100 * (3 - 3 + 12) + 80 + 2 * 1.
    {"unequal pieces ignore the loser's tempo", {sq({5}), sq({1, 2}), sq({12}), 0}, BLACK, 1200 + 80 + 2},
    // White wins: the white man on 5 has advanced 6 rows.
    {"white winner's man", {0, 0, sq({5}), sq({18})}, WHITE, 100 * (2 - 0 + 12) + 40 + 1 + 12},
};

TEST(DatabaseScores, HandWorkedCases)
{
    for (const Case& c : cases) {
        EXPECT_EQ(win(c.position, c.colour), c.value) << c.name;
        EXPECT_EQ(loss(c.position, c.colour ^ 3), -c.value) << c.name;
    }
}

// A win for one side to move is a loss for the other, on every board and
// from both chairs; the mirrored twin scores the same.
TEST(DatabaseScores, WinAndLossAreNegationsAndMirror)
{
    for (int most : {2, 4, 7}) {
        for (const Sample& s : randomsparse(40 + most, 3000, most)) {
            const Position& p = s.position;
            int w = win(p, s.colour);
            ASSERT_EQ(loss(p, s.colour ^ 3), -w);
            ASSERT_EQ(win(mirrored(p), s.colour ^ 3), w);
            ASSERT_GT(w, 0);
        }
    }
}

// The raw sum falls to zero or below when a side wins with few pieces
// against many; a known win still scores above a draw.
TEST(DatabaseScores, AWinAgainstManyPiecesStaysPositive)
{
    // 100 * (1 - 18 + 12) + 40 + ...: below zero before the floor.
    Position p{sq({5, 6, 7, 8, 9, 10}), 0, 0, sq({32})};
    EXPECT_EQ(win(p, WHITE), 1);
    EXPECT_EQ(loss(p, BLACK), -1);
}

}  // namespace
