/*
 * Checks the two hash words of a position against fixed values, and the update by a move against
 * computing them afresh. Both ways work on the globals hashkey and hashlock, so the order of calls
 * decides which position they describe.
 */
#include <gtest/gtest.h>

#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "support/positions.h"
#include "support/squarelist.h"

namespace {

std::pair<uint32_t, uint32_t> keysof(const Position& p)
{
    computehashkeys(p);
    return {hashkey, hashlock};
}

}  // namespace

TEST(HashKeys, WorkedValues)
{
    EXPECT_EQ(keysof(Position{0, 0, 0, 0}), std::make_pair(0u, 0u));
    EXPECT_EQ(keysof(Position{1, 0, 0, 0}), std::make_pair(0x2923BE84u, 0xE16CD6ACu));
    EXPECT_EQ(keysof(Position{0, 0, 0, 0x80000000}), std::make_pair(0x858E81B0u, 0x7DBFEEB0u));
    // A man and a king on the same square must hash differently.
    EXPECT_NE(keysof(Position{sq({15}), 0, 0, 0}), keysof(Position{0, sq({15}), 0, 0}));
    for (int t = 4; t < 8; t++)
        for (int b = 0; b < 32; b++)
            EXPECT_EQ(hashkeytable[t][b] & 3, 0u) << t << " " << b;
}

TEST(HashKeys, UpdateEqualsFullComputationAlongRandomGames)
{
    std::vector<Sample> samples = randomgames(7, 200, 150);
    std::vector<Sample> sparse = randomsparse(8, 3000, 10);
    samples.insert(samples.end(), sparse.begin(), sparse.end());
    int promotions = 0, multiple = 0;
    for (const Sample& s : samples) {
        Move list[MAXMOVES];
        int n = legalmoves(s.position, s.colour, list);
        for (int i = 0; i < n; i++) {
            Position child = s.position;
            domove(child, list[i]);
            // Besides saving the pair, this loads the parent's keys into the globals, where
            // updatehashkeys() expects them.
            auto before = keysof(s.position);
            updatehashkeys(list[i]);
            auto updated = std::make_pair(hashkey, hashlock);
            ASSERT_EQ(updated, keysof(child));
            EXPECT_EQ(updated.second & 3, 0u);
            // keysof(child) has overwritten the globals, so the updated pair is put back; applying
            // the same move again must then undo it.
            hashkey = updated.first;
            hashlock = updated.second;
            updatehashkeys(list[i]);
            ASSERT_EQ(std::make_pair(hashkey, hashlock), before);
            promotions += (list[i].bm && list[i].bk) || (list[i].wm && list[i].wk);
            multiple += __builtin_popcount(s.colour == BLACK ? list[i].wm | list[i].wk : list[i].bm | list[i].bk) > 1;
        }
    }
    // The samples must really contain the hard cases.
    EXPECT_GT(promotions, 100);
    // Counts moves that take two or more pieces, by the bits in the opponent's masks.
    EXPECT_GT(multiple, 100);
    computehashkeys(startposition());
    uint32_t key = hashkey, lock = hashlock;
    // A move with empty masks changes no square, so both words must stay.
    updatehashkeys(Move{0, 0, 0, 0});
    EXPECT_EQ(hashkey, key);
    EXPECT_EQ(hashlock, lock);
}
