// The values the generator has settled, one array per slice with black to
// move; a position with white to move is looked up after the half-turn.
#pragma once

#include <memory>
#include <vector>

#include "dbgen/valuearray.h"
#include "egdb/positionindex.h"

class SolvedTable {
public:
    SolvedTable();

    // The array of slice k (black to move), made on first use.
    ValueArray* slice(const SliceKey& k);
    // Puts values in as slice k.
    void install(const SliceKey& k, ValueArray values);
    const ValueArray* find(const SliceKey& k) const;

    // The value of p for black to move: 1 win, 2 loss, 3 draw. A side
    // without pieces needs no array. The slice must have been settled.
    int blacktomove(const Position& p) const;

    int whitetomove(const Position& p) const { return blacktomove(reversecolours(p)); }

    // The same where the slice may not be settled: 0 then.
    int ifsettled(const Position& p) const;

    // Drops the arrays of a class's slices.
    void release(const SliceKey& any);
    // Drops the arrays of both classes of the pair of c.
    void releasepair(int nbm, int nbk, int nwm, int nwk);

private:
    std::vector<std::unique_ptr<ValueArray>> slices_;
};

// Flat number of a slice with black to move, for tables over all slices.
inline int slicenumber(const SliceKey& k)
{
    return ((((k.nbm * 5 + k.nbk) * 5 + k.nwm) * 5 + k.nwk) * 7 + k.bmrank) * 7 + k.wmrank;
}
constexpr int SLICENUMBERS = 5 * 5 * 5 * 5 * 7 * 7;
