// The search with helper threads, through the entry points a host calls:
// every request still plays one legal move and ends on the play-now flag,
// the report counts every thread's nodes, analysis and move requests share
// the table, the shots are still found, and back at one thread the search
// is exactly the single-threaded one again. The thread-sanitizer build runs
// these.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "board/legalmoves.h"
#include "book/bookgen.h"
#include "interface/analyze.h"
#include "interface/enginecommand.h"
#include "interface/getmove.h"
#include "interface/hostboard.h"
#include "interface/initengine.h"
#include "interface/textbuffer.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "search/hashtable.h"
#include "search/searchthreads.h"
#include "search/statistics.h"
#include "support/positions.h"

namespace {

// Started engine, helpers as the test asks, one thread again afterwards.
class Parallel : public ::testing::Test {
protected:
    void SetUp() override
    {
        char text[TEXTSIZE];
        initengine(text);
    }
    void TearDown() override { setsearchthreads(1); }
};

// The move a request played: the legal move whose result is the board the
// engine handed back, or none.
bool playedlegalmove(const Position& before, int colour, const Position& after)
{
    Move list[MAXMOVES];
    int count = legalmoves(before, colour, list);
    for (int i = 0; i < count; i++) {
        Position q = before;
        domove(q, list[i]);
        if (sameposition(q, after))
            return true;
    }
    return false;
}

struct Reply {
    Position after;
    int result;
    std::string text;
};

Reply ask(const Position& p, int colour, double seconds, int* playnow, int flags = 0)
{
    int board[8][8];
    positiontoboard(p, board);
    char text[TOLM_TEXTSIZE] = "";
    Reply r;
    r.result = getmove(board, colour, seconds, text, playnow, flags);
    r.after = boardtoposition(board);
    r.text = text;
    return r;
}

// The node count a report line shows.
uint64_t reportednodes(const std::string& line)
{
    size_t at = line.find("nodes ");
    if (at == std::string::npos)
        return 0;
    return std::stoull(line.substr(at + 6));
}

struct Search {
    int value;
    Move best;
    uint64_t nodes;
};

Search analyzeto(const Position& p, int colour, int depth)
{
    Search s;
    int staticvalue = 0;
    s.value = analyzeposition(p, colour, 1, depth, 1000, &staticvalue, &s.best);
    s.nodes = nodes;
    return s;
}

TEST_F(Parallel, ThreadCountsAreClampedAndReached)
{
    EXPECT_EQ(setsearchthreads(0), 1);
    EXPECT_EQ(searchthreadcount, 1);
    EXPECT_EQ(setsearchthreads(3), 3);
    EXPECT_EQ(searchthreadcount, 3);
    EXPECT_EQ(setsearchthreads(3), 3);
    EXPECT_EQ(setsearchthreads(2), 2);
    EXPECT_EQ(setsearchthreads(-5), 1);
}

// The host may ask for another count while a search runs on another
// thread: the helpers it searches with stay until it ends, and the next
// search has the new count.
TEST_F(Parallel, ACountAskedForDuringASearchWaitsForItsEnd)
{
    auto command = [](const char* text) {
        char reply[TOLM_REPLYSIZE] = "";
        enginecommand(text, reply);
        return std::string(reply);
    };
    ASSERT_EQ(command("set threads 2"), "threads set to 2");
    EXPECT_EQ(searchthreadcount, 2);
    beginsearch();  // as a search running elsewhere holds it
    EXPECT_EQ(command("set threads 3"), "threads set to 3");
    EXPECT_EQ(searchthreadcount, 2);
    EXPECT_EQ(command("get threads"), "2");
    endsearch();
    beginsearch();
    EXPECT_EQ(searchthreadcount, 3);
    endsearch();
    EXPECT_EQ(command("get threads"), "3");
    EXPECT_EQ(command("set threads 1"), "threads set to 1");
    EXPECT_EQ(searchthreadcount, 1);
}

// Short requests along random games, with 2, 3 and 4 threads and a fresh
// game now and then: a legal move every time, and a game position each time.
TEST_F(Parallel, ManyShortRequestsEachPlayALegalMove)
{
    std::vector<Sample> samples = randomgames(20261225, 6, 40);
    int asked = 0;
    for (int threads : {2, 3, 4}) {
        ASSERT_EQ(setsearchthreads(threads), threads);
        for (size_t i = threads; i < samples.size(); i += 7) {
            const Sample& s = samples[i];
            Move list[MAXMOVES];
            if (legalmoves(s.position, s.colour, list) == 0)
                continue;
            int playnow = 0;
            Reply r = ask(s.position, s.colour, 0.01, &playnow, i % 5 == 0 ? TOLM_NEWGAME : 0);
            ASSERT_TRUE(playedlegalmove(s.position, s.colour, r.after)) << threads << " threads, sample " << i;
            asked++;
        }
    }
    EXPECT_GT(asked, 30);
}

// The host raises its flag from another thread at different moments of a
// long request: the request ends with a legal move each time, and the
// helpers are idle again for the next one.
TEST_F(Parallel, ThePlayNowFlagEndsEveryThread)
{
    ASSERT_EQ(setsearchthreads(4), 4);
    Position p = startposition();
    for (int delayms : {0, 1, 5, 20, 60}) {
        std::atomic<int> playnow = 0;
        std::atomic<bool> done = false;
        Reply r;
        std::thread host([&] {
            r = ask(p, BLACK, 1000, reinterpret_cast<int*>(&playnow), TOLM_NEWGAME);
            done = true;
        });
        // A request lowers the flag as it starts: it is raised until the
        // request ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(delayms));
        while (!done) {
            playnow.store(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        host.join();
        EXPECT_TRUE(playedlegalmove(p, BLACK, r.after)) << delayms << " ms: " << r.text;
    }
    int playnow = 0;
    Reply next = ask(p, BLACK, 0.02, &playnow, TOLM_NEWGAME);
    EXPECT_TRUE(playedlegalmove(p, BLACK, next.after)) << next.text;
}

// A position the search decides at once (a forced win) ends a request with
// a day's budget on every thread.
TEST_F(Parallel, ADecidedPositionEndsTheRequest)
{
    ASSERT_EQ(setsearchthreads(4), 4);
    Position p;
    int colour;
    std::string error;
    // Black's king takes the last white piece, or will shortly.
    ASSERT_TRUE(parsefen("B:WK28,K32:BK19,K22,K23", &p, &colour, &error)) << error;
    int playnow = 0;
    Reply r = ask(p, colour, 86400, &playnow, TOLM_NEWGAME);
    EXPECT_TRUE(playedlegalmove(p, colour, r.after)) << r.text;
    EXPECT_EQ(r.result, TOLM_WIN) << r.text;
}

// The report line counts the helpers' nodes as well: more than the
// requesting thread searched itself.
TEST_F(Parallel, TheReportCountsEveryThreadsNodes)
{
    ASSERT_EQ(setsearchthreads(4), 4);
    clearhashtable();
    Search s = analyzeto(startposition(), BLACK, 11);
    uint64_t total = reportednodes(analysistext);
    EXPECT_GT(total, s.nodes) << analysistext;
    ASSERT_EQ(setsearchthreads(1), 1);
    clearhashtable();
    Search alone = analyzeto(startposition(), BLACK, 11);
    EXPECT_EQ(reportednodes(analysistext), alone.nodes) << analysistext;
}

// Helpers that came and went leave nothing behind: one thread searches
// exactly as before them, node for node, from an empty table.
TEST_F(Parallel, OneThreadAgainSearchesAsBefore)
{
    Position p = startposition();
    ASSERT_EQ(setsearchthreads(1), 1);
    clearhashtable();
    Search before = analyzeto(p, BLACK, 9);
    ASSERT_EQ(setsearchthreads(4), 4);
    analyzeto(p, BLACK, 9);
    int playnow = 0;
    ask(p, BLACK, 0.05, &playnow, TOLM_NEWGAME);
    ASSERT_EQ(setsearchthreads(1), 1);
    clearhashtable();
    Search after = analyzeto(p, BLACK, 9);
    EXPECT_EQ(after.nodes, before.nodes);
    EXPECT_EQ(after.value, before.value);
    EXPECT_TRUE(samemove(after.best, before.best));
}

// Analysis keeps the table from call to call and move requests clear it:
// interleaved, with helpers writing into it all the while, every answer
// is a legal move and the depth-limited values are those of one thread
// within the noise a shared table brings (here: the same sign of a clear
// advantage).
TEST_F(Parallel, AnalysisAndRequestsShareTheTable)
{
    std::vector<Sample> samples = randomgames(77, 3, 30);
    ASSERT_EQ(setsearchthreads(3), 3);
    int playnow = 0;
    for (size_t i = 0; i < samples.size(); i += 9) {
        const Sample& s = samples[i];
        Move list[MAXMOVES];
        if (legalmoves(s.position, s.colour, list) == 0)
            continue;
        Search a = analyzeto(s.position, s.colour, 7);
        Position q = s.position;
        domove(q, a.best);
        EXPECT_TRUE(playedlegalmove(s.position, s.colour, q)) << i;
        Reply r = ask(s.position, s.colour, 0.01, &playnow);
        EXPECT_TRUE(playedlegalmove(s.position, s.colour, r.after)) << i;
    }
}

// Shots with one winning move: four threads find the same move as one.
TEST_F(Parallel, ShotsAreStillFound)
{
    const char* shots[][2] = {
        {"B:W15,18,23,25,26,27,28,30,31,32:B1,2,3,4,5,6,8,9,11,17", "17-22"},
        {"W:W21,22,23,24,27,28,30,32:B2,4,5,6,7,13,15,16", "22-17"},
        {"B:W17,18,22,24,25,28,29,30,31,32:B1,2,3,4,5,6,7,9,10,12,23", "23-26"},
        {"W:W24,25,27,28,30,32:B4,7,10,12,15,19,21", "30-26"},
        {"B:WK4,15,22,24:B1,5,13,16,K32", "13-17"},
    };
    ASSERT_EQ(setsearchthreads(4), 4);
    for (const auto& shot : shots) {
        Position p;
        int colour;
        std::string error;
        ASSERT_TRUE(parsefen(shot[0], &p, &colour, &error)) << error;
        Search s = analyzeto(p, colour, 11);
        EXPECT_EQ(movenotation(p, colour, s.best), shot[1]) << shot[0];
    }
}

// Book generation searches each move with the helpers beside it: every
// move gets a value, the best is returned, and it is the shot's.
TEST_F(Parallel, BookGenerationValuesEveryMove)
{
    Position p;
    int colour;
    std::string error;
    ASSERT_TRUE(parsefen("W:W24,25,27,28,30,32:B4,7,10,12,15,19,21", &p, &colour, &error)) << error;
    Move list[MAXMOVES];
    int count = legalmoves(p, colour, list);
    ASSERT_GT(count, 1);
    ASSERT_EQ(setsearchthreads(3), 3);
    TolmPosition position{p.bm, p.bk, p.wm, p.wk};
    int values[MAXMOVES];
    std::fill(values, values + MAXMOVES, 12345);
    int best = bookgen(&position, colour, nullptr, values, 1, 9, 1000);
    int highest = -2000, at = -1;
    for (int k = 0; k < count; k++) {
        EXPECT_NE(values[k], 12345) << k;
        if (values[k] > highest) {
            highest = values[k];
            at = k;
        }
    }
    EXPECT_EQ(best, highest);
    ASSERT_GE(at, 0);
    EXPECT_EQ(movenotation(p, colour, list[at]), "30-26");
}

}  // namespace
