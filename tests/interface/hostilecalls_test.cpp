// The exports called as a careless or hostile host would: null pointers,
// colours the engine does not know, budgets that are no time, a command
// buffer without its NUL. Each call ends, leaves the board alone where it
// refuses, and says why.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "boardcells.h"
#include "book/bookgen.h"
#include "interface/analyze.h"
#include "interface/enginecommand.h"
#include "interface/getmove.h"
#include "interface/hostboard.h"
#include "interface/initengine.h"
#include "interface/requestcheck.h"
#include "interface/textbuffer.h"
#include "support/positions.h"

namespace {

class HostileCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        char text[TEXTSIZE];
        initengine(text);
        start = startposition();
        writeboard(start, board);
    }
    Position start;
    int board[8][8] = {};
};

bool sameboard(const int a[8][8], const int b[8][8])
{
    return std::memcmp(a, b, sizeof(int) * 64) == 0;
}

}  // namespace

TEST_F(HostileCalls, GetmoveRefusesWhatItCannotServeAndLeavesTheBoard)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int colour;
        double maxtime;
        const char* text;
    } cases[] = {
        {"colour 0", 0, 0.05, "refused: the colour must be 1 (white) or 2 (black)"},
        {"colour 3", 3, 0.05, "refused: the colour must be 1 (white) or 2 (black)"},
        {"colour -1", -1, 0.05, "refused: the colour must be 1 (white) or 2 (black)"},
        {"a NaN budget", TOLM_BLACK, nan, "refused: the time budget is not a number"},
        {"a NaN budget and a bad colour", 7, -nan, "refused: the colour must be 1 (white) or 2 (black)"},
    };
    for (const Case& c : cases) {
        int before[8][8];
        std::memcpy(before, board, sizeof before);
        char text[TOLM_TEXTSIZE] = "";
        int playnow = 0;
        EXPECT_EQ(getmove(board, c.colour, c.maxtime, text, &playnow, TOLM_NEWGAME), TOLM_UNKNOWN) << c.name;
        EXPECT_TRUE(sameboard(board, before)) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
    }
    // A null board is refused without a word; null text buffers and flags
    // mean the engine's own.
    EXPECT_EQ(getmove(nullptr, TOLM_BLACK, 0.05, nullptr, nullptr, 0), TOLM_UNKNOWN);
    int before[8][8];
    std::memcpy(before, board, sizeof before);
    getmove(board, TOLM_BLACK, 0.05, nullptr, nullptr, TOLM_NEWGAME);
    EXPECT_FALSE(sameboard(board, before));
}

TEST_F(HostileCalls, AnEndlessBudgetIsCutAndPlayNowStillEndsIt)
{
    EXPECT_EQ(boundedbudget(std::numeric_limits<double>::infinity()), TOLM_MAXBUDGET);
    EXPECT_EQ(boundedbudget(1e300), TOLM_MAXBUDGET);
    EXPECT_EQ(boundedbudget(2.5), 2.5);
    EXPECT_EQ(boundedbudget(-1), -1);
    for (double budget : {std::numeric_limits<double>::infinity(), 1e300}) {
        writeboard(start, board);
        char text[TOLM_TEXTSIZE] = "";
        std::atomic<int> playnow{0};
        std::atomic<bool> done{false};
        // The request lowers the flag as it starts, which on a busy machine
        // may come after the host's 200 ms: raised until the request ends.
        std::thread host([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            while (!done) {
                playnow = 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        getmove(board, TOLM_BLACK, budget, text, reinterpret_cast<int*>(&playnow), TOLM_NEWGAME);
        done = true;
        host.join();
        Position after = boardtoposition(board);
        EXPECT_FALSE(sameposition(after, start)) << budget;
    }
}

TEST_F(HostileCalls, AnalyzeAndBookgenRefuseTheSame)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TolmPosition p{start.bm, start.bk, start.wm, start.wk};
    int value = 99;
    EXPECT_EQ(analyze(nullptr, TOLM_BLACK, 1, 3, 1.0, &value), 0);
    EXPECT_EQ(analyze(&p, 0, 1, 3, 1.0, &value), 0);
    EXPECT_STREQ(analysistext, "refused: the colour must be 1 (white) or 2 (black)");
    EXPECT_EQ(analyze(&p, TOLM_BLACK, 0, 0, nan, &value), 0);
    EXPECT_STREQ(analysistext, "refused: the time budget is not a number");
    // A null static value is the engine's own to write.
    analyze(&p, TOLM_BLACK, 1, 3, 1.0, nullptr);
    EXPECT_NE(std::string(analysistext).rfind("refused", 0), 0u) << analysistext;
    TolmPosition unchanged = p;
    int values[64];
    testing::internal::CaptureStdout();
    EXPECT_EQ(bookgen(nullptr, TOLM_BLACK, nullptr, values, 1, 3, 1.0), 0);
    EXPECT_EQ(bookgen(&p, TOLM_BLACK, nullptr, nullptr, 1, 3, 1.0), 0);
    EXPECT_EQ(bookgen(&p, 3, nullptr, values, 1, 3, 1.0), 0);
    EXPECT_EQ(bookgen(&p, TOLM_WHITE, nullptr, values, 0, 3, nan), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("refused: the colour"), std::string::npos) << out;
    EXPECT_NE(out.find("refused: the time budget"), std::string::npos) << out;
    EXPECT_EQ(std::memcmp(&p, &unchanged, sizeof p), 0);
}

// The command buffer is 256 bytes: the engine reads no further, NUL or not.
TEST_F(HostileCalls, EnginecommandReadsAtMostTheCommandBuffer)
{
    char* command = static_cast<char*>(std::malloc(TOLM_COMMANDSIZE));
    char reply[TOLM_REPLYSIZE];
    std::memset(command, 'x', TOLM_COMMANDSIZE);
    EXPECT_EQ(enginecommand(command, reply), 0);
    std::memset(command, ' ', TOLM_COMMANDSIZE);
    std::memcpy(command, "name", 4);
    EXPECT_EQ(enginecommand(command, reply), 1);
    char name[TOLM_REPLYSIZE];
    enginecommand("name", name);
    EXPECT_STREQ(reply, name);
    std::free(command);
}

// Positions no table of the engine is made for: refused before any search,
// the board left as it was. Twelve kings and a man make thirteen pieces of
// a side, so the kings a crowning would make inside the search never come.
TEST_F(HostileCalls, PositionsBeyondTheTablesAreRefused)
{
    auto squares = [](std::initializer_list<int> list) {
        uint32_t bits = 0;
        for (int s : list)
            bits |= reference::bitof(s);
        return bits;
    };
    struct Case {
        const char* name;
        Position p;
        int colour;
        const char* text;
    } cases[] = {
        {"16 white kings",
         {0, squares({32}), 0, squares({1, 2, 3, 4, 5, 6, 7, 8, 17, 18, 19, 20, 21, 22, 23, 24})},
         TOLM_BLACK,
         "refused: more than 12 pieces of one side"},
        {"12 white kings and a man about to crown",
         {0, squares({32}), squares({6}), squares({9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})},
         TOLM_WHITE,
         "refused: more than 12 pieces of one side"},
        {"13 black men",
         {squares({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), 0, 0, squares({32})},
         TOLM_WHITE,
         "refused: more than 12 pieces of one side"},
    };
    for (const Case& c : cases) {
        int cells[8][8];
        for (int i = 0; i < 8; i++)
            for (int j = 0; j < 8; j++)
                cells[i][j] = -1;
        writeboard(c.p, cells);
        int before[8][8];
        std::memcpy(before, cells, sizeof before);
        char text[TOLM_TEXTSIZE] = "";
        int playnow = 0;
        EXPECT_EQ(getmove(cells, c.colour, 0.05, text, &playnow, TOLM_NEWGAME), TOLM_UNKNOWN) << c.name;
        EXPECT_TRUE(sameboard(cells, before)) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
        TolmPosition t{c.p.bm, c.p.bk, c.p.wm, c.p.wk};
        int value = 7;
        EXPECT_EQ(analyze(&t, c.colour, 1, 5, 1.0, &value), 0) << c.name;
        EXPECT_STREQ(analysistext, c.text) << c.name;
    }
    // Bitboards that put two pieces on one square.
    TolmPosition overlapping{0x0000ffff, 0x0000ff00, 0x00ffff00, 0xff000000};
    int value = 7;
    EXPECT_EQ(analyze(&overlapping, TOLM_BLACK, 1, 5, 1.0, &value), 0);
    EXPECT_STREQ(analysistext, "refused: two pieces on one square");
    int values[64];
    testing::internal::CaptureStdout();
    EXPECT_EQ(bookgen(&overlapping, TOLM_BLACK, nullptr, values, 1, 3, 1.0), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("refused: two pieces on one square"), std::string::npos) << out;
    // Twelve a side is still played.
    Position full = start;
    int cells[8][8] = {};
    writeboard(full, cells);
    char text[TOLM_TEXTSIZE] = "";
    getmove(cells, TOLM_BLACK, 0.02, text, nullptr, TOLM_NEWGAME);
    EXPECT_FALSE(sameposition(boardtoposition(cells), full));
}
