/*
 * Decodes the slices of a set's index and data files into value arrays and answers position
 * queries from them. Filling must come first; a lookup then turns the position to the stored
 * orientation and finds its slice under the same number that filling used.
 */
#include "storedset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "dbgen/databasefile.h"
#include "dbgen/dbreader.h"

int storedslicenumber(const SliceKey& k)
{
    // Mixed radix: numbers stay distinct while each piece count is 0 to 4, each rank 0 to 6 and
    // side 0 or 1.
    return (((((k.nbm * 5 + k.nbk) * 5 + k.nwm) * 5 + k.nwk) * 7 + k.bmrank) * 7 + k.wmrank) * 2 + k.side;
}

void readstoredset(const std::string& folder, int pieces, StoredSet* set)
{
    for (int n = 2; n <= pieces; n++) {
        std::vector<IndexedSlice> slices;
        std::string error;
        ASSERT_TRUE(readindexfile(folder + "/" + indexfilename(n), &slices, &error)) << error;
        std::ifstream in(folder + "/" + datafilename(n), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const IndexedSlice& s : slices) {
            ValueArray v;
            ASSERT_TRUE(decodeslice(s, data, &v, &error)) << error;
            set->slices[storedslicenumber(s.key)] = std::move(v);
        }
    }
}

int storedvalue(const StoredSet& set, const Position& p, int colour)
{
    SliceKey k = slicekey(p, colour == BLACK ? 0 : 1);
    Position q = p;
    // Position and key must turn together, since the index is computed from both.
    if (orientationkey(k) > 0) {
        q = reversecolours(p);
        k = reversekey(k);
    }
    auto it = set.slices.find(storedslicenumber(k));
    return it == set.slices.end() ? 0 : it->second.get(positionindex(q, k));
}
