// The engine's integer pass against the trainer's: the float model within
// the rounding of its weights, the trainer's integer reference exactly, on
// the positions of the fixtures the trainer wrote (training/train.py
// --fixture tests/net/fixture, a network of one bucket; with --buckets 4
// --fixture tests/net/fixture-buckets, of four, trained one short epoch;
// and with --width 256 --buckets 2 --fixture tests/net/fixture-wide, 256
// wide, trained one epoch on 200,000 self-play positions; and with --width
// 256 --buckets 2 --perspectives 2 --second 16 --activation squared
// --fixture tests/net/fixture-v3, a version 3 file, trained one epoch on
// 178,000 self-play positions); the board turned
// round; the stack each piece count takes; and wider first layers whose new
// neurons are silent scoring as the narrow one.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/inference.h"
#include "net/network.h"
#include "netbytes.h"
#include "support/files.h"
#include "support/positions.h"

namespace {

struct Row {
    Position p;
    int colour;
    double floatscore;
    int integerscore;
    int bucket;  // the trainer's bucket, -1 where the fixture has none
};

std::vector<Row> fixturerows(const std::string& folder)
{
    std::vector<Row> rows;
    std::ifstream in(folder + "expected.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Row r;
        int side;
        words >> std::hex >> r.p.bm >> r.p.bk >> r.p.wm >> r.p.wk >> std::dec >> side >> r.floatscore >> r.integerscore;
        if (!(words >> r.bucket))
            r.bucket = -1;
        r.colour = side == 0 ? BLACK : WHITE;
        rows.push_back(r);
    }
    return rows;
}

struct Fixture {
    const std::string& folder;
    int buckets;
    int width;
    // Every weight is rounded to 1/127 or 1/64 of its unit: with outputs
    // of a few hundred units the float model stays within a few units
    // (4.0 measured on the untrained network of one bucket, 16.3 on the
    // trained one of four; one bucket trained the same way gives 22.3;
    // 23.2 on the 256-wide one of two buckets; 47.7 on the version 3 one,
    // whose squared activations lose their smallest values to the grid).
    double tolerance;
};
const Fixture FIXTURES[] = {
    {FIXTURE1, 1, 128, 8}, {FIXTURE4, 4, 128, 24}, {FIXTUREWIDE, 2, 256, 32}, {FIXTURE3, 2, 256, 50}};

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
    explicit Loaded(const std::string& path) { ok = readnetworkfile(path.c_str(), &net, reason, sizeof reason); }
};

// A network from a file's bytes; the test fails where they are refused.
std::unique_ptr<Network> parsed(const std::string& bytes)
{
    auto net = std::make_unique<Network>();
    char reason[256] = "";
    EXPECT_TRUE(parsenetwork(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), net.get(), reason,
                             sizeof reason))
        << reason;
    return net;
}

int pieces(const Position& p)
{
    return std::popcount(p.bm) + std::popcount(p.bk) + std::popcount(p.wm) + std::popcount(p.wk);
}

}  // namespace

TEST(NetInference, MatchesTheTrainersModelOnTheFixtures)
{
    for (const Fixture& f : FIXTURES) {
        SCOPED_TRACE(f.folder);
        auto fixture = std::make_unique<Loaded>(f.folder + "small.net");
        ASSERT_TRUE(fixture->ok) << fixture->reason;
        ASSERT_EQ(fixture->net.buckets, f.buckets);
        ASSERT_EQ(fixture->net.h1, f.width);
        std::vector<Row> rows = fixturerows(f.folder);
        ASSERT_EQ(rows.size(), 1000u);
        double largest = 0;
        std::vector<int> used(f.buckets);
        for (const Row& r : rows) {
            int v = netevaluate(fixture->net, r.p, r.colour);
            EXPECT_EQ(v, r.integerscore) << std::hex << r.p.bm << " " << r.p.bk << " " << r.p.wm << " " << r.p.wk;
            largest = std::max(largest, std::fabs(v - r.floatscore));
            if (r.bucket >= 0) {
                EXPECT_EQ(netbucket(pieces(r.p), f.buckets), r.bucket) << pieces(r.p) << " pieces";
                used[r.bucket]++;
            }
        }
        EXPECT_LE(largest, f.tolerance);
        std::printf("%s: largest gap to the float model %.2f units\n", f.folder.c_str(), largest);
        if (f.buckets > 1) {
            for (int b = 0; b < f.buckets; b++)
                EXPECT_GT(used[b], 100) << "the fixture must score every bucket, " << b << " too";
        }
    }
}

TEST(NetInference, TheBoardTurnedRoundWithColoursSwappedScoresTheSame)
{
    for (const Fixture& f : FIXTURES) {
        SCOPED_TRACE(f.folder);
        auto fixture = std::make_unique<Loaded>(f.folder + "small.net");
        ASSERT_TRUE(fixture->ok) << fixture->reason;
        for (const Row& r : fixturerows(f.folder)) {
            Position q{reversedslow(r.p.wm), reversedslow(r.p.wk), reversedslow(r.p.bm), reversedslow(r.p.bk)};
            EXPECT_EQ(netevaluate(fixture->net, r.p, r.colour), netevaluate(fixture->net, q, r.colour ^ 3));
        }
    }
}

// The bucket plumbing against a network it cannot change: a version 2
// file whose every bucket holds the version 1 file's stack scores every
// position as the version 1 file does.
TEST(NetInference, EqualStacksInEveryBucketScoreAsTheOneStackFile)
{
    const std::string version1 = readfile(FIXTURE1 + "small.net");
    auto one = parsed(version1);
    std::vector<Row> rows = fixturerows(FIXTURE1);
    for (int buckets : {1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(buckets);
        auto many = parsed(bucketedfile(version1, std::vector<std::string>(buckets, stackof(version1))));
        ASSERT_EQ(many->buckets, buckets);
        for (const Row& r : rows)
            ASSERT_EQ(netevaluate(*many, r.p, r.colour), netevaluate(*one, r.p, r.colour));
    }
}

// The width plumbing against networks it cannot change: the fixtures of
// 128 widened, the new neurons' incoming weights random and their outgoing
// ones zero, score every position of random games as the narrow file does;
// one outgoing weight made non-zero changes scores, so the new neurons are
// live and the equality is not for want of them.
TEST(NetInference, SilentNeuronsBeyondTheFirst128ChangeNoScore)
{
    const std::vector<Sample> games = randomgames(23, 40, 120);
    for (const std::string* folder : {&FIXTURE1, &FIXTURE4}) {
        const std::string narrow = readfile(*folder + "small.net");
        auto base = parsed(narrow);
        ASSERT_EQ(base->h1, 128);
        std::vector<int> expected;
        for (const Sample& s : games)
            expected.push_back(netevaluate(*base, s.position, s.colour));
        for (int width : {160, 256, 512}) {
            SCOPED_TRACE(*folder + " widened to " + std::to_string(width));
            auto wide = parsed(widenedfile(narrow, width, static_cast<uint32_t>(width)));
            ASSERT_EQ(wide->h1, width);
            ASSERT_EQ(wide->buckets, base->buckets);
            for (size_t i = 0; i < games.size(); i++)
                ASSERT_EQ(netevaluate(*wide, games[i].position, games[i].colour), expected[i]) << "position " << i;
            // Every stack's first neuron of the second layer now listens to
            // the last new neuron of the first.
            for (int b = 0; b < wide->buckets; b++)
                wide->stacks[b].w2[width - 1] = 127;
            int changed = 0;
            for (size_t i = 0; i < games.size(); i++)
                changed += netevaluate(*wide, games[i].position, games[i].colour) != expected[i];
            EXPECT_GT(changed, static_cast<int>(games.size()) / 10);
        }
    }
}

// A network whose bucket k outputs k * 400 units, read from a file, on
// positions of the piece counts at each bucket's edges, every kind of
// piece and both sides to move counted.
TEST(NetInference, EachPieceCountTakesItsBucketsStack)
{
    struct Case {
        int buckets;
        std::vector<std::pair<int, int>> pieces_bucket;
    };
    const Case cases[] = {
        {1, {{2, 0}, {13, 0}, {24, 0}}},
        {2, {{2, 0}, {12, 0}, {13, 1}, {24, 1}}},
        {3, {{2, 0}, {8, 0}, {9, 1}, {16, 1}, {17, 2}, {24, 2}}},
        {4, {{2, 0}, {6, 0}, {7, 1}, {12, 1}, {13, 2}, {18, 2}, {19, 3}, {24, 3}}},
        {5, {{5, 0}, {6, 1}, {10, 1}, {11, 2}, {15, 2}, {16, 3}, {20, 3}, {21, 4}, {24, 4}}},
        {8, {{2, 0}, {3, 0}, {4, 1}, {6, 1}, {7, 2}, {21, 6}, {22, 7}, {24, 7}}},
    };
    const std::string version1 = readfile(FIXTURE1 + "small.net");
    for (const Case& c : cases) {
        std::vector<std::string> stacks;
        for (int k = 0; k < c.buckets; k++)
            stacks.push_back(constantstack(k * 127 * 64));  // k * 400 units with the fixture's scales
        auto net = parsed(bucketedfile(version1, stacks));
        for (auto [n, bucket] : c.pieces_bucket) {
            // Men on squares 5-28 (never a crowning row), the kinds in turn.
            Position p{0, 0, 0, 0};
            for (int i = 0; i < n; i++) {
                uint32_t bit = 1u << (4 + i);
                (i % 4 == 0 ? p.bm : i % 4 == 1 ? p.wm : i % 4 == 2 ? p.bk : p.wk) |= bit;
            }
            for (int colour : {BLACK, WHITE})
                EXPECT_EQ(netevaluate(*net, p, colour), bucket * 400)
                    << c.buckets << " buckets, " << n << " pieces, " << (colour == BLACK ? "black" : "white");
        }
    }
}

// The rule over every piece count: buckets in order, each one used, the
// first and the last at the ends.
TEST(NetInference, BucketsRiseWithThePiecesAndEveryOneIsUsed)
{
    for (int buckets = 1; buckets <= NETMAXBUCKETS; buckets++) {
        std::vector<int> used(buckets);
        int previous = 0;
        for (int n = 2; n <= NETMAXPIECES; n++) {
            int b = netbucket(n, buckets);
            ASSERT_TRUE(b >= previous && b <= previous + 1 && b < buckets) << buckets << " buckets, " << n;
            used[b]++;
            previous = b;
        }
        EXPECT_EQ(netbucket(2, buckets), 0);
        EXPECT_EQ(netbucket(NETMAXPIECES, buckets), buckets - 1);
        EXPECT_EQ(netbucket(0, buckets), 0) << "no piece counts as one";
        for (int b = 0; b < buckets; b++)
            EXPECT_GT(used[b], 0) << buckets << " buckets, " << b;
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
    EXPECT_EQ(planes[0], 0x00000001u);  // white's man on bit 31, turned round
    EXPECT_EQ(planes[1], 0x00008000u);
    EXPECT_EQ(planes[2], 0x80000000u);
    EXPECT_EQ(planes[3], 0x00800000u);
}
