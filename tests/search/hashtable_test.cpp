// The transposition table: the packing of an entry, probes and stores with
// their slot rules, the one-move look-ahead, and the history counters the
// stores feed.
#include <gtest/gtest.h>

#include <bit>

#include "board/hashkeys.h"
#include "board/historycounts.h"
#include "board/legalmoves.h"
#include "search/hashtable.h"
#include "support/positions.h"
#include "support/squarelist.h"

namespace {

// The ranges checked here fill a 32-bit word exactly: 6 bits of index, 12 of signed value, 10 of
// depth, 2 of bound, and one each for side and mark. No field can be widened without taking bits
// from another.
TEST(HashPacking, EveryFieldRoundTrips)
{
    // A failing ASSERT leaves only this lambda, so the loops below carry on with their next
    // combination.
    auto check = [](int index, int value, int black, int mark, int depth, int bound) {
        uint32_t info = packinfo(index, value, black, mark, depth, bound);
        ASSERT_EQ(infobestindex(info), index);
        ASSERT_EQ(infovalue(info), value);
        ASSERT_EQ(infoblacktomove(info), black);
        ASSERT_EQ(infopvmark(info), mark);
        ASSERT_EQ(infodepth(info), depth);
        ASSERT_EQ(infobound(info), bound);
    };
    // Each field over its whole range, the others at their extremes.
    for (int value = -2048; value <= 2047; value++)
        for (int other : {0, 1})
            check(other ? 63 : 0, value, other, 1 - other, other ? 1023 : 0, other ? EXACT : UPPER);
    for (int depth = 0; depth <= 1023; depth++)
        for (int value : {-2000, -1, 0, 1, 2000})
            check(depth % 64, value, depth & 1, (depth >> 1) & 1, depth, depth % 3);
    for (int index = 0; index < 64; index++)
        for (int bound : {LOWER, UPPER, EXACT})
            for (int black : {0, 1})
                for (int mark : {0, 1})
                    check(index, index % 2 ? 2000 : -2000, black, mark, 1023 - index, bound);
}

// Plain masking would turn index 64 into move 0 and index 91 into move 27, both plausible but
// wrong moves.
TEST(HashPacking, OutOfRangeFieldsNeverAlias)
{
    // An index the 6 bits cannot hold is no best move, not index & 63.
    for (int index : {-1, 64, 91, 1000})
        EXPECT_EQ(infobestindex(packinfo(index, 0, 0, 0, 0, EXACT)), NOMOVE) << index;
    // A depth past the field is the deepest it holds, never a shallow one.
    EXPECT_EQ(infodepth(packinfo(0, 0, 0, 0, 1024, EXACT)), 1023);
    // Cut to ten bits, 5000 would read back as 904 and 1024 as 0, so the depth has to saturate
    // instead.
    EXPECT_EQ(infodepth(packinfo(0, 0, 0, 0, 5000, EXACT)), 1023);
    // Values saturate too. Wrapped into 12 signed bits, 2100 would become -1996, and a winning
    // bound would turn into a losing one.
    EXPECT_EQ(infovalue(packinfo(0, 2100, 0, 0, 0, LOWER)), 2047);
    EXPECT_EQ(infovalue(packinfo(0, -2100, 0, 0, 0, UPPER)), -2048);
}

class Table : public ::testing::Test {
protected:
    // The table, its store count and the history counters are globals that outlast a test, so each
    // test starts by clearing them.
    void SetUp() override
    {
        clearhashtable();
        clearhistorycounts();
        at(1000, 0x5550);
    }

    // Makes the slot and lock of the position the table deals with next.
    static void at(uint32_t slot, uint32_t lock)
    {
        // Setting the globals directly lets a test pick the slot and force collisions, whatever
        // position it passes to hashstore. The tests count on key 1000 having hashtable[1000] as
        // its home slot.
        hashkey = slot;
        hashlock = lock;
    }

    struct Probe {
        int decided, value, alpha, beta, index, pvmark;
    };

    // The window is taken by value and hashprobe gets pointers to the copies in r, so a test can
    // see whether the bounds were narrowed.
    static Probe probe(int depth, int colour, int alpha, int beta)
    {
        // 12345 does not fit the 12-bit value field, so it cannot be mistaken for a stored value.
        // NOMOVE likewise remains if no entry supplies an index.
        Probe r{0, 12345, alpha, beta, NOMOVE, 0};
        r.decided = hashprobe(depth, colour, &r.alpha, &r.beta, &r.index, &r.pvmark, &r.value);
        return r;
    }

    // A store with an arbitrary legal move of the start position.
    static void store(int value, int alpha, int beta, int depth, int colour, int index)
    {
        // The move is always the first legal one, while index is stored as given and need not
        // belong to it.
        Position p = startposition();
        Move moves[MAXMOVES];
        int count = legalmoves(p, colour, moves);
        ASSERT_GT(count, 0);
        hashstore(p, value, alpha, beta, depth, moves[0], colour, index);
    }
};

TEST_F(Table, ExtremeValuesComeBackExactly)
{
    for (int value : {-2000, 2000, -1999, 1999, 0}) {
        clearhashtable();
        // The window is one wider than the extremes on both sides, so even -2000 and 2000 fall
        // inside it and are stored as exact. An exact value then decides the probe although it
        // lies outside -5 to 5.
        store(value, -2001, 2001, 12, BLACK, 3);
        Probe r = probe(12, BLACK, -5, 5);
        EXPECT_EQ(r.decided, 1);
        EXPECT_EQ(r.value, value);
        EXPECT_EQ(r.index, 3);
    }
}

TEST_F(Table, EntriesAreKeptApartBySideToMove)
{
    // Slot and lock are the same for both probes, so only the side kept in the entry tells them
    // apart.
    store(50, 0, 100, 12, BLACK, 4);
    Probe white = probe(12, WHITE, 0, 100);
    EXPECT_EQ(white.decided, 0);
    EXPECT_EQ(white.index, NOMOVE);
    Probe black = probe(12, BLACK, 0, 100);
    EXPECT_EQ(black.decided, 1);
    EXPECT_EQ(black.value, 50);
}

TEST_F(Table, ShallowEntriesOnlySupplyTheMove)
{
    store(50, 0, 100, 12, WHITE, 9);
    // An entry decides when it is at least as deep as the probe asks: depth 12 serves 1, 8 and 12,
    // but not 16.
    for (int depth : {1, 8, 12}) {
        Probe r = probe(depth, WHITE, 0, 100);
        EXPECT_EQ(r.decided, 1) << depth;
        EXPECT_EQ(r.value, 50);
    }
    Probe deeper = probe(16, WHITE, 0, 100);
    EXPECT_EQ(deeper.decided, 0);
    EXPECT_EQ(deeper.index, 9);
    EXPECT_EQ(deeper.alpha, 0);
    EXPECT_EQ(deeper.beta, 100);
}

TEST_F(Table, BoundsDecideOrNarrowTheWindow)
{
    store(70, 0, 60, 8, BLACK, 1);  // fails high: a lower bound of 70
    Probe high = probe(8, BLACK, 0, 60);
    EXPECT_EQ(high.decided, 1);
    EXPECT_EQ(high.value, 70);
    // 70 no longer reaches beta, so the bound cannot decide and only lifts alpha from 0 to 70.
    Probe raised = probe(8, BLACK, 0, 100);
    EXPECT_EQ(raised.decided, 0);
    EXPECT_EQ(raised.alpha, 70);
    EXPECT_EQ(raised.beta, 100);

    store(-30, -20, 60, 8, BLACK, 1);  // fails low: an upper bound of -30
    Probe low = probe(8, BLACK, -20, 60);
    EXPECT_EQ(low.decided, 1);
    EXPECT_EQ(low.value, -30);
    // Here -30 lies above alpha, so the upper bound only pulls beta down from 60 to -30.
    Probe lowered = probe(8, BLACK, -100, 60);
    EXPECT_EQ(lowered.decided, 0);
    EXPECT_EQ(lowered.alpha, -100);
    EXPECT_EQ(lowered.beta, -30);
}

TEST_F(Table, NegativeDepthStoresNothing)
{
    store(10, 0, 100, -1, BLACK, 2);
    EXPECT_EQ(hashtable[1000].lock, 0u);
    EXPECT_EQ(hashtable[1000].info, 0u);
    EXPECT_EQ(hashstores, 0u);
    uint32_t sum = 0;
    // The whole table is summed because the squares of the move stored are not fixed by this test.
    for (int from = 0; from < 32; from++)
        for (int to = 0; to < 32; to++)
            sum += historycounts[from][to];
    EXPECT_EQ(sum, 0u);
}

// A new position takes the home slot, then the one after it. With both taken by others, the
// shallower entry gives way even to a store that is shallower still, as depth 4 does here against
// two of depth 8.
TEST_F(Table, SlotChoiceWhenBothAreTaken)
{
    at(1000, 0x1000);
    store(1, 0, 100, 8, BLACK, 0);
    at(1000, 0x2000);
    store(2, 0, 100, 8, BLACK, 0);
    ASSERT_EQ(hashtable[1000].lock, 0x1000u);
    ASSERT_EQ(hashtable[1001].lock, 0x2000u);
    at(1000, 0x3000);  // equal depths: the home slot
    store(3, 0, 100, 4, BLACK, 0);
    EXPECT_EQ(hashtable[1000].lock, 0x3000u);
    EXPECT_EQ(hashtable[1001].lock, 0x2000u);

    clearhashtable();
    at(1000, 0x1000);
    store(1, 0, 100, 12, BLACK, 0);
    at(1000, 0x2000);
    store(2, 0, 100, 8, BLACK, 0);
    at(1000, 0x3000);  // the shallower of the two goes
    store(3, 0, 100, 20, BLACK, 0);
    EXPECT_EQ(hashtable[1000].lock, 0x1000u);
    EXPECT_EQ(hashtable[1001].lock, 0x3000u);
}

// Depth does not protect an entry from its own position: depth 4 overwrites depth 20, so a probe
// at 8 is no longer decided. The second slot stays empty, so there is never a duplicate here.
TEST_F(Table, ALaterStoreOfTheSamePositionAlwaysReplaces)
{
    store(40, 0, 100, 20, BLACK, 5);
    store(-40, 0, 100, 4, BLACK, 6);
    Probe r = probe(4, BLACK, 0, 100);
    EXPECT_EQ(r.value, -40);
    EXPECT_EQ(r.index, 6);
    EXPECT_EQ(probe(8, BLACK, 0, 100).decided, 0);
    EXPECT_EQ(hashtable[1001].lock, 0u);
}

TEST_F(Table, TheMarkOutlivesEveryStore)
{
    store(40, 0, 100, 20, BLACK, 5);
    // hashstore takes no mark, so the test sets the bit by hand.
    hashtable[1000].info |= PVMARK;
    store(30, 0, 100, 8, BLACK, 2);
    EXPECT_EQ(probe(8, BLACK, 0, 100).pvmark, 1);
    at(1000, 0x7770);  // another position takes the slot over: the mark stays
    // Depth 900 in the second slot makes the home entry, at depth 8, the shallower one, which
    // forces the store into the marked slot.
    hashtable[1001] = {0x1234, packinfo(0, 0, 1, 0, 900, EXACT)};
    store(30, 0, 100, 8, WHITE, 2);
    EXPECT_EQ(hashtable[1000].lock, 0x7770u);
    EXPECT_EQ(infopvmark(hashtable[1000].info), 1);
}

// Stores fill the home slot first, so an empty one means there is nothing behind it. The matching
// entry in slot 1001 is found only once another lock occupies slot 1000.
TEST_F(Table, AnEmptyHomeSlotEndsTheProbe)
{
    hashtable[1001] = {0x5550, packinfo(3, 10, 1, 0, 40, EXACT)};
    Probe r = probe(4, BLACK, 0, 100);
    EXPECT_EQ(r.decided, 0);
    EXPECT_EQ(r.index, NOMOVE);
    hashtable[1000] = {0x9990, packinfo(3, 10, 1, 0, 40, EXACT)};
    EXPECT_EQ(probe(4, BLACK, 0, 100).decided, 1);
}

TEST_F(Table, StoresCountTheBestMovesFromAndToSquares)
{
    Position p{sq({9}), 0, sq({22}), 0};
    Move step{sq({9, 13}), 0, 0, 0};
    hashstore(p, 0, -10, 10, 4, step, BLACK, 0);
    hashstore(p, 0, -10, 10, 4, step, BLACK, 0);
    EXPECT_EQ(hashstores, 2u);
    // The mask holds both squares of the step; countr_zero turns each square's single bit into its
    // row or column number.
    EXPECT_EQ(historycounts[std::countr_zero(sq({9}))][std::countr_zero(sq({13}))], 2u);
    // A king's capture round a ring leaves no squares in its mask: both
    // count as bit 31.
    Position ring{0, sq({1}), 0, 0};
    hashstore(ring, 0, -10, 10, 4, Move{0, 0, sq({6}), 0}, BLACK, 0);
    EXPECT_EQ(historycounts[31][31], 1u);
}

TEST_F(Table, HistoryCountsHalveRatherThanWrap)
{
    historycounts[3][7] = 0xFFFFFFF0u;
    historycounts[1][2] = 7;
    // With the store count at its maximum, one more would wrap it to 0. Everything is halved first
    // and the new store counted afterwards, giving 2147483648, while 7 rounds down to 3.
    hashstores = UINT32_MAX;
    Position p{sq({9}), 0, sq({22}), 0};
    hashstore(p, 0, -10, 10, 4, Move{sq({9, 13}), 0, 0, 0}, BLACK, 0);
    EXPECT_EQ(hashstores, UINT32_MAX / 2 + 1);
    EXPECT_EQ(historycounts[3][7], 0xFFFFFFF0u / 2);
    EXPECT_EQ(historycounts[1][2], 3u);
}

TEST_F(Table, LookAheadTakesUpperBoundsOfChildren)
{
    Position p = startposition();
    Move moves[MAXMOVES];
    int count = legalmoves(p, BLACK, moves);
    ASSERT_EQ(count, 7);
    computehashkeys(p);
    uint32_t key = hashkey, lock = hashlock;
    // Values are from the view of the side to move in the child, so black's gain is the negated
    // value. The lambda leaves the global keys at the child.
    auto child = [&](int i, int value, int alpha, int beta, int depth, int side) {
        Position q = p;
        domove(q, moves[i]);
        computehashkeys(q);
        hashstore(q, value, alpha, beta, depth, Move{0, 0, 0, 0}, side, 0);
    };
    // Children 3 and 5 are decoys: negated, they would give 500 and 300 and beat the right answer
    // if the side or the bound type were ignored.
    child(1, -30, -50, 100, 8, WHITE);      // exact: 30 for black
    child(2, -90, -50, 100, 4, WHITE);      // upper bound: at least 90, but shallow
    child(3, -500, -600, 100, 12, BLACK);   // the other side to move
    child(4, -60, -50, 100, 12, WHITE);     // upper bound: at least 60
    child(5, -300, -500, -400, 12, WHITE);  // a lower bound gives black nothing
    // The look-ahead has to start from the parent's keys, which the stores above have overwritten.
    hashkey = key;
    hashlock = lock;
    int index;
    EXPECT_EQ(etcprobe(moves, 12, count, BLACK, &index), 60);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(hashkey, key);
    EXPECT_EQ(hashlock, lock);
    // Children may be four shallower than the depth asked for. At 12 child 2's depth of 4 falls
    // short of 8, at 8 it is enough, and at 17 even depth 12 misses the 13 needed.
    EXPECT_EQ(etcprobe(moves, 8, count, BLACK, &index), 90);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(etcprobe(moves, 17, count, BLACK, &index), -2000);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(hashkey, key);
    EXPECT_EQ(hashlock, lock);
}

}  // namespace
