/*
 * Keeps one pointer per slice in a flat vector indexed by slicenumber, null until slice or install
 * fills it. Lookups turn a position into a slice and an index within it; ifsettled answers 0 for a
 * null entry or an unknown value, and blacktomove treats that 0 as fatal.
 */
#include "dbgen/solvedtable.h"

#include <cstdio>
#include <cstdlib>

#include "egdb/dbresults.h"

SolvedTable::SolvedTable() : slices_(SLICENUMBERS) {}

ValueArray* SolvedTable::slice(const SliceKey& k)
{
    std::unique_ptr<ValueArray>& s = slices_[slicenumber(k)];
    if (!s)
        s = std::make_unique<ValueArray>(slicesize(k));
    return s.get();
}

void SolvedTable::install(const SliceKey& k, ValueArray values)
{
    slices_[slicenumber(k)] = std::make_unique<ValueArray>(std::move(values));
}

const ValueArray* SolvedTable::find(const SliceKey& k) const
{
    return slices_[slicenumber(k)].get();
}

int SolvedTable::blacktomove(const Position& p) const
{
    if (int v = ifsettled(p))
        return v;
    // Only a fault in the build order can get here; a wrong value would
    // spread silently through everything built on it.
    SliceKey k = slicekey(p, 0);
    std::fprintf(stderr, "dbgen: slice %d%d%d%d ranks %d %d looked up before it was built\n", k.nbm, k.nbk, k.nwm,
                 k.nwk, k.bmrank, k.wmrank);
    std::abort();
}

int SolvedTable::ifsettled(const Position& p) const
{
    // A side without pieces is decided before slicekey is asked.
    if ((p.bm | p.bk) == 0)
        return DB_LOSS;
    if ((p.wm | p.wk) == 0)
        return DB_WIN;
    SliceKey k = slicekey(p, 0);
    const ValueArray* s = find(k);
    return s ? s->get(positionindex(p, k)) : 0;
}

void SolvedTable::release(const SliceKey& any)
{
    // The ranks in any are ignored: all 49 rank pairs are cleared, and resetting a null entry does
    // nothing.
    for (int br = 0; br < 7; br++)
        for (int wr = 0; wr < 7; wr++)
            slices_[slicenumber({any.nbm, any.nbk, any.nwm, any.nwk, br, wr, 0})].reset();
}

void SolvedTable::releasepair(int nbm, int nbk, int nwm, int nwk)
{
    release({nbm, nbk, nwm, nwk, 0, 0, 0});
    release({nwm, nwk, nbm, nbk, 0, 0, 0});
}
