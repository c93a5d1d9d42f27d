#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "notation/fen.h"
#include "selfplay/gamesetup.h"

namespace {

std::vector<Opening> deck()
{
    std::vector<Opening> openings;
    std::string error;
    EXPECT_TRUE(readopenings(std::string(TOLM_SOURCE_DIR) + "/openings/three-move.txt", &openings, &error)) << error;
    return openings;
}

std::string endfen(const std::vector<Opening>& openings, const GameSetup& s)
{
    Position p = openings[static_cast<size_t>(s.opening)].position;
    int colour = openings[static_cast<size_t>(s.opening)].colour;
    for (const Move& m : s.moves) {
        Move list[MAXMOVES];
        int n = legalmoves(p, colour, list);
        bool legal = false;
        for (int i = 0; i < n; i++)
            legal = legal || samemove(list[i], m);
        EXPECT_TRUE(legal) << formatfen(p, colour);
        domove(p, m);
        colour ^= 3;
    }
    return formatfen(p, colour);
}

}  // namespace

// A game's set-up depends on the seed and its number only: the same again
// in any order, legal moves from its opening, the deck in turn, and varied.
TEST(GameSetup, ComesFromTheSeedAndTheGamesNumber)
{
    initbitcount();
    inithashkeys();
    std::vector<Opening> openings = deck();
    ASSERT_EQ(openings.size(), 156u);
    std::set<std::string> ends;
    for (long n = 400; n >= 1; n--) {
        GameSetup s = gamesetup(openings, 5, n, 4);
        EXPECT_EQ(s.opening, (n - 1) % 156);
        EXPECT_EQ(s.moves.size(), 4u);
        ends.insert(endfen(openings, s));
        GameSetup again = gamesetup(openings, 5, n, 4);
        EXPECT_EQ(endfen(openings, again), endfen(openings, s));
    }
    EXPECT_GT(ends.size(), 350u);
    // Games 1 and 157 share their opening, not their plies; another seed
    // gives other games.
    EXPECT_NE(endfen(openings, gamesetup(openings, 5, 1, 4)), endfen(openings, gamesetup(openings, 5, 157, 4)));
    int same = 0;
    for (long n = 1; n <= 50; n++)
        same += endfen(openings, gamesetup(openings, 5, n, 4)) == endfen(openings, gamesetup(openings, 6, n, 4));
    EXPECT_LT(same, 10);
    EXPECT_TRUE(gamesetup(openings, 5, 3, 0).moves.empty());
    // A side without moves ends the random plies early.
    Opening lost;
    std::string error;
    ASSERT_TRUE(parsefen("W:W29:B25,K22", &lost.position, &lost.colour, &error)) << error;
    EXPECT_TRUE(gamesetup({lost}, 1, 1, 4).moves.empty());
}

// The varied plies are a uniform choice of the window's plies: distinct,
// in order, inside the window after the random plies, the same again for
// the same game, spread over the whole window across games; and they leave
// the random plies as they were without them.
TEST(GameSetup, VariedPliesAreDrawnFromTheWindow)
{
    initbitcount();
    inithashkeys();
    std::vector<Opening> openings = deck();
    struct Case {
        int random, plies, within;
    } cases[] = {{0, 8, 20}, {4, 6, 24}, {2, 5, 5}, {0, 1, 1}, {3, 0, 10}};
    for (const Case& c : cases) {
        Variation v{c.plies, c.within, 20};
        std::vector<int> seen(static_cast<size_t>(c.random + c.within), 0);
        for (long n = 1; n <= 300; n++) {
            GameSetup s = gamesetup(openings, 7, n, c.random, v);
            EXPECT_EQ(endfen(openings, s), endfen(openings, gamesetup(openings, 7, n, c.random)));
            ASSERT_EQ(s.varied.size(), static_cast<size_t>(c.plies));
            EXPECT_TRUE(std::is_sorted(s.varied.begin(), s.varied.end()));
            EXPECT_EQ(std::set<int>(s.varied.begin(), s.varied.end()).size(), s.varied.size());
            for (int ply : s.varied) {
                ASSERT_GE(ply, c.random);
                ASSERT_LT(ply, c.random + c.within);
                seen[static_cast<size_t>(ply)]++;
            }
            GameSetup again = gamesetup(openings, 7, n, c.random, v);
            EXPECT_EQ(again.varied, s.varied);
            EXPECT_EQ(again.picks, s.picks);
            EXPECT_EQ(s.margin, 20);
        }
        // Each ply of the window is varied about plies/within of the time.
        for (int ply = c.random; ply < c.random + c.within && c.plies > 0; ply++) {
            double expected = 300.0 * c.plies / c.within;
            EXPECT_NEAR(seen[static_cast<size_t>(ply)], expected, 4 * std::sqrt(expected) + 1) << ply;
        }
    }
    EXPECT_NE(gamesetup(openings, 7, 1, 0, {8, 20, 20}).picks, gamesetup(openings, 7, 157, 0, {8, 20, 20}).picks);
}
