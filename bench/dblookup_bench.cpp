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

// Boards of up to the installed number of pieces, three at most a side,
// with no capture for either side: what the search asks for.
const std::vector<Probe>& probes()
{
    static const std::vector<Probe> all = [] {
        if (const char* data = std::getenv("TOLM_DATA"))
            if (chdir(data) != 0)
                return std::vector<Probe>{};
        static char text[1024];
        dbinit(text);
        std::vector<Probe> out;
        std::mt19937 rng(2024);
        while (maxpieces > 0 && out.size() < 65536) {
            Position p{0, 0, 0, 0};
            int black = 1 + rng() % 3, white = 1 + rng() % 3;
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
    }();
    return all;
}

void BM_DbLookupFromCache(benchmark::State& state)
{
    const std::vector<Probe>& all = probes();
    if (all.empty()) {
        state.SkipWithError("no endgame database installed (make db, or TOLM_DATA)");
        return;
    }
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Probe& p = all[i++ & (all.size() - 1)];
        int r = dblookup(p.position, p.side, 1);
        hits += r >= DB_WIN && r <= DB_DRAW;
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["answered"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
    state.counters["pieces"] = maxpieces;
}
BENCHMARK(BM_DbLookupFromCache);

}  // namespace
