#include "egdb/positionindex.h"

#include <vector>

namespace {

// Rank of a set of squares among the sets of as many squares, in the order
// of their highest square, then the next, and so on: the k-th square from
// the bottom, on place b, counts binomial(b, k).
inline uint32_t combinationrank(uint32_t places)
{
    uint32_t r = 0;
    for (int k = 1; places; k++, places &= places - 1)
        r += binomial.v[std::countr_zero(places)][k];
    return r;
}

// The set of n places of that rank, searched.
uint32_t searchcombination(uint32_t rank, int n)
{
    uint32_t places = 0;
    int b = 31;
    for (int k = n; k >= 1; k--) {
        while (binomial.v[b][k] > rank)
            b--;
        places |= uint32_t{1} << b;
        rank -= binomial.v[b][k];
        b--;
    }
    return places;
}

// Sets of up to TABLED places by rank: every set of a database slice but
// those of a side with more pieces of one kind.
constexpr int TABLED = 4;
struct CombinationTable {
    std::vector<uint32_t> sets[TABLED + 1];
    CombinationTable()
    {
        for (int n = 1; n <= TABLED; n++) {
            sets[n].resize(binomial.v[32][n]);
            for (uint32_t r = 0; r < sets[n].size(); r++)
                sets[n][r] = searchcombination(r, n);
        }
    }
};

inline uint32_t combinationat(uint32_t rank, int n)
{
    static const CombinationTable table;
    return n <= TABLED ? table.sets[n][rank] : searchcombination(rank, n);
}

// Places counted over the free squares only: place r is the r-th square
// (from bit 0) that is not in taken.
inline uint32_t toplaces(uint32_t squares, uint32_t taken)
{
    uint32_t places = 0;
    for (; squares; squares &= squares - 1) {
        uint32_t bit = squares & -squares;
        places |= bit >> std::popcount(taken & (bit - 1));
    }
    return places;
}

inline uint32_t tosquares(uint32_t places, uint32_t taken)
{
    uint32_t squares = 0;
    for (; places; places &= places - 1) {
        int b = std::countr_zero(places);
        // Step over every taken square at or below the place reached.
        for (uint32_t t = taken; t; t &= t - 1) {
            if (std::countr_zero(t) > b)
                break;
            b++;
        }
        squares |= uint32_t{1} << b;
    }
    return squares;
}

inline uint32_t menoffset(int n, int rank)
{
    return rank > 0 ? binomial.v[4 * rank][n] : 0;
}

}  // namespace

uint32_t positionindex(const Position& p, const SliceKey& k)
{
    SliceShape s = sliceshape(k);
    uint32_t men = p.bm | p.wm;
    uint32_t bmi = combinationrank(p.bm) - menoffset(k.nbm, k.bmrank);
    uint32_t wmi = combinationrank(bitreverse(p.wm)) - menoffset(k.nwm, k.wmrank);
    uint32_t bki = combinationrank(toplaces(p.bk, men));
    uint32_t wki = combinationrank(toplaces(p.wk, men | p.bk));
    return bmi + s.bmcount * (wmi + s.wmcount * (bki + s.bkcount * wki));
}

bool indexposition(uint32_t index, const SliceKey& k, Position* p)
{
    SliceShape s = sliceshape(k);
    uint32_t bmi = index % s.bmcount;
    index /= s.bmcount;
    uint32_t wmi = index % s.wmcount;
    index /= s.wmcount;
    uint32_t bki = index % s.bkcount;
    uint32_t wki = index / s.bkcount;
    p->bm = k.nbm ? combinationat(bmi + menoffset(k.nbm, k.bmrank), k.nbm) : 0;
    p->wm = k.nwm ? bitreverse(combinationat(wmi + menoffset(k.nwm, k.wmrank), k.nwm)) : 0;
    if (p->bm & p->wm)
        return false;
    uint32_t men = p->bm | p->wm;
    p->bk = k.nbk ? tosquares(combinationat(bki, k.nbk), men) : 0;
    p->wk = k.nwk ? tosquares(combinationat(wki, k.nwk), men | p->bk) : 0;
    return true;
}
