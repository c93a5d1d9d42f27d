// The move request through the exported getmove: the board conversions, one
// legal move from every position, the non-playing cells untouched, the
// result code against the position, the game record and repetitions.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "boardcells.h"
#include "interface/classifyresult.h"
#include "interface/gamehistory.h"
#include "interface/getmove.h"
#include "interface/hostboard.h"
#include "interface/initengine.h"
#include "interface/textbuffer.h"
#include "support/positions.h"
#include "support/reference.h"
#include "support/squarelist.h"

namespace {

// The engine as a host's first call leaves it: started.
class GetMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        char text[TEXTSIZE];
        initengine(text);
    }
};

// The engine as a host's first call leaves it: started.
class GameHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        char text[TEXTSIZE];
        initengine(text);
    }
};

TEST(HostBoard, SquaresSitWhereTheContractSays)
{
    const int cells[][3] = {{1, 6, 0}, {2, 4, 0}, {3, 2, 0}, {4, 0, 0}, {5, 7, 1}, {8, 1, 1}, {29, 7, 7}, {32, 1, 7}};
    for (const auto& c : cells) {
        EXPECT_EQ(cellof(c[0]).i, c[1]);
        EXPECT_EQ(cellof(c[0]).j, c[2]);
    }
    for (const Sample& s : randomsparse(11, 200, 12)) {
        int board[8][8];
        for (int i = 0; i < 8; i++)
            for (int j = 0; j < 8; j++)
                board[i][j] = 1000 + 8 * i + j;
        writeboard(s.position, board);
        // Other codes on empty squares read as empty.
        for (int n = 1; n <= 32; n++) {
            Cell c = cellof(n);
            if (board[c.i][c.j] == TOLM_EMPTY)
                board[c.i][c.j] = (n % 3 == 0) ? 7 : (n % 3 == 1) ? -6 : 1000;
        }
        Position p = boardtoposition(board);
        ASSERT_TRUE(sameposition(p, s.position));
        int back[8][8];
        for (int i = 0; i < 8; i++)
            for (int j = 0; j < 8; j++)
                back[i][j] = -77;
        positiontoboard(p, back);
        for (int i = 0; i < 8; i++) {
            for (int j = 0; j < 8; j++) {
                if (!isplaying(i, j)) {
                    ASSERT_EQ(back[i][j], -77);
                    continue;
                }
                int n = 0;
                for (int s2 = 1; s2 <= 32; s2++)
                    if (cellof(s2).i == i && cellof(s2).j == j)
                        n = s2;
                ASSERT_EQ(back[i][j], codeof(s.position, n));
            }
        }
    }
}

struct Request {
    Position after;
    int result;
    std::string text;
    bool untouched;  // the non-playing cells and nothing else kept
};

// One request through the export, with marked non-playing cells and odd
// codes on empty squares.
Request request(const Position& p, int colour, double seconds, int flags, std::mt19937* rng)
{
    int board[8][8];
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++)
            board[i][j] = isplaying(i, j) ? 0 : static_cast<int>((*rng)() % 2000) - 1000;
    int saved[8][8];
    writeboard(p, board);
    const int odd[] = {1, 2, 3, 4, 7, 8, 11, -1, 100};
    for (int n = 1; n <= 32; n++) {
        Cell c = cellof(n);
        if (board[c.i][c.j] == TOLM_EMPTY && (*rng)() % 4 == 0)
            board[c.i][c.j] = odd[(*rng)() % 9];
    }
    std::memcpy(saved, board, sizeof board);
    char text[TOLM_TEXTSIZE] = "";
    int playnow = 0;
    Request r;
    r.result = getmove(board, colour, seconds, text, &playnow, flags);
    r.text = text;
    r.untouched = true;
    Position after{0, 0, 0, 0};
    for (int n = 1; n <= 32; n++) {
        Cell c = cellof(n);
        uint32_t bit = reference::bitof(n);
        switch (board[c.i][c.j]) {
        case TOLM_BLACKMAN:
            after.bm |= bit;
            break;
        case TOLM_BLACKKING:
            after.bk |= bit;
            break;
        case TOLM_WHITEMAN:
            after.wm |= bit;
            break;
        case TOLM_WHITEKING:
            after.wk |= bit;
            break;
        case TOLM_EMPTY:
            break;
        default:
            r.untouched = false;  // an odd code must come back as 0
        }
    }
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++)
            if (!isplaying(i, j) && board[i][j] != saved[i][j])
                r.untouched = false;
    r.after = after;
    return r;
}

bool contains(const std::vector<Position>& list, const Position& p)
{
    for (const Position& q : list)
        if (sameposition(q, p))
            return true;
    return false;
}

// A forced capture is played without a value (0): one capture, or two
// that meet again after three single captures.
bool forcedcapture(const Position& p, int colour)
{
    if (!reference::mustcapture(p, colour))
        return false;
    std::vector<Position> captures = reference::successors(p, colour);
    if (captures.size() != 2)
        return captures.size() == 1;
    for (Position& q : captures) {
        for (int i = 0, side = colour ^ 3; i < 3; i++, side ^= 3) {
            std::vector<Position> next = reference::successors(q, side);
            if (!reference::mustcapture(q, side) || next.size() != 1)
                return false;
            q = next[0];
        }
    }
    return sameposition(captures[0], captures[1]);
}

// A short time a move, but a forced capture gets time to spare: a time rule
// that ends its deepening first (on a busy machine's clock, at random)
// gives the searched value in place of the forced move's 0. The forced
// move ends its deepening after depth 3 all the same.
double budgetfor(const Position& p, int colour)
{
    return forcedcapture(p, colour) ? 10 : 0.002;
}

void checkrequest(const Sample& s, const Request& r)
{
    std::vector<Position> next = reference::successors(s.position, s.colour);
    ASSERT_TRUE(r.untouched);
    if (next.empty()) {
        EXPECT_TRUE(sameposition(r.after, s.position));
        EXPECT_EQ(r.result, TOLM_LOSS);
        return;
    }
    ASSERT_TRUE(contains(next, r.after));
    int opponent = s.colour ^ 3;
    // The opponent without pieces or moves: the engine has won, and says
    // so unless the move was forced and went unsearched, or the hard limit
    // cut the first iteration short (a process kept from running for
    // longer than the limit, on a loaded machine).
    bool cutshort = r.text.rfind("interrupt", 0) == 0;
    if (reference::successors(r.after, opponent).empty() && !cutshort) {
        EXPECT_EQ(r.result, forcedcapture(s.position, s.colour) ? TOLM_UNKNOWN : TOLM_WIN) << r.text;
    }
    EXPECT_TRUE(r.result == TOLM_WIN || r.result == TOLM_LOSS || r.result == TOLM_DRAW || r.result == TOLM_UNKNOWN);
}

TEST_F(GetMove, AlwaysPlaysOneLegalMoveAndTouchesNothingElse)
{
    std::mt19937 rng(5);
    std::vector<Sample> samples;
    std::vector<Sample> games = randomgames(31, 20, 100);
    for (size_t i = 0; i < games.size(); i += 4)
        samples.push_back(games[i]);
    for (const Sample& s : randomsparse(32, 250, 4))
        samples.push_back(s);
    for (const Sample& s : randomsparse(33, 100, 9))
        samples.push_back(s);
    int wins = 0, losses = 0;
    for (const Sample& s : samples) {
        Request r = request(s.position, s.colour, budgetfor(s.position, s.colour), TOLM_NEWGAME, &rng);
        checkrequest(s, r);
        // A new game has no repetitions and there is no database: no draw.
        EXPECT_NE(r.result, TOLM_DRAW);
        wins += r.result == TOLM_WIN;
        losses += r.result == TOLM_LOSS;
    }
    EXPECT_GT(wins, 0);
    EXPECT_GT(losses, 0);
}

TEST_F(GetMove, NoLegalMoveHandsTheBoardBackAndLoses)
{
    std::mt19937 rng(6);
    for (Position p : {Position{sq({4}), 0, sq({8, 11}), 0}, Position{0, 0, sq({22}), 0}}) {
        Request r = request(p, BLACK, 0.01, TOLM_NEWGAME, &rng);
        EXPECT_TRUE(r.untouched);
        EXPECT_TRUE(sameposition(r.after, p));
        EXPECT_EQ(r.result, TOLM_LOSS);
    }
}

// Repetitions as the record tells them: the game played so far, two
// positions per request, and the result of each request against it.
TEST_F(GetMove, GamesAgainstARandomOpponentRepeatAndDrawByTheRecord)
{
    std::mt19937 rng(8);
    int draws = 0;
    for (const Sample& start : randomsparse(9, 30, 3)) {
        std::vector<Position> record;  // roots and replies, oldest first
        Position p = start.position;
        int engine = start.colour;
        for (int move = 0; move < 30; move++) {
            Request r = request(p, engine, budgetfor(p, engine), move == 0 ? TOLM_NEWGAME : 0, &rng);
            checkrequest(Sample{p, engine}, r);
            int seen = 0;
            size_t first = record.size() > 98 ? record.size() - 98 : 0;
            for (size_t k = first; k < record.size(); k++)
                seen += sameposition(record[k], r.after);
            seen += sameposition(p, r.after);
            if (r.result == TOLM_UNKNOWN) {
                EXPECT_LT(seen, 2);
            }
            if (r.result == TOLM_DRAW) {
                EXPECT_GE(seen, 2);
                draws++;
            }
            if (seen >= 2) {
                EXPECT_NE(r.result, TOLM_UNKNOWN);
            }
            record.push_back(p);
            record.push_back(r.after);
            std::vector<Position> replies = reference::successors(r.after, engine ^ 3);
            if (replies.empty() || r.result != TOLM_UNKNOWN)
                break;
            p = replies[rng() % replies.size()];
        }
    }
    EXPECT_GT(draws, 0);
}

TEST_F(GameHistory, RequestsShiftTheRecordByTwo)
{
    std::mt19937 rng(10);
    Position a = startposition();
    Request first = request(a, BLACK, 0.002, TOLM_NEWGAME, &rng);
    for (int k = 0; k < 98; k++)
        ASSERT_TRUE(sameposition(history[k], EMPTYHISTORY)) << k;
    EXPECT_TRUE(sameposition(history[98], a));
    EXPECT_TRUE(sameposition(history[99], first.after));
    std::vector<Position> replies = reference::successors(first.after, WHITE);
    Position b = replies[0];
    Request second = request(b, BLACK, 0.002, 0, &rng);
    EXPECT_TRUE(sameposition(history[96], a));
    EXPECT_TRUE(sameposition(history[97], first.after));
    EXPECT_TRUE(sameposition(history[98], b));
    EXPECT_TRUE(sameposition(history[99], second.after));
    EXPECT_TRUE(sameposition(history[95], EMPTYHISTORY));
    EXPECT_TRUE(sameposition(history[100], b));
}

// Black's only move is the capture 9x18: the reply is known in advance and,
// being forced, comes with the value 0, so its repetitions decide. The
// budget leaves the forced move's rule, not the clock, to end the search.
TEST_F(GetMove, TheRepliesRepetitionsDecideBetweenDrawAndUnknown)
{
    Position root{sq({9, 1, 2}), 0, sq({14, 27, 31, 32}), 0};
    std::vector<Position> next = reference::successors(root, BLACK);
    ASSERT_EQ(next.size(), 1u);
    Position after = next[0];
    std::mt19937 rng(12);
    for (int times : {0, 1, 2, 3}) {
        request(startposition(), BLACK, 0.002, TOLM_NEWGAME, &rng);
        // After the shift by two these sit at entries 10, 20 and 40.
        int at[] = {12, 22, 42};
        for (int k = 0; k < times; k++)
            history[at[k]] = after;
        Request r = request(root, BLACK, 10, 0, &rng);
        ASSERT_TRUE(sameposition(r.after, after));
        EXPECT_EQ(r.result, times >= 2 ? TOLM_DRAW : TOLM_UNKNOWN) << times;
    }
    // A new game forgets them.
    for (int k : {12, 22, 42})
        history[k] = after;
    EXPECT_EQ(request(root, BLACK, 10, TOLM_NEWGAME, &rng).result, TOLM_UNKNOWN);
}

TEST(Classification, ThresholdsAndRepetitions)
{
    Position p = startposition();
    std::fill(history, history + HISTORYSIZE, EMPTYHISTORY);
    EXPECT_EQ(classifyresult(p, BLACK, 161), TOLM_WIN);
    EXPECT_EQ(classifyresult(p, BLACK, -161), TOLM_LOSS);
    EXPECT_EQ(classifyresult(p, BLACK, 160), TOLM_UNKNOWN);
    EXPECT_EQ(classifyresult(p, BLACK, -160), TOLM_UNKNOWN);
    history[99] = p;  // the position itself, never counted
    history[40] = p;
    EXPECT_EQ(classifyresult(p, BLACK, 0), TOLM_UNKNOWN);
    history[0] = p;
    EXPECT_EQ(classifyresult(p, BLACK, 160), TOLM_DRAW);
    EXPECT_EQ(classifyresult(p, BLACK, -160), TOLM_DRAW);
    EXPECT_EQ(classifyresult(p, BLACK, 161), TOLM_WIN);
    history[0] = EMPTYHISTORY;
    history[98] = p;
    EXPECT_EQ(classifyresult(p, BLACK, 0), TOLM_DRAW);
}

}  // namespace
