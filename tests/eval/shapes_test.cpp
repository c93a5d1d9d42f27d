// The whole-word shapes of the pass against square-by-square versions
// written from the square lists and from row-and-column geometry.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "eval/kingshapes.h"
#include "eval/menshapes.h"
#include "support/positions.h"
#include "support/reference.h"
#include "support/squarelist.h"

namespace {

using reference::bitof;
using reference::columnof;
using reference::rowof;
using reference::squareat;

std::vector<Position> boards()
{
    // The side to move is dropped because the shapes depend only on where the pieces stand. Game
    // positions are joined by sparse ones, so that open boards with active kings are covered too.
    std::vector<Position> out;
    for (const Sample& s : randomgames(77, 100, 120))
        out.push_back(s.position);
    for (int most : {2, 5, 8, 12})
        for (const Sample& s : randomsparse(100 + most, 3000, most))
            out.push_back(s.position);
    return out;
}

bool on(uint32_t bits, int square)
{
    // The square must be 1 to 32. Callers that get theirs from squareat, which gives 0 off the
    // board, rule out 0 first.
    return (bits & bitof(square)) != 0;
}

uint32_t flip(uint32_t x)
{
    // The word goes in as white men and comes out as black men, because mirroring exchanges the
    // colours as well as turning the board.
    return mirrored(Position{0, 0, x, 0}).bm;
}

// Black's lines into the middle, (behind, c, beyond).
const int entrylines[8][3] = {{10, 15, 19}, {11, 15, 18}, {9, 14, 18},  {10, 14, 17},
                              {15, 19, 24}, {16, 19, 23}, {14, 18, 23}, {15, 18, 22}};

int slowentries(uint32_t men, uint32_t empty, bool white)
{
    int n = 0;
    // The result counts centre squares entered, not lines: men on 10 and 11 both aiming at an
    // empty 15 add one for it. White needs no list of its own, since 33 - s maps these four
    // squares onto each other.
    for (int c : {14, 15, 18, 19}) {
        bool entered = false;
        for (const auto& line : entrylines) {
            int behind = line[0], middle = line[1], beyond = line[2];
            if (white) {
                behind = 33 - behind;
                middle = 33 - middle;
                beyond = 33 - beyond;
            }
            if (middle == c && on(empty, c) && on(men, behind) && on(empty, beyond))
                entered = true;
        }
        n += entered;
    }
    return n;
}

TEST(Shapes, EntriesFollowTheListedLines)
{
    for (const Position& p : boards()) {
        Board b = boardof(p);
        ASSERT_EQ(entries<BLACK>(b), slowentries(p.bm, b.empty, false));
        ASSERT_EQ(entries<WHITE>(b), slowentries(p.wm, b.empty, true));
    }
}

// Diamonds by rows and columns: ahead is up for black, down for white.
int slowdiamonds(uint32_t men, uint32_t empty, bool white)
{
    int ahead = white ? -1 : 1, n = 0;
    for (int r = 1; r <= 32; r++) {
        int root = white ? 33 - r : r;
        int row = rowof(root), column = columnof(root);
        // Rows are counted from the side's own back rank. The root needs one row behind it and two
        // ahead, which leaves own rows 1 to 5.
        int ownrow = white ? 7 - row : row;
        bool edge = column == 0 || column == 7;
        if (ownrow < 1 || ownrow > 5 || edge || !on(men, root))
            continue;
        int a = squareat(row + ahead, column - 1), b = squareat(row + ahead, column + 1);
        int two = squareat(row + 2 * ahead, column);
        int c = squareat(row - ahead, column - 1), d = squareat(row - ahead, column + 1);
        // For Black a root on 10 needs men on 14, 15 and 18, with 6 and 7 empty. The squares are
        // tested for 0 before any is looked up.
        if (a && b && two && c && d && on(men, a) && on(men, b) && on(men, two) && on(empty, c) && on(empty, d))
            n++;
    }
    return n;
}

TEST(Shapes, DiamondsFollowTheGeometry)
{
    int found = 0;
    for (const Position& p : boards()) {
        Board b = boardof(p);
        ASSERT_EQ(diamonds<BLACK>(b), slowdiamonds(p.bm, b.empty, false));
        ASSERT_EQ(diamonds<WHITE>(b), slowdiamonds(p.wm, b.empty, true));
        found += diamonds<BLACK>(b) + diamonds<WHITE>(b);
    }
    // Without a minimum the comparison could pass on boards that hold no diamond at all, with both
    // versions returning 0.
    EXPECT_GT(found, 5);
}

// Black's lines (king; next; beyond) toward its back rank.
const int pairlines[20][3] = {{17, 14, 10}, {18, 14, 9},  {18, 15, 11}, {19, 15, 10}, {20, 16, 11},
                              {21, 17, 14}, {22, 18, 15}, {23, 18, 14}, {23, 19, 16}, {24, 19, 15},
                              {25, 22, 18}, {26, 22, 17}, {26, 23, 19}, {27, 23, 18}, {28, 24, 19},
                              {29, 25, 22}, {30, 26, 23}, {31, 26, 22}, {31, 27, 24}, {32, 27, 23}};

int slowpairs(uint32_t kings, uint32_t men, bool white)
{
    int n = 0;
    for (int k = 1; k <= 32; k++) {
        // Each king counts once however many of its lines are filled: one on 18 with opposing men
        // on 14, 9, 15 and 11 still adds one.
        bool counted = false;
        for (const auto& line : pairlines) {
            auto at = [white](int s) { return white ? 33 - s : s; };
            if (at(line[0]) == k && on(kings, k) && on(men, at(line[1])) && on(men, at(line[2])))
                counted = true;
        }
        n += counted;
    }
    return n;
}

TEST(Shapes, KingPairsFollowTheListedLines)
{
    int found = 0;
    for (const Position& p : boards()) {
        Board b = boardof(p);
        ASSERT_EQ(kingpairs<BLACK>(b), slowpairs(p.bk, p.wm, false));
        ASSERT_EQ(kingpairs<WHITE>(b), slowpairs(p.wk, p.bm, true));
        found += kingpairs<BLACK>(b);
    }
    EXPECT_GT(found, 100);
}

// Squares one or two king steps away, whatever stands between.
uint32_t slowneighbourhood(uint32_t kings)
{
    uint32_t out = 0;
    for (int k = 1; k <= 32; k++) {
        if (!on(kings, k))
            continue;
        for (int dr = -2; dr <= 2; dr++)
            for (int dc = -2; dc <= 2; dc++) {
                bool onestep = (dr == 1 || dr == -1) && (dc == 1 || dc == -1);
                // Two diagonal steps end two columns away, two rows away or both. From 18 the
                // single steps reach 14, 15, 22 and 23, and the double ones 9, 10, 11, 17, 19, 25,
                // 26 and 27.
                bool twosteps = (dr == 0 && (dc == 2 || dc == -2)) || (dc == 0 && (dr == 2 || dr == -2)) ||
                                ((dr == 2 || dr == -2) && (dc == 2 || dc == -2));
                int s = squareat(rowof(k) + dr, columnof(k) + dc);
                if ((onestep || twosteps) && s)
                    out |= bitof(s);
            }
    }
    return out;
}

int slowinnercount(uint32_t x)
{
    int n = 0;
    for (int s = 1; s <= 32; s++) {
        int r = rowof(s), c = columnof(s);
        // Inner means that all four diagonal neighbours exist, so a man on the rim is never
        // counted, however close the king is.
        bool inner =
            squareat(r + 1, c + 1) && squareat(r + 1, c - 1) && squareat(r - 1, c + 1) && squareat(r - 1, c - 1);
        n += inner && on(x, s);
    }
    return n;
}

TEST(Shapes, NearMenFollowTheGeometry)
{
    for (const Position& p : boards()) {
        Board b = boardof(p);
        // The neighbourhoods of all the kings are merged first, so a man near two kings counts
        // once.
        ASSERT_EQ(nearmen<BLACK>(b), slowinnercount(p.wm & slowneighbourhood(p.bk)));
        ASSERT_EQ(nearmen<WHITE>(b), slowinnercount(p.bm & slowneighbourhood(p.wk)));
    }
}

// The mobility region of one king, square by square: a square is unsafe
// when it is inner, free, and an opposing piece next to it could jump over
// it into a free square, men only in their own forward direction.
uint32_t slowregion(const Position& p, int king, bool white)
{
    uint32_t occupied = p.bm | p.bk | p.wm | p.wk;
    uint32_t oppmen = white ? p.bm : p.wm, oppkings = white ? p.bk : p.wk;
    int oppforward = white ? 1 : -1;  // the row step of an opposing man's move
    // The king's starting square counts as free because the king leaves it when it moves. An
    // opposing piece may therefore land there when jumping over a neighbouring square.
    auto isfree = [&](int s) { return s != 0 && (s == king || !on(occupied, s)); };
    auto safe = [&](int x) {
        if (!isfree(x))
            return false;
        int r = rowof(x), c = columnof(x);
        for (int dr : {-1, 1})
            for (int dc : {-1, 1})
                if (!squareat(r + dr, c + dc))
                    return true;  // a square on the edge cannot be jumped
        // The edge test above has returned for any square lacking a neighbour, so y and beyond are
        // real squares here.
        for (int dr : {-1, 1})
            for (int dc : {-1, 1}) {
                int y = squareat(r + dr, c + dc), beyond = squareat(r - dr, c - dc);
                // The jumper travels from y over x, the opposite of dr. A white man on 22 attacks
                // 18 this way if 15 is free, but a white man on 15 does not attack 18 toward 22.
                bool jumper = on(oppkings, y) || (on(oppmen, y) && -dr == oppforward);
                if (jumper && isfree(beyond))
                    return false;
            }
        return true;
    };
    std::array<bool, 33> in{};
    // The start is entered without a safety test, so even an attacked king spreads to its
    // neighbours in the first round.
    in[king] = true;
    for (int step = 0; step < 3; step++) {
        // Spreading into a copy keeps a round to one step; writing into the same array would let
        // squares added in this round spread at once.
        std::array<bool, 33> next = in;
        for (int s = 1; s <= 32; s++)
            if (in[s])
                for (int dr : {-1, 1})
                    for (int dc : {-1, 1})
                        if (int t = squareat(rowof(s) + dr, columnof(s) + dc))
                            next[t] = true;
        // Filtering after every round stops the king from passing through unsafe or occupied
        // squares. It also covers squares already held, so an attacked starting square drops out
        // after the first round and the region can end up empty.
        for (int s = 1; s <= 32; s++)
            in[s] = next[s] && safe(s);
    }
    uint32_t out = 0;
    for (int s = 1; s <= 32; s++)
        if (in[s])
            out |= bitof(s);
    return out;
}

TEST(Shapes, KingRegionFollowsTheGeometry)
{
    int kings = 0, cramped = 0;
    for (const Position& p : boards()) {
        Board b = boardof(p);
        for (int s = 1; s <= 32; s++) {
            if (on(p.bk, s)) {
                uint32_t region = kingregion<BLACK>(b, bitof(s));
                ASSERT_EQ(region, slowregion(p, s, false)) << "black king on " << s;
                // A region of at most one square is the cramped case; the minimum below makes sure
                // such kings really occur, not only ones with room to move.
                cramped += countbits(region) <= 1;
                kings++;
            }
            if (on(p.wk, s)) {
                ASSERT_EQ(kingregion<WHITE>(b, bitof(s)), slowregion(p, s, true)) << "white king on " << s;
            }
        }
    }
    EXPECT_GT(kings, 10000);
    EXPECT_GT(cramped, 50);
}

TEST(Shapes, KingRegionExamples)
{
    // Alone on the board, a king reaches everything within three steps.
    Board lone = boardof({0, bitof(1), 0, 0});
    // The first round adds 5 and 6, the second 2, 9 and 10, the third 7, 13, 14 and 15. The king's
    // own square stays in, as an edge square cannot be jumped.
    EXPECT_EQ(kingregion<BLACK>(lone, bitof(1)), sq({1, 2, 5, 6, 7, 9, 10, 13, 14, 15}));
    // A king on 18 between a white man on 22 and an empty 15 stands
    // attacked; all its neighbours are taken or attacked too.
    Position p{0, bitof(18), bitof(22) | bitof(23) | bitof(14), bitof(11)};
    // Of the four neighbours only 15 is unoccupied, and the white king on 11 can jump it by
    // landing on 18, the square the black king would leave. The region is therefore empty.
    EXPECT_EQ(kingregion<BLACK>(boardof(p), bitof(18)), slowregion(p, 18, false));
    EXPECT_EQ(kingregion<BLACK>(boardof(p), bitof(18)) & bitof(18), 0u);
}

TEST(Shapes, MirrorIsTheWordReversed)
{
    std::vector<Position> all = boards();
    for (const Position& p : all) {
        EXPECT_EQ(mirrorbits(p.bm), flip(p.bm));
        EXPECT_EQ(mirrorbits(mirrorbits(p.wk)), p.wk);
        // Black's up-right seen from White's side is down-left.
        EXPECT_EQ(Side<WHITE>::aheadright(p.bm), mirrorbits(upright(mirrorbits(p.bm))));
        // White's directions must equal reversing the board, taking Black's step and reversing
        // back, including for men whose step would leave the board.
        EXPECT_EQ(Side<WHITE>::aheadleft(p.bm), mirrorbits(upleft(mirrorbits(p.bm))));
        EXPECT_EQ(Side<WHITE>::behindright(p.bm), mirrorbits(downright(mirrorbits(p.bm))));
        EXPECT_EQ(Side<WHITE>::behindleft(p.bm), mirrorbits(downleft(mirrorbits(p.bm))));
    }
    // Single squares tie the reversal to the numbering itself: 1 goes to 32 and 14 to 19.
    for (int s = 1; s <= 32; s++)
        EXPECT_EQ(mirrorbits(bitof(s)), bitof(33 - s));
}

}  // namespace
