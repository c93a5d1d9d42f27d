// The block cache with fewer slots than the set has blocks: the same
// answers, reads only where allowed, least recently used out first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "board/captures.h"
#include "egdb/database.h"
#include "egdb/dbcache.h"
#include "egdb/dbslices.h"
#include "support/positions.h"

namespace {

constexpr int SLOTS = 16;

class SmallCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(chdir(TOLM_TESTDATA), 0);
        char text[1024];
        ASSERT_GT(dbstart(text, SLOTS), 0);
    }
    void TearDown() override { dbrelease(); }

    // Positions the lookup can ask for, from random boards of the set.
    static std::vector<Sample> lookups(uint32_t seed, int count)
    {
        std::vector<Sample> out;
        for (const Sample& s : randomsparse(seed, count * 4, 2)) {
            const Position& p = s.position;
            if ((p.bm & 0xF0000000) || (p.wm & 0x0000000F) || testcapture(p, BLACK) || testcapture(p, WHITE))
                continue;
            out.push_back(s);
            if (static_cast<int>(out.size()) == count)
                break;
        }
        return out;
    }

    struct Snapshot {
        std::vector<CacheSlot> slots;
        std::vector<unsigned char*> pointers;
        int head, tail;
        bool operator==(const Snapshot& o) const
        {
            return head == o.head && tail == o.tail && pointers == o.pointers &&
                   std::memcmp(slots.data(), o.slots.data(), slots.size() * sizeof(CacheSlot)) == 0;
        }
    };
    static Snapshot snapshot()
    {
        return {std::vector<CacheSlot>(cacheslots, cacheslots + cacheblocks),
                std::vector<unsigned char*>(blockpointer, blockpointer + maxblocks), cachehead, cachetail};
    }
};

TEST_F(SmallCache, GivesTheAnswersOfAFullCache)
{
    std::vector<Sample> positions = lookups(5, 3000);
    std::vector<int> small;
    for (const Sample& s : positions)
        small.push_back(dblookup(s.position, s.colour == BLACK ? 0 : 1, 0));
    dbrelease();
    char text[1024];
    ASSERT_GT(dbstart(text, 0), 0);
    for (size_t i = 0; i < positions.size(); i++) {
        EXPECT_EQ(dblookup(positions[i].position, positions[i].colour == BLACK ? 0 : 1, 0), small[i]);
        EXPECT_NE(small[i], DB_NOTLOADED);
    }
}

TEST_F(SmallCache, ReadsABlockOnlyWhenAllowed)
{
    int notloaded = 0;
    for (const Sample& s : lookups(9, 2000)) {
        int side = s.colour == BLACK ? 0 : 1;
        Snapshot before = snapshot();
        int cached = dblookup(s.position, side, 1);
        if (cached != DB_NOTLOADED)
            continue;
        // Nothing moved in the cache; reading gives the value, and then the
        // cache has it.
        EXPECT_TRUE(snapshot() == before);
        int read = dblookup(s.position, side, 0);
        EXPECT_GE(read, DB_WIN);
        EXPECT_LE(read, DB_DRAW);
        EXPECT_EQ(dblookup(s.position, side, 1), read);
        notloaded++;
    }
    EXPECT_GT(notloaded, 100);
}

TEST_F(SmallCache, ReplacesTheLeastRecentlyUsedBlock)
{
    // After the preload slot i holds block i; slot 0 is the most recent.
    for (int i = 0; i < SLOTS; i++)
        ASSERT_EQ(cacheslots[i].block, i);
    int bytes;
    // Blocks of db4.cpr (data file entry 2).
    auto touch = [&](int g) { return cacheblock(g, 2, g - dbfilebase[2], 0, &bytes); };
    // A hit on the head changes nothing.
    Snapshot start = snapshot();
    touch(0);
    EXPECT_TRUE(snapshot() == start);
    // Hits on 5, 7 and 5 again.
    touch(5);
    touch(7);
    touch(5);
    EXPECT_EQ(cachehead, 5);
    EXPECT_EQ(cacheslots[5].older, 7);
    EXPECT_EQ(cacheslots[7].older, 0);
    EXPECT_EQ(cacheslots[5].newer, -1);
    // A hit on the tail makes its newer neighbour the tail.
    touch(SLOTS - 1);
    EXPECT_EQ(cachetail, SLOTS - 2);
    EXPECT_EQ(cacheslots[SLOTS - 2].older, -1);
    // The first miss takes the least recent slot, now SLOTS - 2, and gives
    // up the block it held.
    int g = dbfilebase[2] + 100;  // far past the preload
    ASSERT_GE(g, SLOTS);
    const unsigned char* slot = touch(g);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot, cachearea + (SLOTS - 2) * 1024);
    EXPECT_EQ(blockpointer[SLOTS - 2], nullptr);
    EXPECT_EQ(cacheslots[SLOTS - 2].block, g);
    EXPECT_EQ(cachehead, SLOTS - 2);
    EXPECT_EQ(cachetail, SLOTS - 3);
    // With cache-only a miss leaves everything as it was.
    Snapshot before = snapshot();
    EXPECT_EQ(cacheblock(g + 1, 2, 101, 1, &bytes), nullptr);
    EXPECT_TRUE(snapshot() == before);
}

}  // namespace
