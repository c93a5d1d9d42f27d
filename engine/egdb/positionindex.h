// Where a position lies in the endgame database: its slice (the piece
// counts, the rows of the most advanced man of each side and the side to
// move) and its index inside the slice. The generator that writes the files
// and the lookup that reads them both number positions with these functions.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "board/position.h"

// binomial[n][k] for 0 <= n, k <= 32; 0 for k > n.
struct BinomialTable {
    uint32_t v[33][33];
};
constexpr BinomialTable makebinomial()
{
    BinomialTable t{};
    for (int n = 0; n <= 32; n++) {
        t.v[n][0] = 1;
        for (int k = 1; k <= n; k++)
            t.v[n][k] = t.v[n - 1][k - 1] + (k <= n - 1 ? t.v[n - 1][k] : 0);
    }
    return t;
}
inline constexpr BinomialTable binomial = makebinomial();

// Bit i to bit 31 - i: the half-turn of the board.
inline uint32_t bitreverse(uint32_t x)
{
    x = ((x >> 1) & 0x55555555) | ((x & 0x55555555) << 1);
    x = ((x >> 2) & 0x33333333) | ((x & 0x33333333) << 2);
    x = ((x >> 4) & 0x0F0F0F0F) | ((x & 0x0F0F0F0F) << 4);
    return __builtin_bswap32(x);
}

// The board turned half round with the colours exchanged; the side to move
// changes with it.
inline Position reversecolours(const Position& p)
{
    return {bitreverse(p.wm), bitreverse(p.wk), bitreverse(p.bm), bitreverse(p.bk)};
}

// A slice: side 0 is black to move, 1 white. The ranks are the rows 0..6 of
// each side's most advanced man, counted from its own side, and 0 for a side
// without men.
struct SliceKey {
    int nbm, nbk, nwm, nwk, bmrank, wmrank, side;
};

inline bool samekey(const SliceKey& a, const SliceKey& b)
{
    return a.nbm == b.nbm && a.nbk == b.nbk && a.nwm == b.nwm && a.nwk == b.nwk && a.bmrank == b.bmrank &&
           a.wmrank == b.wmrank && a.side == b.side;
}

inline int blackrank(uint32_t bm)
{
    return bm ? (31 - std::countl_zero(bm)) / 4 : 0;
}
inline int whiterank(uint32_t wm)
{
    return wm ? (31 - std::countr_zero(wm)) / 4 : 0;
}

inline SliceKey slicekey(const Position& p, int side)
{
    return {std::popcount(p.bm),
            std::popcount(p.bk),
            std::popcount(p.wm),
            std::popcount(p.wk),
            blackrank(p.bm),
            whiterank(p.wm),
            side};
}

// Positive when the lookup turns the board and exchanges the colours: white
// has more pieces, or as many with more kings, or a more advanced leading
// man, or all that equal and white to move. Only slices with a key of 0 or
// less are stored.
inline int orientationkey(const SliceKey& k)
{
    return ((k.nwk - k.nbk) * 4112 + (k.nwm - k.nbm) * 4096 + k.wmrank - k.bmrank) * 16 + k.side;
}

inline SliceKey reversekey(const SliceKey& k)
{
    return {k.nwm, k.nwk, k.nbm, k.nbk, k.wmrank, k.bmrank, k.side ^ 1};
}

// Placements of n men whose most advanced lies in row rank: the rows
// 0..rank hold them all, and row rank at least one.
inline uint32_t menconfigurations(int n, int rank)
{
    return n > 0 ? binomial.v[4 * rank + 4][n] - binomial.v[4 * rank][n] : 1;
}

// The dimensions of a slice, fastest varying first: black men, white men,
// black kings (on the squares without men), white kings (on the squares
// left).
struct SliceShape {
    uint32_t bmcount, wmcount, bkcount, wkcount;
};

inline SliceShape sliceshape(const SliceKey& k)
{
    return {menconfigurations(k.nbm, k.bmrank), menconfigurations(k.nwm, k.wmrank),
            binomial.v[32 - k.nbm - k.nwm][k.nbk], binomial.v[32 - k.nbm - k.nwm - k.nbk][k.nwk]};
}

// Number of indices of the slice, positions with overlapping men included.
inline uint64_t slicesize(const SliceKey& k)
{
    SliceShape s = sliceshape(k);
    return uint64_t{s.bmcount} * s.wmcount * s.bkcount * s.wkcount;
}

// The index of p inside its slice k (k as slicekey gives it).
uint32_t positionindex(const Position& p, const SliceKey& k);

// The position at index in slice k. Returns false, with p undefined, when
// the index places a black and a white man on one square: such indices hold
// no position.
bool indexposition(uint32_t index, const SliceKey& k, Position* p);
