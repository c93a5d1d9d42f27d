// Clearing the transposition table, which every move request does first:
// with the largest table it must stay well inside a short request's hard
// limit (0.2 s for a 0.05 s budget).
#include <benchmark/benchmark.h>

#include "search/hashtable.h"

static void BM_ClearLargestTable(benchmark::State& state)
{
    int saved = hashentries;
    // The largest table "set hashsize" allows: 2047 MB.
    if (!resizehashtable(2047 * 131072)) {
        state.SkipWithError("no memory for a 2047 MB table");
        return;
    }
    for (auto _ : state) {
        clearhashtable();
        benchmark::DoNotOptimize(hashtable);
    }
    resizehashtable(saved);
}
BENCHMARK(BM_ClearLargestTable)->Unit(benchmark::kMillisecond)->Iterations(10);
