#include "dbgen/blockestimate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <vector>

#include "board/captures.h"
#include "board/quietmoves.h"
#include "dbgen/databasefile.h"
#include "dbgen/slicecoder.h"
#include "egdb/blockcoding.h"
#include "egdb/dbresults.h"

namespace {

// Plies of the search for a likely value: the side's move and the reply,
// captures followed to their end.
constexpr int PLIES = 2;

// A window of consecutive positions: long beside the longest run a byte
// codes, so that its coding is the slice's.
constexpr uint64_t WINDOW = 1 << 11;

int settledvalue(const SolvedTable& table, const Position& p, int colour, int level)
{
    // Positions of the class's own level are left to the search, settled or
    // not, so that a class's likely coding is made the same way whatever is
    // settled already.
    if (std::popcount(p.bm | p.bk | p.wm | p.wk) >= level && (p.bm | p.bk) && (p.wm | p.wk))
        return 0;
    return colour == BLACK ? table.ifsettled(p) : table.ifsettled(reversecolours(p));
}

struct Window {
    size_t slice;
    uint64_t begin, end;
};

}  // namespace

int likelyvalue(const SolvedTable& table, const Position& p, int colour, int plies, int level)
{
    if (int v = settledvalue(table, p, colour, level))
        return v;
    bool capture = testcapture(p, colour);
    if (!capture && plies == 0)
        return 0;
    Move moves[MAXMOVES];
    int scores[MAXMOVES];
    int n = capture ? generatecaptures(p, moves, scores, colour, NOMOVE) : listquietmoves(p, moves, colour);
    bool open = false, draw = false;
    for (int m = 0; m < n; m++) {
        Position q = p;
        domove(q, moves[m]);
        int v = likelyvalue(table, q, colour ^ 3, capture ? plies : plies - 1, level);
        if (v == DB_LOSS)
            return DB_WIN;
        open = open || v == 0;
        draw = draw || v == DB_DRAW;
    }
    return open ? 0 : draw ? DB_DRAW : DB_LOSS;
}

BlockEstimate estimateblocks(const SolvedTable& table, const MaterialClass& c, bool settled,
                             const ParallelFor& parallel)
{
    std::vector<SliceKey> keys;
    for (const SliceKey& k : fileslices(fileofpair(c)))
        if (sameclass(namingclass(classof(k)), namingclass(c)))
            keys.push_back(k);
    uint64_t total = 0;
    for (const SliceKey& k : keys)
        total += slicesize(k);
    // Windows spread evenly over each slice, as many as its share of the
    // sample; a slice smaller than its windows is coded whole.
    std::vector<Window> windows;
    std::vector<uint64_t> sampled(keys.size(), 0);
    for (size_t s = 0; s < keys.size(); s++) {
        uint64_t size = slicesize(keys[s]);
        uint64_t want =
            std::max<uint64_t>(1, (SAMPLEPOSITIONS * size / std::max<uint64_t>(total, 1) + WINDOW - 1) / WINDOW);
        if (want * WINDOW >= size) {
            windows.push_back({s, 0, size});
            continue;
        }
        for (uint64_t j = 0; j < want; j++) {
            uint64_t begin = (2 * j + 1) * size / (2 * want) - WINDOW / 2;
            windows.push_back({s, begin, begin + WINDOW});
        }
    }
    std::vector<uint64_t> bytes(windows.size(), 0);
    parallel(windows.size(), [&](size_t w) {
        const Window& win = windows[w];
        const SliceKey& k = keys[win.slice];
        int colour = k.side == 0 ? BLACK : WHITE;
        ValueArray values(win.end - win.begin);
        for (uint64_t i = win.begin; i < win.end; i++) {
            int v = FREE;
            Position p;
            if (settled)
                v = filevalue(table, k, i);
            else if (indexposition(static_cast<uint32_t>(i), k, &p) && !testcapture(p, BLACK) &&
                     !testcapture(p, WHITE)) {
                // What the search leaves open counts as the draw most such
                // positions are.
                v = likelyvalue(table, p, colour, PLIES, pieces(c));
                v = v ? v : DB_DRAW;
            }
            values.set(i - win.begin, v);
        }
        // One value throughout is a window of the longest runs.
        CodedSlice coded = codeslice(values);
        bytes[w] = coded.single ? (values.size() + runlength.back() - 1) / runlength.back() : coded.bytes.size();
    });
    BlockEstimate out;
    std::vector<double> slicebytes(keys.size(), 0);
    for (size_t w = 0; w < windows.size(); w++)
        sampled[windows[w].slice] += windows[w].end - windows[w].begin;
    for (size_t w = 0; w < windows.size(); w++) {
        size_t s = windows[w].slice;
        slicebytes[s] +=
            static_cast<double>(bytes[w]) * static_cast<double>(slicesize(keys[s])) / static_cast<double>(sampled[s]);
    }
    for (size_t s = 0; s < keys.size(); s++) {
        out.blocks += slicebytes[s] / DBBLOCKSIZE;
        out.largestslice = std::max(out.largestslice, slicebytes[s] / DBBLOCKSIZE);
        out.sampled += sampled[s];
    }
    return out;
}

std::vector<MaterialClass> analogues(const MaterialClass& c)
{
    std::vector<MaterialClass> out;
    MaterialClass d = c;
    for (int* black : {&d.nbm, &d.nbk})
        for (int* white : {&d.nwm, &d.nwk}) {
            if (*black == 0 || *white == 0)
                continue;
            (*black)--;
            (*white)--;
            if (d.nbm + d.nbk > 0 && d.nwm + d.nwk > 0) {
                MaterialClass a = namingclass(d);
                if (std::none_of(out.begin(), out.end(), [&](const MaterialClass& x) { return sameclass(x, a); }))
                    out.push_back(a);
            }
            (*black)++;
            (*white)++;
        }
    return out;
}

double calibrate(const std::vector<double>& ratios)
{
    if (ratios.empty())
        return 1;
    double logs = 0;
    for (double r : ratios)
        logs += std::log(r);
    return std::exp(logs / static_cast<double>(ratios.size()));
}
