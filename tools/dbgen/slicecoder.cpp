#include "dbgen/slicecoder.h"

#include <algorithm>

#include "board/captures.h"
#include "egdb/blockcoding.h"
#include "egdb/dbresults.h"

ValueArray filevalues(const SolvedTable& table, const SliceKey& k, const ParallelFor& parallel)
{
    ValueArray out(slicesize(k));
    // Chunks of whole words, so that threads never share one.
    constexpr uint64_t CHUNK = 1 << 16;
    parallel((out.size() + CHUNK - 1) / CHUNK, [&](size_t c) {
        uint64_t end = std::min(out.size(), (c + 1) * CHUNK);
        for (uint64_t i = c * CHUNK; i < end; i++)
            if (int v = filevalue(table, k, i))
                out.set(i, v);
    });
    return out;
}

int filevalue(const SolvedTable& table, const SliceKey& k, uint64_t i)
{
    Position p;
    if (!indexposition(static_cast<uint32_t>(i), k, &p) || testcapture(p, BLACK) || testcapture(p, WHITE))
        return FREE;
    return k.side == 0 ? table.find(k)->get(i) : table.whitetomove(p);
}

namespace {

constexpr int LONGEST = runlength.back();
constexpr int RUNLENGTHS = static_cast<int>(runlength.size());

// For each n up to LONGEST, the longest run length not above n (its index),
// or -1 below the shortest.
struct LongestRuns {
    int8_t v[LONGEST + 1];
};
constexpr LongestRuns makelongestruns()
{
    LongestRuns t{};
    int k = -1;
    for (int n = 0; n <= LONGEST; n++) {
        while (k + 1 < RUNLENGTHS && runlength[k + 1] <= n)
            k++;
        t.v[n] = static_cast<int8_t>(k);
    }
    return t;
}
constexpr LongestRuns longestruns = makelongestruns();

// How many of the run lengths below the longest one a run could take are
// tried as well: a shorter run can let the next one start where it does
// better. Four give all but a tenth of a percent of what all would.
constexpr int SHORTER = 3;

// Bytes to the end are looked up this far ahead at most: a ring of that
// many places holds them.
constexpr uint64_t RING = 16384;
static_assert(RING > LONGEST);

}  // namespace

CodedSlice codeslice(const ValueArray& values)
{
    CodedSlice out;
    uint64_t n = values.size();
    int seen = 0;  // bit v - 1 for every value that counts
    for (uint64_t i = 0; i < n; i++)
        if (int v = values.get(i))
            seen |= 1 << (v - 1);
    if (seen == 0 || (seen & (seen - 1)) == 0) {
        out.single = seen == 0 ? DB_DRAW : std::countr_zero(static_cast<unsigned>(seen)) + 1;
        return out;
    }
    // The fewest bytes from each place to the end, found from the end
    // back, and the byte that starts them: four values (0), or a run
    // (1 + (value - 1) * 58 + its length's index) as long as the places
    // ahead of it allow one value, free places counting for any.
    std::vector<uint8_t> choice(n);
    std::vector<uint32_t> ring(RING, 0);
    auto after = [&](uint64_t j) { return j >= n ? 0u : ring[j % RING]; };
    // Past the end every place is free.
    int reach[4] = {0, LONGEST, LONGEST, LONGEST};
    for (uint64_t i = n; i-- > 0;) {
        int v = values.get(i);
        uint32_t best = 1 + after(i + 4);
        uint8_t pick = 0;
        for (int w = 1; w <= 3; w++) {
            reach[w] = v == FREE || v == w ? std::min(reach[w] + 1, LONGEST) : 0;
            int k = longestruns.v[reach[w]];
            for (int j = k; j >= 0 && j >= k - SHORTER; j--) {
                uint32_t c = 1 + after(i + static_cast<uint64_t>(runlength[j]));
                if (c < best) {
                    best = c;
                    pick = static_cast<uint8_t>(1 + (w - 1) * RUNLENGTHS + j);
                }
            }
        }
        ring[i % RING] = best;
        choice[i] = pick;
    }
    out.bytes.reserve(ring[0]);
    for (uint64_t i = 0; i < n;) {
        if (int pick = choice[i]) {
            int w = 1 + (pick - 1) / RUNLENGTHS, j = (pick - 1) % RUNLENGTHS;
            out.bytes.push_back(runbyte(w, j));
            i += static_cast<uint64_t>(runlength[j]);
            continue;
        }
        int d[4];
        for (int k = 0; k < 4; k++) {
            int v = i + k < n ? values.get(i + k) : FREE;
            d[k] = v == FREE ? DB_DRAW : v;
        }
        out.bytes.push_back(packbyte(d[0], d[1], d[2], d[3]));
        i += 4;
    }
    return out;
}

ValueArray decodedvalues(const CodedSlice& coded, uint64_t size)
{
    ValueArray out(size);
    uint64_t i = 0;
    if (coded.single)
        for (; i < size; i++)
            out.set(i, coded.single);
    for (size_t b = 0; b < coded.bytes.size() && i < size; b++) {
        uint8_t byte = coded.bytes[b];
        int length = bytetables.bytelength[byte];
        for (int d = 0; d < length && i < size; d++, i++)
            out.set(i, bytedecode(byte, byte > 80 ? 0 : d));
    }
    return out;
}

bool codedmatches(const CodedSlice& coded, const ValueArray& values)
{
    ValueArray decoded = decodedvalues(coded, values.size());
    for (uint64_t i = 0; i < values.size(); i++)
        if (int v = values.get(i); v != FREE && v != decoded.get(i))
            return false;
    return true;
}
