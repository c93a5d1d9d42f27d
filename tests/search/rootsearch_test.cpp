// The root search: its move list is built once, sorted with the first
// generated move first, and reordered only by moving the best move to the
// front; the table records the best move's place in generation order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/legalmoves.h"
#include "board/quietmoves.h"
#include "search/rootsearch.h"
#include "searchstate.h"
#include "support/positions.h"
#include "support/squarelist.h"

namespace {

// Copies the live root list out of the globals, so a test can hold one search's order while the
// next search rearranges the array.
std::vector<Move> rootlist()
{
    return std::vector<Move>(rootmoves, rootmoves + rootcount);
}

// Order counts here: the same moves in another sequence make the lists differ, which is what the
// tests below rely on.
bool samelist(const std::vector<Move>& a, const std::vector<Move>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (!samemove(a[i], b[i]))
            return false;
    return true;
}

// Positions with several quiet moves, from random games.
std::vector<Sample> quietpositions()
{
    std::vector<Sample> out;
    std::vector<Sample> games = randomgames(99, 10, 70);
    // Takes every third sample, then keeps those with no capture to make and at least three legal
    // moves, so that the order of the list has something to show.
    for (size_t i = 0; i < games.size(); i += 3) {
        const Sample& s = games[i];
        Move moves[MAXMOVES];
        if (!reference::mustcapture(s.position, s.colour) && legalmoves(s.position, s.colour, moves) >= 3)
            out.push_back(s);
    }
    return out;
}

TEST(RootSearch, AFreshListHasTheFirstGeneratedMoveFirstThenScoreOrder)
{
    for (const Sample& s : quietpositions()) {
        freshsearch(s.position);
        // The expected order from the generator's own scores, stably.
        Move moves[MAXMOVES];
        int scores[MAXMOVES] = {};
        int count = generatemoves(s.position, moves, scores, s.colour, NOMOVE, 0);
        std::vector<int> order;
        // Index 0 stays out of the sort because the first generated move leads whatever its score.
        // With scores 3, 7, 9, 7 the sort gives 2, 1, 3 and the expected list is 0, 2, 1, 3; equal
        // scores keep generation order.
        for (int i = 1; i < count; i++)
            order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
        std::vector<Move> expected{moves[0]};
        for (int i : order)
            expected.push_back(moves[i]);
        // A window no move reaches: every move fails low and none moves
        // to the front.
        Move best;
        if (rootsearch(s.position, 4 * 1, s.colour, 1990, 1991, &best) >= 1990)
            continue;  // a win at once: some move reaches the window
        EXPECT_TRUE(samelist(rootlist(), expected));
        // Even when every move fails low, the caller still receives a move: the one at the front.
        EXPECT_TRUE(samemove(best, moves[0]));
    }
}

TEST(RootSearch, TheBestMoveGoesToTheFrontAndTheRestKeepTheirOrder)
{
    // Counts the changes of best move, so the test cannot pass on samples where the front never
    // changes.
    int moved = 0;
    for (const Sample& s : quietpositions()) {
        freshsearch(s.position);
        Move best;
        rootsearch(s.position, 4 * 3, s.colour, -2000, 2000, &best);
        std::vector<Move> before = rootlist();
        ASSERT_TRUE(samemove(before[0], best));
        // freshsearch cleared this flag. Setting it makes the next search keep the list it finds;
        // a rebuilt list would lose the order that is compared below.
        rootlistvalid = 1;
        for (int depth : {5, 7}) {
            rootsearch(s.position, 4 * depth, s.colour, -2000, 2000, &best);
            std::vector<Move> after = rootlist();
            ASSERT_TRUE(samemove(after[0], best));
            // Builds the expected list from the previous one: with A B C D before and C best, it
            // is C A B D. If the best move already led, this gives the old list back.
            std::vector<Move> rest;
            for (const Move& m : before)
                if (!samemove(m, best))
                    rest.push_back(m);
            rest.insert(rest.begin(), best);
            EXPECT_TRUE(samelist(after, rest));
            if (!samemove(before[0], best))
                moved++;
            // Each depth is compared with the list left by the depth before it, not with the first
            // one.
            before = after;
        }
    }
    // The sample has root moves that change their minds.
    EXPECT_GT(moved, 0);
}

TEST(RootSearch, AMoveReachingBetaStopsTheLoopAndKeepsTheList)
{
    for (const Sample& s : quietpositions()) {
        freshsearch(s.position);
        Move best;
        rootsearch(s.position, 4 * 3, s.colour, -2000, 2000, &best);
        std::vector<Move> before = rootlist();
        rootlistvalid = 1;
        // The counter already holds the nodes of the first search, so only the difference is
        // measured.
        uint64_t start = nodes;
        // Every value is above -2000: the first move is enough.
        rootsearch(s.position, 4 * 3, s.colour, -2001, -2000, &best);
        EXPECT_TRUE(samelist(rootlist(), before));
        EXPECT_TRUE(samemove(best, before[0]));
        EXPECT_LE(nodes - start, 1 + 4 * 64u);  // the root and one move's small tree
    }
}

TEST(RootSearch, TheTableGetsTheGenerationIndexOfTheBestMove)
{
    // Counts samples where the best move's generation index is not its place in the list; without
    // them, a table entry holding the list place could pass unnoticed.
    int reordered = 0;
    std::vector<Sample> samples = quietpositions();
    for (const Sample& s : randomsparse(5, 40, 4))
        samples.push_back(s);
    for (const Sample& s : samples) {
        Move generated[MAXMOVES];
        int count = legalmoves(s.position, s.colour, generated);
        if (count == 0)
            continue;
        freshsearch(s.position);
        Move best;
        rootsearch(s.position, 4 * 3, s.colour, -2000, 2000, &best);
        rootlistvalid = 1;
        rootsearch(s.position, 4 * 5, s.colour, -2000, 2000, &best);
        int index = -1;
        // The first match wins should the generator list the same move twice.
        for (int i = 0; i < count; i++)
            if (samemove(generated[i], best) && index < 0)
                index = i;
        ASSERT_GE(index, 0);
        if (!samemove(rootmoves[index], best))
            reordered++;
        // The slot and lock read below come from global keys, so they are set to the root's before
        // the lookup.
        computehashkeys(s.position);
        const HashEntry* e = nullptr;
        // The entry may lie in either of two neighbouring slots, and it must match the side to
        // move as well as the lock.
        for (uint32_t slot = homeslot(); slot <= homeslot() + 1; slot++)
            if (hashtable[slot].lock == hashlock && infoblacktomove(hashtable[slot].info) == (s.colour == BLACK))
                e = &hashtable[slot];
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(infobestindex(e->info), index == NOMOVE ? NOMOVE : index);
        // Depths count four to a ply, so the second search's five plies are stored as 20, where
        // the first search had 12.
        EXPECT_EQ(infodepth(e->info), 20);
    }
    EXPECT_GT(reordered, 0);
}

TEST(RootSearch, NoMoveMeansLostAndLeavesTheRecordAlone)
{
    // Black's man on 4 can only step to 8, which is occupied, and cannot jump because 11 is
    // occupied too.
    Position blocked{sq({4}), 0, sq({8, 11}), 0};
    freshsearch(blocked);
    // A recognisable filler move, so that any write to the record would show.
    Move best{1, 2, 3, 4};
    EXPECT_EQ(rootsearch(blocked, 4 * 3, BLACK, -2000, 2000, &best), -2000);
    EXPECT_TRUE(samemove(best, Move{1, 2, 3, 4}));
}

TEST(RootSearch, AListIsNeverReusedForTheOtherSide)
{
    Position p = startposition();
    freshsearch(p);
    Move best;
    rootsearch(p, 4 * 3, BLACK, -2000, 2000, &best);
    // The flag claims the list is valid, but it was built for Black; the search for White has to
    // build its own regardless.
    rootlistvalid = 1;
    rootsearch(p, 4 * 1, WHITE, -2000, 2000, &best);
    Position after = p;
    domove(after, best);
    std::vector<Position> next = reference::successors(p, WHITE);
    // The reference yields positions rather than moves, so the move is played first and its result
    // looked up among White's successors.
    EXPECT_NE(std::find_if(next.begin(), next.end(), [&](const Position& r) { return sameposition(r, after); }),
              next.end());
}

}  // namespace
