// Evaluation speed: evaluations per second over positions met in random
// legal games, openings through king endings.
#include <benchmark/benchmark.h>

#include <vector>

#include "board/piececounts.h"
#include "eval/evaluation.h"
#include "randomleaves.h"

namespace {

void run(benchmark::State& state, int alpha, int beta)
{
    const std::vector<Leaf>& all = leaves();
    for (auto _ : state) {
        int sum = 0;
        for (const Leaf& l : all) {
            bmcount = l.bm;
            bkcount = l.bk;
            wmcount = l.wm;
            wkcount = l.wk;
            int error = 0;
            sum += evaluation(l.position, l.colour, alpha, beta, &error) + error;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(all.size()));
    state.counters["positions"] = static_cast<double>(all.size());
}

// The full window: the positional pass runs on every leaf.
void BM_EvaluationFullWindow(benchmark::State& state)
{
    run(state, -2000, 2000);
}
BENCHMARK(BM_EvaluationFullWindow)->Unit(benchmark::kMicrosecond);

// A null window at 0, as the search probes: material far from it is cut.
void BM_EvaluationNullWindow(benchmark::State& state)
{
    run(state, -1, 0);
}
BENCHMARK(BM_EvaluationNullWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
