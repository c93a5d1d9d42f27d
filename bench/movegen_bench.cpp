// The search's move generation: scored move lists per second over positions
// met in random legal games, the way a search node asks for them.
#include <benchmark/benchmark.h>

#include <vector>

#include "board/captures.h"
#include "board/legalmoves.h"
#include "board/quietmoves.h"
#include "randomleaves.h"

namespace {

void BM_SearchMoveLists(benchmark::State& state)
{
    const std::vector<Leaf>& all = leaves();
    Move movelist[MAXMOVES];
    int scores[MAXMOVES];
    for (auto _ : state) {
        int sum = 0;
        for (const Leaf& l : all) {
            int n = testcapture(l.position, l.colour)
                        ? generatecaptures(l.position, movelist, scores, l.colour, NOMOVE)
                        : generatemoves(l.position, movelist, scores, l.colour, NOMOVE, 0);
            sum += n ? scores[n - 1] : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_SearchMoveLists)->Unit(benchmark::kMicrosecond);

// The unscored lists the tools and perft's upper plies take.
void BM_LegalMoves(benchmark::State& state)
{
    const std::vector<Leaf>& all = leaves();
    Move movelist[MAXMOVES];
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const Leaf& l : all) {
            int n = legalmoves(l.position, l.colour, movelist);
            sum += n ? movelist[n - 1].bm : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_LegalMoves)->Unit(benchmark::kMicrosecond);

}  // namespace
