// Shots: a quiet move that gives a man away and wins more back by force.
// Each position has exactly one move that wins at least a man within nine
// plies, whether a king counts as one man or as two; the search finds it at
// a modest depth, and the colour-mirrored shot in the mirrored position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/captures.h"
#include "board/legalmoves.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "search/mtdf.h"
#include "searchstate.h"
#include "support/positions.h"

namespace {

struct Shot {
    const char* fen;
    const char* move;
};

const Shot shots[] = {
    {"B:W15,18,23,25,26,27,28,30,31,32:B1,2,3,4,5,6,8,9,11,17", "17-22"},
    {"W:W15,22,25,27,28,29,30,31,32:B1,3,4,5,6,7,8,12,13,18", "22-17"},
    {"W:W21,22,23,24,27,28,30,32:B2,4,5,6,7,13,15,16", "22-17"},
    {"B:W11,17,22,23,24,25,27,29,31,32:B1,2,3,4,5,6,10,13,16", "2-7"},
    {"B:W12,18,21,24,25,26,27,28,31,32:B1,2,3,4,5,6,8,10,13", "3-7"},
    {"B:W17,18,22,24,25,28,29,30,31,32:B1,2,3,4,5,6,7,9,10,12,23", "23-26"},
    {"B:W16,21,22,24,25,26,29,30,31,32:B1,2,3,4,5,6,7,8,13,15", "15-18"},
    {"W:W13,17,20,25,27,29,30,31,32:B1,4,5,6,7,8,9,15,21,28", "30-26"},
    {"W:W17,21,25,26,27,28,29,30,31,32:B1,2,3,5,6,9,10,11,12,19", "17-14"},
    {"W:W24,25,27,28,30,32:B4,7,10,12,15,19,21", "30-26"},
    {"B:WK4,15,22,24:B1,5,13,16,K32", "13-17"},
    {"W:WK1,19,21,26,27,28,32:B2,4,8,9,11,12,20", "19-15"},
};

// Iterative deepening to depth plies, as a move request deepens.
Move searchto(const Position& p, int colour, int depth)
{
    freshsearch(p);
    Move best{0, 0, 0, 0};
    int guess = 0;
    for (int d = 1; d <= depth; d += 2) {
        guess = mtdf(p, guess, 4 * d, colour, &best);
        rootlistvalid = 1;
    }
    return best;
}

TEST(Tactics, ShotsAreFoundAtNinePlies)
{
    for (const Shot& shot : shots) {
        Position p;
        int colour;
        std::string error;
        ASSERT_TRUE(parsefen(shot.fen, &p, &colour, &error)) << error;
        Move moves[MAXMOVES];
        int count = legalmoves(p, colour, moves);
        std::vector<Move> list(moves, moves + count);
        int index = findmove(p, colour, list, shot.move, &error);
        ASSERT_GE(index, 0) << shot.fen << " " << error;
        // A quiet move into a capture.
        Position after = p;
        domove(after, moves[index]);
        ASSERT_FALSE(testcapture(p, colour)) << shot.fen;
        ASSERT_TRUE(testcapture(after, colour ^ 3)) << shot.fen;

        Move found = searchto(p, colour, 9);
        EXPECT_EQ(movenotation(p, colour, found), shot.move) << shot.fen;

        Position twin = mirrored(p);
        Move mirroredfound = searchto(twin, colour ^ 3, 9);
        Position twinafter = twin;
        domove(twinafter, mirroredfound);
        EXPECT_TRUE(sameposition(twinafter, mirrored(after))) << "mirrored " << shot.fen;
    }
}

}  // namespace
