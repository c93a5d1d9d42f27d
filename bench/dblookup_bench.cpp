// Database lookups per second from the cache, over a fixed set of positions
// of the installed set (db/ below TOLM_DATA, else the current directory).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <random>
#include <vector>

#include "board/captures.h"
#include "egdb/database.h"

namespace {

struct Probe {
    Position position;
    int side;
};

// Boards of black and white pieces, each side's count drawn from its
// range, at most the installed number in all, with no capture for either
// side: what the search asks for.
std::vector<Probe> drawprobes(int fewest, int most, uint32_t seed)
{
    std::vector<Probe> out;
    std::mt19937 rng(seed);
    while (maxpieces > 0 && out.size() < 65536) {
        Position p{0, 0, 0, 0};
        int black = fewest + static_cast<int>(rng() % (most - fewest + 1));
        int white = fewest + static_cast<int>(rng() % (most - fewest + 1));
        if (black + white > maxpieces)
            continue;
        for (int n = 0; n < black + white; n++) {
            uint32_t bit;
            do
                bit = uint32_t{1} << (rng() % 32);
            while ((p.bm | p.bk | p.wm | p.wk) & bit);
            bool king = rng() % 2 == 0;
            if (n < black)
                (king || (bit & 0xF0000000) ? p.bk : p.bm) |= bit;
            else
                (king || (bit & 0x0000000F) ? p.wk : p.wm) |= bit;
        }
        if (!testcapture(p, BLACK) && !testcapture(p, WHITE))
            out.push_back({p, static_cast<int>(rng() % 2)});
    }
    return out;
}

void startdatabase()
{
    static bool started = [] {
        if (const char* data = std::getenv("TOLM_DATA"))
            if (chdir(data) != 0)
                return false;
        static char text[1024];
        dbinit(text);
        return true;
    }();
    (void)started;
}

// Up to three a side.
const std::vector<Probe>& probes()
{
    startdatabase();
    static const std::vector<Probe> all = drawprobes(1, 3, 2024);
    return all;
}

// Four against four, with an 8-piece installation.
const std::vector<Probe>& eightpieceprobes()
{
    startdatabase();
    static const std::vector<Probe> all = maxpieces == 8 ? drawprobes(4, 4, 2025) : std::vector<Probe>{};
    return all;
}

void lookups(benchmark::State& state, const std::vector<Probe>& all, int cacheonly, const char* missing)
{
    if (all.empty()) {
        state.SkipWithError(missing);
        return;
    }
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Probe& p = all[i++ & (all.size() - 1)];
        int r = dblookup(p.position, p.side, cacheonly);
        hits += r >= DB_WIN && r <= DB_DRAW;
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["answered"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
    state.counters["pieces"] = maxpieces;
}

void BM_DbLookupFromCache(benchmark::State& state)
{
    lookups(state, probes(), 1, "no endgame database installed (make db, or TOLM_DATA)");
}
BENCHMARK(BM_DbLookupFromCache);

// The 8-piece files are far larger than the cache: most of these lookups
// read their block from disk (from the system's file cache once it holds
// the files), as the search's deep nodes do.
void BM_DbLookupEightPieces(benchmark::State& state)
{
    lookups(state, eightpieceprobes(), 0, "no 8-piece database installed (make db8, or TOLM_DATA)");
}
BENCHMARK(BM_DbLookupEightPieces);

}  // namespace
