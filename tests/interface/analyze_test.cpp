// Analysis through the exported analyze: the static value, the stop rules
// of the three modes, the table kept between calls and emptied every
// 100000th call, and nothing of the host's or the game's touched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/piececounts.h"
#include "eval/evaluation.h"
#include "interface/analyze.h"
#include "interface/gamehistory.h"
#include "interface/initengine.h"
#include "interface/textbuffer.h"
#include "search/hashtable.h"
#include "search/statistics.h"
#include "support/positions.h"
#include "support/squarelist.h"

namespace {

TolmPosition engineposition(const Position& p)
{
    return TolmPosition{p.bm, p.bk, p.wm, p.wk};
}

std::string lastdepth()
{
    std::string text = analysistext;
    return text.substr(0, text.find('/'));
}

int staticvalueof(const Position& p, int colour)
{
    setpiececounts(p);
    int error = 0;
    return evaluation(p, colour, -2000, 2000, &error);
}

// The engine as a host's first call leaves it: started.
class Analyze : public ::testing::Test {
protected:
    void SetUp() override
    {
        char text[TEXTSIZE];
        initengine(text);
    }
};

TEST_F(Analyze, TheStaticValueAndTheDepthRule)
{
    Position start = startposition();
    TolmPosition p = engineposition(start);
    int staticvalue = 12345;
    analyze(&p, BLACK, 1, 1, 0, &staticvalue);
    EXPECT_EQ(staticvalue, staticvalueof(start, BLACK));
    // The depth rule applies from the second iteration on: depth 1 means
    // depths 1 and 3; an even limit ends on the odd depth past it.
    EXPECT_EQ(lastdepth(), "depth 3");
    analyze(&p, BLACK, 1, 6, 0, &staticvalue);
    EXPECT_EQ(lastdepth(), "depth 7");
    analyze(&p, BLACK, 1, 9, 0, &staticvalue);
    EXPECT_EQ(lastdepth(), "depth 9");
    // The position is read only.
    EXPECT_EQ(p.bm, start.bm);
    EXPECT_EQ(p.bk, start.bk);
    EXPECT_EQ(p.wm, start.wm);
    EXPECT_EQ(p.wk, start.wk);
}

TEST_F(Analyze, TheTimeRuleEndsModeZero)
{
    TolmPosition p = engineposition(startposition());
    int staticvalue;
    analyze(&p, BLACK, 0, 0, 0.05, &staticvalue);
    std::string text = analysistext;
    EXPECT_EQ(text.substr(0, 6), "depth ") << text;
    EXPECT_NE(text.find("value="), std::string::npos) << text;
    EXPECT_EQ(analysisplaynow, 0);
}

TEST_F(Analyze, OtherModesStopOnlyOnADecidedValueOrAtTheLastDepth)
{
    // Black takes white's last piece: decided, and stopped, at depth 3,
    // whatever the time.
    TolmPosition won = engineposition(Position{sq({9}), sq({1}), sq({14}), 0});
    int staticvalue;
    EXPECT_EQ(analyze(&won, BLACK, 2, 0, 1e-9, &staticvalue), 1999);
    EXPECT_EQ(lastdepth(), "depth 3");
    // A king against a king: nothing decides it, so every depth to 97 is
    // searched, a tiny budget notwithstanding.
    TolmPosition drawn = engineposition(Position{0, sq({1}), 0, sq({32})});
    EXPECT_EQ(analyze(&drawn, BLACK, 7, 0, 1e-9, &staticvalue), 0);
    EXPECT_EQ(lastdepth(), "depth 97");
}

TEST_F(Analyze, TheTableIsKeptBetweenCalls)
{
    TolmPosition p = engineposition(startposition());
    int staticvalue;
    analysiscalls = 1;  // far from a reset
    clearhashtable();
    analyze(&p, BLACK, 1, 9, 0, &staticvalue);
    uint64_t first = nodes;
    analyze(&p, BLACK, 1, 9, 0, &staticvalue);
    EXPECT_LT(nodes, first);
}

TEST_F(Analyze, EveryHundredThousandthCallStartsFromAnEmptyTable)
{
    TolmPosition p = engineposition(Position{0, sq({1}), 0, sq({32})});
    int staticvalue;
    // A marked slot no search writes: every real lock has its two lowest
    // bits clear.
    const HashEntry marker{0x3, 0x12345};
    const int slot = 777;
    auto call = [&](unsigned before) {
        analysiscalls = before;
        hashtable[slot] = marker;
        ::testing::internal::CaptureStdout();
        analyze(&p, BLACK, 1, 1, 0, &staticvalue);
        std::string out = ::testing::internal::GetCapturedStdout();
        bool kept = hashtable[slot].lock == marker.lock && hashtable[slot].info == marker.info;
        return std::make_pair(out, kept);
    };
    auto before = call(99998);  // the 99999th call
    EXPECT_EQ(before.first, "");
    EXPECT_TRUE(before.second);
    auto reset = call(99999);  // the 100000th
    EXPECT_EQ(reset.first, "\nresetting hashtable");
    EXPECT_FALSE(reset.second);
    EXPECT_EQ(analysiscalls, 100000u);
    auto after = call(100000);  // the 100001st
    EXPECT_EQ(after.first, "");
    EXPECT_TRUE(after.second);
    auto again = call(199999);
    EXPECT_EQ(again.first, "\nresetting hashtable");
}

TEST_F(Analyze, TheGameRecordAndTheHostAreLeftAlone)
{
    for (int k = 0; k < HISTORYSIZE; k++)
        history[k] = Position{static_cast<uint32_t>(k), 0, 0, 0};
    history[HISTORYROOT] = Position{0, sq({5}), 0, sq({30})};
    TolmPosition p = engineposition(startposition());
    int staticvalue;
    analyze(&p, BLACK, 1, 5, 0, &staticvalue);
    for (int k = 0; k <= HISTORYROOT; k++) {
        Position expected = k == HISTORYROOT ? Position{0, sq({5}), 0, sq({30})} : Position{uint32_t(k), 0, 0, 0};
        ASSERT_TRUE(sameposition(history[k], expected)) << k;
    }
}

}  // namespace
