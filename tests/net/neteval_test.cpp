// The learned evaluation inside the engine's: its grid and limits, the
// drawish endings it halves as the positional pass does, and the won and
// lost positions that still come before it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "board/piececounts.h"
#include "eval/evaluation.h"
#include "net/inference.h"
#include "net/neteval.h"
#include "net/network.h"
#include "notation/fen.h"
#include "search/statistics.h"

namespace {

// A network whose output is its bias alone: every position scores
// bias * 400 / (127 * 64) units.
std::unique_ptr<Network> constantnet(int32_t bias)
{
    auto net = std::make_unique<Network>();
    std::memset(net.get(), 0, sizeof(Network));
    net->activationscale = 127;
    net->weightscale = 64;
    net->outputscale = 400;
    net->buckets = 1;
    net->h1 = NETH1STEP;
    net->h2 = NETH2;
    net->perspectives = 1;
    net->activation = NETCLIPPED;
    net->stacks[0].b4 = bias;
    return net;
}

Position position(const char* fen, int* colour)
{
    Position p;
    std::string error;
    EXPECT_TRUE(parsefen(fen, &p, colour, &error)) << fen << ": " << error;
    setpiececounts(p);
    return p;
}

}  // namespace

TEST(NetEvaluation, ScoresAreEvenAndInsideTheLimits)
{
    struct Case {
        int32_t bias;
        int raw, score;
    };
    // 6117 * 400 / 8128 = 301.03; 101600 is 5000 units.
    const Case cases[] = {{6117, 301, 300},        {-6117, -301, -300}, {101600, 5000, 1898},
                          {-101600, -5000, -1898}, {0, 0, 0},           {8128, 400, 400}};
    int colour;
    Position p = position("B:W21-32:B1-12", &colour);
    for (const Case& c : cases) {
        auto net = constantnet(c.bias);
        EXPECT_EQ(netevaluate(*net, p, colour), c.raw) << c.bias;
        int error = 7;
        EXPECT_EQ(netevaluation(*net, p, colour, nullptr, 0, &error), c.score) << c.bias;
        EXPECT_EQ(error, 7 + 32) << "the network adds its uncertainty to the error";
    }
}

TEST(NetEvaluation, DrawishEndingsAreHalvedAsThePositionalPassHalvesThem)
{
    auto net = constantnet(8128);  // 400
    const char* fens[] = {
        "W:WK10,K15:BK22,K27",                     // kings alone, equal
        "B:WK10,K15,20:BK22,K27,5",                // a man each, far from crowning
        "B:WK10,K15,K20:BK22,K27",                 // a king more
        "W:W21-32:B1-12",                          // the start
        "B:W24,K15:B9,K27",                        // a man each
        "W:WK1,K2,K3,K4,K5:BK30,K31,K32,K28,K27",  // ten kings
    };
    int halved = 0;
    for (const char* fen : fens) {
        int colour;
        Position p = position(fen, &colour);
        int error = 0, halve = 0;
        positionalevaluation(p, colour, &error, &halve);
        halved += halve;
        int e = 0;
        EXPECT_EQ(netevaluation(*net, p, colour, nullptr, 0, &e), halve ? 200 : 400) << fen;
    }
    EXPECT_GE(halved, 2) << "the cases must include halved endings";
    EXPECT_LT(halved, 6) << "and ones that are not";
}

TEST(NetEvaluation, WonAndLostPositionsComeBeforeTheNetwork)
{
    auto net = constantnet(8128);
    const Network* saved = activenetwork;
    activenetwork = net.get();
    int savedply = ply;
    ply = 5;
    int colour, error = 0;
    Position p = position("B:W:B1,2", &colour);
    EXPECT_EQ(evaluation(p, BLACK, -2000, 2000, &error), 2000 - 5);
    EXPECT_EQ(evaluation(p, WHITE, -2000, 2000, &error), 5 - 2000);
    p = position("W:W21-32:B1-12", &colour);
    EXPECT_EQ(evaluation(p, colour, -2000, 2000, &error), 400);
    activenetwork = nullptr;
    EXPECT_NE(evaluation(p, colour, -2000, 2000, &error), 400) << "classic again";
    activenetwork = saved;
    ply = savedply;
}
