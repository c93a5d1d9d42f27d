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

// The longest runlength not above n.
int runindex(uint64_t n)
{
    int r = 0;
    while (r + 1 < static_cast<int>(runlength.size()) && static_cast<uint64_t>(runlength[r + 1]) <= n)
        r++;
    return r;
}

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
    uint64_t i = 0;
    while (i < n) {
        // How far each value could run from i; past the end everything is free.
        uint64_t reach[4] = {0, 0, 0, 0};
        int open = 7;
        uint64_t j = i;
        for (; open && j - i < static_cast<uint64_t>(LONGEST); j++) {
            int v = j < n ? values.get(j) : FREE;
            if (v == FREE)
                continue;
            int closing = open & ~(1 << (v - 1));
            for (int w = 1; w <= 3; w++)
                if (closing & (1 << (w - 1)))
                    reach[w] = j - i;
            open &= 1 << (v - 1);
        }
        for (int w = 1; w <= 3; w++)
            if (open & (1 << (w - 1)))
                reach[w] = j - i;
        int best = 1;
        for (int w = 2; w <= 3; w++)
            if (reach[w] > reach[best])
                best = w;
        if (reach[best] >= static_cast<uint64_t>(runlength[0])) {
            int r = runindex(reach[best]);
            out.bytes.push_back(runbyte(best, r));
            i += runlength[r];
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
