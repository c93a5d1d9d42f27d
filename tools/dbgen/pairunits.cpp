/*
 * Splits a class pair into units by the ranks of the leading men, and finds the memory its largest
 * unit takes.
 */
#include "dbgen/pairunits.h"

#include <algorithm>

#include "dbgen/retrograde.h"

std::vector<Unit> pairunits(const MaterialClass& c)
{
    bool symmetric = sameclass(c, reverseclass(c));
    std::vector<Unit> out;
    for (int br = highestrank(c.nbm); br >= 0; br--)
        for (int wr = highestrank(c.nwm); wr >= 0; wr--) {
            // The unit (wr, br) covers this one, so 1010 gives 28 units instead of 49.
            if (symmetric && wr > br)
                continue;
            SliceKey a{c.nbm, c.nbk, c.nwm, c.nwk, br, wr, 0};
            SliceKey b = partnerslice(a);
            // A slice that is its own partner is solved once, so its positions count once.
            out.push_back({a, slicesize(a) + (samekey(a, b) ? 0 : slicesize(b))});
        }
    return out;
}

std::string unitname(const SliceKey& k)
{
    return classname(classof(k)) + " ranks " + std::to_string(k.bmrank) + "/" + std::to_string(k.wmrank);
}

uint64_t largestunitmemory(const MaterialClass& c)
{
    uint64_t most = 0;
    for (const Unit& u : pairunits(c))
        most = std::max(most, unitmemory(u.size));
    return most;
}
