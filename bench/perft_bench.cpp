// Move generation speed: perft of the start position and of a king ending.
#include <benchmark/benchmark.h>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "board/perft.h"
#include "board/squares.h"

namespace {

// Twelve pieces a side, on squares 1 to 12 and 21 to 32, with 13 to 20 left empty.
Position start()
{
    Position p{0, 0, 0, 0};
    for (int s = 1; s <= 12; s++)
        p.bm |= squaremask(s);
    for (int s = 21; s <= 32; s++)
        p.wm |= squaremask(s);
    return p;
}

void BM_PerftStart(benchmark::State& state)
{
    // Fills the table that countbits reads. Both benchmarks do this for themselves, since a filter
    // may run just one of them.
    initbitcount();
    Position p = start();
    uint64_t leaves = 0;
    for (auto _ : state)
        leaves = perft(p, BLACK, static_cast<int>(state.range(0)));
    // The counter multiplies this value by the iterations and divides by the elapsed time, so
    // leaves must hold the count of one perft, not a sum.
    state.counters["leaves/s"] =
        benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PerftStart)->Arg(9)->Arg(11)->Unit(benchmark::kMillisecond);

void BM_PerftKings(benchmark::State& state)
{
    initbitcount();
    Position p{squaremask(9) | squaremask(11), squaremask(15) | squaremask(6), squaremask(22) | squaremask(24),
               squaremask(26) | squaremask(18)};
    uint64_t leaves = 0;
    for (auto _ : state)
        leaves = perft(p, BLACK, 7);
    state.counters["leaves/s"] =
        benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PerftKings)->Unit(benchmark::kMillisecond);

}  // namespace
