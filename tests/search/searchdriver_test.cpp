// The search driver: the time budgets, the forced-move test, the play-now
// flag before and during the deepening, the stop rules of a request, and
// the report line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/legalmoves.h"
#include "board/movetext.h"
#include "platform/clock.h"
#include "search/forcedmove.h"
#include "search/reportline.h"
#include "search/searchdriver.h"
#include "searchstate.h"
#include "support/positions.h"
#include "support/reference.h"
#include "support/squarelist.h"

namespace {

bool islegal(const Position& before, int colour, const Position& after)
{
    for (const Position& q : reference::successors(before, colour))
        if (sameposition(q, after))
            return true;
    return false;
}

TEST(TimeControl, BudgetsFromTheRequestFlags)
{
    struct Case {
        int flags;
        double budget, limit;
    };
    const Case cases[] = {{0, 10, 40}, {1, 10, 40}, {2, 10, 10}, {4, 2.5, 6}, {6, 2.5, 6}, {7, 2.5, 6}};
    for (const Case& c : cases) {
        settimecontrol(10, c.flags);
        EXPECT_DOUBLE_EQ(timebudget, c.budget) << c.flags;
        EXPECT_DOUBLE_EQ(timelimit, c.limit) << c.flags;
    }
}

// The forced-move rule computed square by square: one capture, or two that
// meet again after three single captures in turn.
bool referenceforced(const Position& p, int colour)
{
    if (!reference::mustcapture(p, colour))
        return false;
    std::vector<Position> captures = reference::successors(p, colour);
    if (captures.size() == 1)
        return true;
    if (captures.size() != 2)
        return false;
    Position ends[2];
    for (int k = 0; k < 2; k++) {
        Position q = captures[k];
        int side = colour ^ 3;
        for (int i = 0; i < 3; i++) {
            std::vector<Position> next = reference::successors(q, side);
            if (!reference::mustcapture(q, side) || next.size() != 1)
                return false;
            q = next[0];
            side ^= 3;
        }
        ends[k] = q;
    }
    return sameposition(ends[0], ends[1]);
}

TEST(ForcedMove, AgreesWithTheRuleOnManyPositions)
{
    std::vector<Sample> samples = randomgames(3, 300, 80);
    for (const Sample& s : randomsparse(4, 3000, 6))
        samples.push_back(s);
    int single = 0, twofold = 0, choice = 0;
    for (const Sample& s : samples) {
        bool expected = referenceforced(s.position, s.colour);
        ASSERT_EQ(forcedmove(s.position, s.colour), expected ? 1 : 0);
        size_t captures =
            reference::mustcapture(s.position, s.colour) ? reference::successors(s.position, s.colour).size() : 0;
        if (expected && captures == 1)
            single++;
        if (expected && captures == 2)
            twofold++;
        if (!expected && captures == 2)
            choice++;
    }
    EXPECT_GT(single, 0);
    EXPECT_GT(twofold, 0);
    EXPECT_GT(choice, 0);
}

TEST(ForcedMove, ASingleQuietMoveIsNotForced)
{
    Position single{sq({4}), 0, sq({12, 30}), 0};
    ASSERT_EQ(reference::successors(single, BLACK).size(), 1u);
    EXPECT_EQ(forcedmove(single, BLACK), 0);
}

TEST(ReportLine, ShowsEveryFieldAndNoSpeedWithoutTime)
{
    freshsearch(startposition());
    nodes = 123456;
    maxply = 17;
    leafplysum = 300;
    leafcount = 30;
    dbhits = 0;
    dbunknown = 0;
    writereport(4 * 9, 0, "value=12", "pv 11-15 ");
    EXPECT_STREQ(testtext,
                 "depth 9/17/10.0  time 0.00s  value=12  nodes 123456  0kN/s  db 0%  eval classic  pv 11-15 ");
    dbhits = 3;
    dbunknown = 1;
    writereport(4 * 3, 2.0, "value>-5", "pv ");
    EXPECT_STREQ(testtext, "depth 3/17/10.0  time 2.00s  value>-5  nodes 123456  61kN/s  db 60%  eval classic  pv ");
    // Counts past 32 bits are shown as they are.
    nodes = 5000000000ull;
    writereport(4, 1.0, "value=0", "pv ");
    EXPECT_NE(std::string(testtext).find("nodes 5000000000  5000000kN/s"), std::string::npos) << testtext;
    // A text longer than the buffer is cut, never written past it.
    std::string huge(3 * TEXTSIZE, 'x');
    char guard[TEXTSIZE + 16];
    std::memset(guard, '#', sizeof guard);
    reporttext = guard;
    writereport(4, 1.0, "value=0", huge.c_str());
    EXPECT_EQ(std::strlen(guard), size_t(TEXTSIZE - 1));
    EXPECT_EQ(guard[TEXTSIZE], '#');
}

// The set-up a request makes before it deepens.
void preparerequest(const Position& root, int* flag, double budget)
{
    freshsearch(root);
    analysismode = 0;
    playnowflag = flag;
    timebudget = budget;
    timelimit = 4 * budget;
    starttime = clockms();
}

TEST(Deepening, AFlagRaisedBeforeAnyIterationPlaysTheFirstRootMove)
{
    for (const Sample& s : randomgames(17, 3, 40)) {
        Move moves[MAXMOVES];
        int count = legalmoves(s.position, s.colour, moves);
        if (count == 0)
            continue;
        int flag = 1;
        preparerequest(s.position, &flag, 100);
        Move play{0, 0, 0, 0};
        int value = deepen(s.position, s.colour, 0, &play);
        EXPECT_EQ(value, 0);
        // The first move generated leads the root list.
        EXPECT_TRUE(samemove(play, moves[0]));
        char text[MOVETEXTSIZE];
        movetotext(moves[0], s.position, s.colour, text);
        EXPECT_EQ(std::string(testtext), std::string("interrupt: best ") + text + " value 0");
    }
}

TEST(Deepening, AForcedCaptureStopsAfterDepthThreeWithValueZero)
{
    // Black's 9x18 is the only move; the budget would allow far more.
    Position p{sq({9, 1, 2}), 0, sq({14, 27, 31, 32}), 0};
    ASSERT_EQ(forcedmove(p, BLACK), 1);
    int flag = 0;
    preparerequest(p, &flag, 1000);
    Move play;
    EXPECT_EQ(deepen(p, BLACK, 1, &play), 0);
    EXPECT_EQ(std::string(testtext).substr(0, 8), "depth 3/") << testtext;
    Position after = p;
    domove(after, play);
    EXPECT_TRUE(islegal(p, BLACK, after));
}

TEST(Deepening, ADecidedValueStopsFromDepthThree)
{
    // Black takes white's last piece: 1999 at once.
    Position p{sq({9}), sq({1}), sq({14}), 0};
    int flag = 0;
    preparerequest(p, &flag, 1000);
    Move play;
    EXPECT_EQ(deepen(p, BLACK, 0, &play), 1999);
    EXPECT_EQ(std::string(testtext).substr(0, 8), "depth 3/") << testtext;
}

// A request depth ends the deepening there, whatever the budget: the
// odd depth that reaches it, as for an analysis stopped on depth.
TEST(Deepening, ARequestDepthStopsItWhateverTheBudget)
{
    Position p = startposition();
    for (int depth : {5, 6}) {
        int flag = 0;
        preparerequest(p, &flag, 1000);
        requestdepth = depth;
        Move play;
        deepen(p, BLACK, 0, &play);
        requestdepth = 0;
        EXPECT_EQ(std::string(testtext).substr(0, 8), depth == 5 ? "depth 5/" : "depth 7/") << testtext;
        Position after = p;
        domove(after, play);
        EXPECT_TRUE(islegal(p, BLACK, after));
    }
}

TEST(Deepening, NoMoveLosesAndPlaysNothing)
{
    Position blocked{sq({4}), 0, sq({8, 11}), 0};
    int flag = 0;
    preparerequest(blocked, &flag, 1000);
    Move play{1, 1, 1, 1};
    EXPECT_EQ(deepen(blocked, BLACK, 0, &play), -2000);
    EXPECT_TRUE(samemove(play, Move{0, 0, 0, 0}));
}

TEST(Deepening, TheSoftBudgetEndsTheDeepening)
{
    // Half a second of budget: the deepening stops after the first
    // iteration that ends past a quarter of a second, long before the hard
    // limit of two seconds.
    Position p = startposition();
    int flag = 0;
    preparerequest(p, &flag, 0.5);
    double start = clockms();
    Move play;
    deepen(p, BLACK, 0, &play);
    double seconds = (clockms() - start) / 1000;
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 30.0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(std::string(testtext).substr(0, 6), "depth ") << testtext;
    EXPECT_NE(std::string(testtext).find("value="), std::string::npos) << testtext;
    Position after = p;
    domove(after, play);
    EXPECT_TRUE(islegal(p, BLACK, after));
}

TEST(SearchMove, AFlagRaisedByAnotherThreadEndsTheSearchWithTheLastCompleteMove)
{
    // A budget of a thousand seconds: only the flag can end this promptly.
    Position p = startposition();
    int flag = 0;
    char text[TEXTSIZE] = "";
    // The request lowers the flag as it starts, which on a busy machine may
    // come after the host's 300 ms: raised until the request ends.
    std::atomic<bool> done{false};
    std::thread host([&flag, &done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        while (!done) {
            std::atomic_ref<int>(flag).store(1, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    double start = clockms();
    Position position = p;
    int value = searchmove(&position, BLACK, 1000, text, &flag, TOLM_NEWGAME);
    double seconds = (clockms() - start) / 1000;
    done = true;
    host.join();
    EXPECT_LT(seconds, 60.0);
    EXPECT_TRUE(islegal(p, BLACK, position));
    // The interrupt text names the move played and its value.
    char named[MOVETEXTSIZE] = "";
    int namedvalue = 0, length = 0;
    ASSERT_EQ(std::sscanf(text, "interrupt: best %5c value %d%n", named, &namedvalue, &length), 2) << text;
    ASSERT_EQ(text[length], '\0') << text;
    Move moves[MAXMOVES];
    int count = legalmoves(p, BLACK, moves);
    std::string played;
    for (int i = 0; i < count; i++) {
        Position q = p;
        domove(q, moves[i]);
        if (sameposition(q, position)) {
            char t[MOVETEXTSIZE];
            movetotext(moves[i], p, BLACK, t);
            played = t;
        }
    }
    EXPECT_EQ(std::string(named), played);
    EXPECT_EQ(namedvalue, value);
    // The record holds the root and the reply.
    EXPECT_TRUE(sameposition(history[98], p));
    EXPECT_TRUE(sameposition(history[99], position));
}

TEST(SearchMove, AFlagRaisedAllTheTimeStillPlaysALegalMove)
{
    // The host keeps raising the flag from the moment the request starts:
    // whether or not an iteration completes first, a real move is played.
    for (const Sample& s : randomgames(23, 2, 30)) {
        if (reference::successors(s.position, s.colour).empty())
            continue;
        int flag = 0;
        std::atomic<bool> done{false};
        std::thread host([&] {
            while (!done.load())
                std::atomic_ref<int>(flag).store(1, std::memory_order_relaxed);
        });
        char text[TEXTSIZE] = "";
        Position position = s.position;
        searchmove(&position, s.colour, 1000, text, &flag, TOLM_NEWGAME);
        done = true;
        host.join();
        EXPECT_TRUE(islegal(s.position, s.colour, position));
    }
}

}  // namespace
