// Play with the endgame database installed: the engine, playing both
// sides, wins won endings within the 40-move rule and holds drawn ones, and
// getmove calls a database draw a draw. Its requests search to a fixed
// depth, not for a time: on a busy machine a short time a move once gave
// too shallow a search to convert a won ending.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "board/captures.h"
#include "boardcells.h"
#include "egdb/database.h"
#include "interface/enginecommand.h"
#include "interface/getmove.h"
#include "notation/fen.h"
#include "search/searchcontrol.h"
#include "search/searchthreads.h"
#include "support/positions.h"
#include "support/reference.h"

namespace {

struct Game {
    int winner = 0;  // BLACK, WHITE, or 0 for a draw by the 40-move rule
    int moves = 0;   // plies played
    std::vector<int> results;
};

// The engine plays both sides from fen, each move request searched to
// depth plies, until a side has no move or 40 moves each pass without a
// capture or a man's move.
Game playout(const std::string& fen, int depth)
{
    Position p;
    int colour;
    std::string error;
    EXPECT_TRUE(parsefen(fen, &p, &colour, &error)) << error;
    Game g;
    int quiet = 0;
    for (int ply = 0; ply < 400; ply++) {
        std::vector<Position> next = reference::successors(p, colour);
        if (next.empty()) {
            g.winner = colour ^ 3;
            return g;
        }
        int board[8][8] = {};
        writeboard(p, board);
        char text[TOLM_TEXTSIZE] = "";
        int playnow = 0;
        // The time only keeps the hard limit away.
        requestdepth = depth;
        g.results.push_back(getmove(board, colour, 1000, text, &playnow, ply == 0 ? TOLM_NEWGAME : 0));
        requestdepth = 0;
        Position after = readcells(board);
        bool legal = false;
        for (const Position& q : next)
            legal = legal || sameposition(q, after);
        EXPECT_TRUE(legal) << formatfen(p, colour) << " -> " << formatfen(after, colour ^ 3);
        if (!legal)
            return g;
        bool progress = (p.bm != after.bm) || (p.wm != after.wm) ||
                        __builtin_popcount(after.bm | after.bk | after.wm | after.wk) <
                            __builtin_popcount(p.bm | p.bk | p.wm | p.wk);
        quiet = progress ? 0 : quiet + 1;
        p = after;
        colour ^= 3;
        g.moves++;
        if (quiet >= 80)
            return g;
    }
    return g;
}

// Deep enough to convert the won endings below at every odd depth from 17
// on, with the sanitizer builds' four pieces as with five (15 drew one);
// holding a draw asks less.
constexpr int WINDEPTH = 19;
constexpr int HOLDDEPTH = 13;

class WithDatabase : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(chdir(TOLM_TESTDATA), 0); }
};

TEST_F(WithDatabase, WinsWonEndings)
{
    struct Case {
        const char* fen;
        int winner;
    } cases[] = {
        {"B:WK1:BK10,K19", BLACK},             // two kings against one in the double corner
        {"B:WK1,K5:BK14,K22,K23", BLACK},      // three kings against two in the double corner
        {"W:W29,30,K28:BK10,K15,K19", BLACK},  // three kings against a king and two men
        {"B:W29,30,31:BK14,K18,K22", BLACK},   // six pieces: three kings against three men
    };
    for (const Case& c : cases) {
        Game g = playout(c.fen, WINDEPTH);
        EXPECT_EQ(g.winner, c.winner) << c.fen << " after " << g.moves << " plies";
    }
}

// Four threads look up the database side by side through the one block
// cache: endings it holds are still won and held. Only those it holds: the
// sanitizer builds' database is the smaller one.
TEST_F(WithDatabase, ParallelSearchWinsAndHoldsEndings)
{
    ASSERT_EQ(setsearchthreads(4), 4);
    EXPECT_EQ(playout("B:WK1:BK10,K19", WINDEPTH).winner, BLACK);
    if (TOLM_TESTDB_PIECES >= 5) {
        EXPECT_EQ(playout("B:WK1,K5:BK14,K22,K23", WINDEPTH).winner, BLACK);
    }
    if (TOLM_TESTDB_PIECES >= 6) {
        EXPECT_EQ(playout("W:W29,30,K28:BK10,K15,K19", WINDEPTH).winner, BLACK);
    }
    EXPECT_EQ(playout("B:WK1,K5:BK28,K32", WINDEPTH).winner, 0);
    setsearchthreads(1);
}

TEST_F(WithDatabase, HoldsDrawnEndingsAndCallsThemDraws)
{
    struct Case {
        const char* fen;
        bool indatabase;
    } cases[] = {
        {"B:WK1:BK32", true},
        {"B:WK1,K5:BK28,K32", true},
        {"B:WK1,K5,K28:BK14,K22,K32", TOLM_TESTDB_PIECES >= 6},  // three kings a side
    };
    for (const Case& c : cases) {
        Game g = playout(c.fen, HOLDDEPTH);
        EXPECT_EQ(g.winner, 0) << c.fen;
        // A move into a position the database holds as drawn is reported
        // as a draw.
        ASSERT_FALSE(g.results.empty());
        if (c.indatabase) {
            EXPECT_EQ(g.results.front(), TOLM_DRAW) << c.fen;
        }
    }
}

}  // namespace

// The lookup command reads its FEN in full or refuses it: ranges mean what
// they say (the range form of three white men against one black man was
// read as one white man, and a win), and what is no position is no answer.
TEST_F(WithDatabase, TheLookupCommandReadsItsPositionOrRefusesIt)
{
    auto lookup = [](const std::string& fen, int* handled) {
        char reply[TOLM_REPLYSIZE] = "";
        *handled = enginecommand(("dblookup " + fen).c_str(), reply);
        return std::string(reply);
    };
    int handled = 0;
    EXPECT_EQ(lookup("B:W21,22,23:B1", &handled), "loss");
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(lookup("B:W21-23:B1", &handled), "loss");
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(lookup("W:W21-23:B1.", &handled), lookup("W:W21,22,23:B1", &handled));
    for (const char* bad :
         {"nonsense", "B:W21-23", "B:W21-x:B1", "B:W21,21:B1", "B:W1:B2:W3", "X:W21:B1", "B:W33:B1"}) {
        SCOPED_TRACE(bad);
        std::string reply = lookup(bad, &handled);
        EXPECT_EQ(handled, 0);
        EXPECT_EQ(reply, "not a position");
    }
    // The command answers what the database itself says, for positions of
    // a random sample that neither side can capture in.
    int compared = 0;
    for (const Sample& s : randomsparse(5, 300, TOLM_TESTDB_PIECES)) {
        if (testcapture(s.position, BLACK) || testcapture(s.position, WHITE))
            continue;
        std::string fen = formatfen(s.position, s.colour);
        std::string expected = "unknown";
        switch (dblookup(s.position, s.colour == BLACK ? 0 : 1, 0)) {
        case DB_WIN:
            expected = "win";
            break;
        case DB_LOSS:
            expected = "loss";
            break;
        case DB_DRAW:
            expected = "draw";
            break;
        default:
            break;
        }
        EXPECT_EQ(lookup(fen, &handled), expected) << fen;
        EXPECT_EQ(handled, 1) << fen;
        compared++;
    }
    EXPECT_GT(compared, 50);
}
