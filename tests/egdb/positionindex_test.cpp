// The position index: a bijection between the positions of each slice and
// 0 .. size - 1 less the indices whose men overlap, with slices counted by
// an enumeration of their own.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "egdb/positionindex.h"
#include "support/positions.h"
#include "support/reference.h"
#include "support/squarelist.h"

namespace {

int flat(const SliceKey& k)
{
    return (((((k.nbm * 5 + k.nbk) * 5 + k.nwm) * 5 + k.nwk) * 7 + k.bmrank) * 7 + k.wmrank);
}

// Every set of n squares out of allowed (square numbers), as bitboards.
void subsets(const std::vector<int>& allowed, int n, size_t from, uint32_t chosen, std::vector<uint32_t>* out)
{
    if (n == 0) {
        out->push_back(chosen);
        return;
    }
    for (size_t i = from; i < allowed.size(); i++)
        subsets(allowed, n - 1, i + 1, chosen | reference::bitof(allowed[i]), out);
}

std::vector<uint32_t> placements(int n, bool man, int crownrow)
{
    std::vector<int> allowed;
    for (int s = 1; s <= 32; s++)
        if (!man || reference::rowof(s) != crownrow)
            allowed.push_back(s);
    std::vector<uint32_t> out;
    subsets(allowed, n, 0, 0, &out);
    return out;
}

// Rows counted from each side's own back rank, from the square numbers.
int leadingrow(uint32_t men, bool black)
{
    int best = 0;
    for (int s = 1; s <= 32; s++)
        if (men & reference::bitof(s))
            best = std::max(best, black ? reference::rowof(s) : 7 - reference::rowof(s));
    return best;
}

std::vector<SliceKey> slicesof(int nbm, int nbk, int nwm, int nwk)
{
    std::vector<SliceKey> out;
    for (int br = 0; br <= (nbm ? 6 : 0); br++)
        for (int wr = 0; wr <= (nwm ? 6 : 0); wr++)
            out.push_back({nbm, nbk, nwm, nwk, br, wr, 0});
    return out;
}

TEST(PositionIndex, IsABijectionOnEverySliceUpToFourPieces)
{
    for (int nbm = 0; nbm <= 3; nbm++)
        for (int nbk = 0; nbm + nbk <= 3; nbk++)
            for (int nwm = 0; nwm <= 3; nwm++)
                for (int nwk = 0; nwm + nwk <= 3; nwk++) {
                    if (nbm + nbk + nwm + nwk > 4 || nbm + nbk == 0 || nwm + nwk == 0)
                        continue;
                    // Positions per slice by enumerating the placements.
                    std::map<int, uint64_t> expected;
                    for (uint32_t bm : placements(nbm, true, 7))
                        for (uint32_t wm : placements(nwm, true, 0)) {
                            if (bm & wm)
                                continue;
                            for (uint32_t bk : placements(nbk, false, 0))
                                for (uint32_t wk : placements(nwk, false, 0))
                                    if (!((bm | wm) & bk) && !((bm | wm | bk) & wk))
                                        expected[flat(
                                            {nbm, nbk, nwm, nwk, leadingrow(bm, true), leadingrow(wm, false), 0})]++;
                        }
                    for (const SliceKey& k : slicesof(nbm, nbk, nwm, nwk)) {
                        uint64_t valid = 0;
                        for (uint64_t i = 0; i < slicesize(k); i++) {
                            Position p;
                            if (!indexposition(static_cast<uint32_t>(i), k, &p))
                                continue;
                            valid++;
                            SliceKey got = slicekey(p, 0);
                            ASSERT_TRUE(samekey(got, k)) << nbm << nbk << nwm << nwk << " index " << i;
                            ASSERT_EQ(positionindex(p, k), i) << nbm << nbk << nwm << nwk << " index " << i;
                        }
                        EXPECT_EQ(valid, expected[flat(k)])
                            << nbm << nbk << nwm << nwk << " ranks " << k.bmrank << "/" << k.wmrank;
                    }
                }
}

TEST(PositionIndex, RoundTripsLargerPositions)
{
    // Random boards with up to four pieces a side: the index lies inside the
    // slice and gives the position back.
    for (const Sample& s : randomsparse(8, 20000, 4)) {
        Position p = s.position;
        SliceKey k = slicekey(p, s.colour == BLACK ? 0 : 1);
        if (p.bm & 0xF0000000 || p.wm & 0x0000000F)
            continue;
        uint32_t i = positionindex(p, k);
        ASSERT_LT(i, slicesize(k));
        Position q;
        ASSERT_TRUE(indexposition(i, k, &q));
        EXPECT_TRUE(sameposition(p, q));
    }
}

TEST(PositionIndex, WorkedValues)
{
    // The first index of a slice has every piece as low as it can go: a
    // black man leading on row 2 is on the lowest square of that row
    // (square 12, bit 8), below it nothing; a lone black king on square 4
    // (bit 0) when no man takes it.
    SliceKey k{1, 0, 0, 1, 2, 0, 0};
    Position p;
    ASSERT_TRUE(indexposition(0, k, &p));
    EXPECT_EQ(p.bm, sq({12}));
    EXPECT_EQ(p.wk, sq({4}));
    // One black man in a row: four placements; the white king index counts
    // the 31 squares left, the man's square skipped.
    EXPECT_EQ(slicesize(k), 4u * 31u);
    Position last{sq({9}), 0, 0, sq({29})};
    EXPECT_EQ(positionindex(last, k), 4u * 31u - 1);
    // White men count from white's side: a white man on square 21 is on row
    // 2 from white's back rank.
    EXPECT_EQ(slicekey({0, sq({1}), sq({21}), 0}, 1).wmrank, 2);
}

TEST(PositionIndex, OrientationKeyPicksTheStoredColours)
{
    struct Case {
        SliceKey k;
        bool reversed;
    } cases[] = {
        {{0, 1, 0, 2, 0, 0, 0}, true},   // white has more pieces
        {{0, 2, 0, 1, 0, 0, 1}, false},  // black has more, either side to move
        {{1, 0, 0, 1, 3, 0, 0}, true},   // as many pieces, white more kings
        {{1, 0, 1, 0, 2, 4, 0}, true},   // equal kings, white's man further on
        {{1, 0, 1, 0, 4, 2, 1}, false},  // black's man further on
        {{0, 1, 0, 1, 0, 0, 1}, true},   // all equal: white to move turns
        {{0, 1, 0, 1, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orientationkey(c.k) > 0, c.reversed) << c.k.nbm << c.k.nbk << c.k.nwm << c.k.nwk;
        if (c.reversed) {
            EXPECT_LE(orientationkey(reversekey(c.k)), 0);
        }
    }
    // The half-turn is the board's rotation with the colours exchanged.
    for (const Sample& s : randomsparse(3, 500, 4)) {
        Position r = reversecolours(s.position);
        Position m = mirrored(s.position);
        EXPECT_TRUE(sameposition(r, m));
    }
}

}  // namespace
