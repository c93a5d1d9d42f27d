// The engine's integer pass against the trainer's: the float model within
// the rounding of its weights, the trainer's integer reference exactly, on
// the positions of the fixture the trainer wrote (training/train.py
// --fixture tests/net/fixture); and the board turned round.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/inference.h"
#include "net/network.h"

namespace
{

const std::string FIXTURE = std::string(TOLM_SOURCE_DIR) + "/tests/net/fixture/";

struct Row {
    Position p;
    int colour;
    double floatscore;
    int integerscore;
};

std::vector<Row> fixturerows()
{
    std::vector<Row> rows;
    std::ifstream in(FIXTURE + "expected.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Row r;
        int side;
        words >> std::hex >> r.p.bm >> r.p.bk >> r.p.wm >> r.p.wk >> std::dec >> side >> r.floatscore >>
            r.integerscore;
        r.colour = side == 0 ? BLACK : WHITE;
        rows.push_back(r);
    }
    return rows;
}

uint32_t reversedslow(uint32_t x)
{
    uint32_t r = 0;
    for (int b = 0; b < 32; b++)
        if (x & (1u << b))
            r |= 1u << (31 - b);
    return r;
}

struct Loaded {
    Network net;
    int ok;
    char reason[256];
    Loaded() { ok = readnetworkfile((FIXTURE + "small.net").c_str(), &net, reason, sizeof reason); }
};

} // namespace

TEST(NetInference, MatchesTheTrainersModelOnTheFixture)
{
    static Loaded fixture;
    ASSERT_TRUE(fixture.ok) << fixture.reason;
    std::vector<Row> rows = fixturerows();
    ASSERT_EQ(rows.size(), 1000u);
    // Every weight is rounded to 1/127 or 1/64 of its unit: with outputs
    // of a few hundred units the float model stays within a few units.
    constexpr double TOLERANCE = 8;
    double largest = 0;
    for (const Row& r : rows) {
        int v = netevaluate(fixture.net, r.p, r.colour);
        EXPECT_EQ(v, r.integerscore) << std::hex << r.p.bm << " " << r.p.bk << " " << r.p.wm << " " << r.p.wk;
        largest = std::max(largest, std::fabs(v - r.floatscore));
    }
    EXPECT_LE(largest, TOLERANCE);
    std::printf("largest gap to the float model: %.2f units\n", largest);
}

TEST(NetInference, TheBoardTurnedRoundWithColoursSwappedScoresTheSame)
{
    static Loaded fixture;
    ASSERT_TRUE(fixture.ok) << fixture.reason;
    for (const Row& r : fixturerows()) {
        Position q{reversedslow(r.p.wm), reversedslow(r.p.wk), reversedslow(r.p.bm), reversedslow(r.p.bk)};
        EXPECT_EQ(netevaluate(fixture.net, r.p, r.colour), netevaluate(fixture.net, q, r.colour ^ 3));
    }
}

TEST(NetInference, PlanesAreTheMoversViewWithTheBoardTurnedForWhite)
{
    Position p{0x00000001u, 0x00000100u, 0x80000000u, 0x00010000u};
    uint32_t planes[4];
    netplanes(p, BLACK, planes);
    EXPECT_EQ(planes[0], 0x00000001u);
    EXPECT_EQ(planes[1], 0x00000100u);
    EXPECT_EQ(planes[2], 0x80000000u);
    EXPECT_EQ(planes[3], 0x00010000u);
    netplanes(p, WHITE, planes);
    EXPECT_EQ(planes[0], 0x00000001u); // white's man on bit 31, turned round
    EXPECT_EQ(planes[1], 0x00008000u);
    EXPECT_EQ(planes[2], 0x80000000u);
    EXPECT_EQ(planes[3], 0x00800000u);
}
