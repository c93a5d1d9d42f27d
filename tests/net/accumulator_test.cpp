// The first layer's sums kept from ply to ply against the sums from the
// pieces: along random games (captures and crownings included), between
// unrelated positions, both kernels, every width, and along a search's
// path that keeps going back up and down; and the scores a network of two
// perspectives gives through the path equal its whole pass.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "board/bitcount.h"
#include "board/piececounts.h"
#include "net/accumulator.h"
#include "net/inference.h"
#include "net/neteval.h"
#include "support/positions.h"

namespace {

// Random weights of every sign, large enough that 24 rows would wrap 16
// bits now and then: the kept sums must agree with the pieces' all the
// same, as both wrap alike.
std::unique_ptr<Network> randomnet(int width, int perspectives, int h2, int activation, uint32_t seed)
{
    auto net = std::make_unique<Network>();
    std::mt19937 rng(seed);
    net->activationscale = 127;
    net->weightscale = 64;
    net->outputscale = 400;
    net->buckets = 3;
    net->h1 = width;
    net->h2 = h2;
    net->perspectives = perspectives;
    net->activation = activation;
    for (int i = 0; i < NETINPUTS * width; i++)
        net->w1[i] = static_cast<int16_t>(static_cast<int>(rng() % 4001) - 2000);
    for (int h = 0; h < width; h++)
        net->b1[h] = static_cast<int16_t>(static_cast<int>(rng() % 201) - 100);
    for (NetStack& s : net->stacks) {
        for (int i = 0; i < h2 * perspectives * width; i++)
            s.w2[i] = static_cast<int8_t>(static_cast<int>(rng() % 255) - 127);
        for (int j = 0; j < NETH2; j++)
            s.b2[j] = static_cast<int32_t>(rng() % 20001) - 10000;
        for (int k = 0; k < NETH3; k++)
            for (int j = 0; j < NETH2; j++)
                s.w3[k][j] = j < h2 ? static_cast<int8_t>(static_cast<int>(rng() % 255) - 127) : 0;
        for (int8_t& w : s.w4)
            w = static_cast<int8_t>(static_cast<int>(rng() % 255) - 127);
    }
    return net;
}

bool samesums(const Network& net, const NetSums& a, const NetSums& b)
{
    return sameposition(a.position, b.position) && std::memcmp(a.sums[0], b.sums[0], sizeof(int16_t) * net.h1) == 0 &&
           std::memcmp(a.sums[1], b.sums[1], sizeof(int16_t) * net.h1) == 0;
}

}  // namespace

// Every ply of random games from the previous ply's sums, with the
// processor's kernel and the plain one; and pairs of unrelated boards.
TEST(NetAccumulator, KeptSumsEqualThePiecesSums)
{
    initbitcount();
    const std::vector<Sample> games = randomgames(5, 60, 200);
    int captures = 0, crownings = 0;
    for (size_t i = 1; i < games.size(); i++) {
        const Position& a = games[i - 1].position;
        const Position& b = games[i].position;
        captures += std::popcount(a.bm | a.bk | a.wm | a.wk) > std::popcount(b.bm | b.bk | b.wm | b.wk);
        crownings += std::popcount(b.bk | b.wk) > std::popcount(a.bk | a.wk);
    }
    ASSERT_GT(captures, 500);
    ASSERT_GT(crownings, 50);
    const std::vector<Sample> sparse = randomsparse(6, 400, 12);
    for (int width : {32, 128, 160, 256, 512, 1024}) {
        SCOPED_TRACE("width " + std::to_string(width));
        auto net = randomnet(width, 2, NETH2, NETCLIPPED, 100 + width);
        for (const std::vector<Sample>* walk : {&games, &sparse}) {
            auto previous = std::make_unique<NetSums>(), kept = std::make_unique<NetSums>(),
                 plain = std::make_unique<NetSums>(), full = std::make_unique<NetSums>();
            netfullsums(*net, (*walk)[0].position, previous.get());
            for (size_t i = 1; i < walk->size(); i++) {
                const Position& p = (*walk)[i].position;
                netupdatesums(*net, *previous, p, kept.get());
                netupdatesumsplain(*net, *previous, p, plain.get());
                netfullsums(*net, p, full.get());
                ASSERT_TRUE(samesums(*net, *kept, *full)) << "ply " << i;
                ASSERT_TRUE(samesums(*net, *plain, *full)) << "ply " << i;
                std::swap(previous, kept);
            }
        }
    }
}

// A search's path goes down and back up: at each node the path's sums are
// the pieces' and the score through them is the whole pass's, for both
// sides to move, one perspective and two, both activations, a second layer
// of 16 and of 32. A new network makes the kept sums stale.
TEST(NetAccumulator, ThePathsScoresAreTheWholePasss)
{
    initbitcount();
    struct Case {
        int width, perspectives, h2, activation;
    } cases[] = {
        {128, 1, 32, NETCLIPPED}, {256, 2, 32, NETCLIPPED}, {256, 2, 16, NETSQUARED}, {1024, 2, 16, NETSQUARED}};
    const std::vector<Sample> games = randomgames(9, 20, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", " + std::to_string(c.perspectives) + " perspectives");
        auto net = randomnet(c.width, c.perspectives, c.h2, c.activation, 7 * c.width + c.h2);
        netgeneration.fetch_add(1);
        std::mt19937 rng(3);
        Position path[NETPATHPLIES];
        int depth = 0, scored = 0;
        auto full = std::make_unique<NetSums>();
        for (size_t i = 0; i < games.size(); i++) {
            // Down one ply to the game's next position, or back up a few
            // plies and down to another.
            if (depth > 0 && rng() % 3 == 0)
                depth = static_cast<int>(rng() % static_cast<uint32_t>(depth));
            else if (depth + 1 < NETPATHPLIES)
                depth++;
            path[depth] = games[i].position;
            const Position& p = path[depth];
            const int colour = games[i].colour;
            const NetSums& s = netpathsums(*net, path, depth);
            netfullsums(*net, p, full.get());
            ASSERT_TRUE(samesums(*net, s, *full)) << "sample " << i;
            setpiececounts(p);
            int viapath = 0, whole = 0;
            int e1 = 0, e2 = 0;
            viapath = netevaluation(*net, p, colour, path, depth, &e1);
            whole = netevaluation(*net, p, colour, nullptr, 0, &e2);
            ASSERT_EQ(viapath, whole) << "sample " << i;
            scored += whole != 0;
        }
        EXPECT_GT(scored, static_cast<int>(games.size()) / 2);
        // Weights changed under the same positions: the kept sums are of
        // the old ones until a load says otherwise.
        for (int i = 0; i < NETINPUTS * c.width; i++)
            net->w1[i] = static_cast<int16_t>(net->w1[i] / 2);
        netgeneration.fetch_add(1);
        const NetSums& s = netpathsums(*net, path, depth);
        netfullsums(*net, path[depth], full.get());
        EXPECT_TRUE(samesums(*net, s, *full));
    }
}
