// Evaluation speed: evaluations per second over positions met in random
// legal games, openings through king endings.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "board/bitcount.h"
#include "board/legalmoves.h"
#include "board/piececounts.h"
#include "board/squares.h"
#include "eval/evaluation.h"

namespace
{

struct Leaf {
    Position position;
    int colour;
    int bm, bk, wm, wk; // the counters the search would hold
};

// Every position of 400 games of random legal moves from the start, with a
// fixed seed so every run measures the same set.
const std::vector<Leaf>& leaves()
{
    static const std::vector<Leaf> all = [] {
        initbitcount();
        initmaterialtable();
        initbackranktables();
        std::mt19937 rng(1234);
        std::vector<Leaf> out;
        for (int game = 0; game < 400; game++) {
            Position p{0, 0, 0, 0};
            for (int s = 1; s <= 12; s++)
                p.bm |= squaremask(s);
            for (int s = 21; s <= 32; s++)
                p.wm |= squaremask(s);
            int colour = BLACK;
            for (int ply = 0; ply < 160; ply++) {
                setpiececounts(p);
                if (bmcount + bkcount == 0 || wmcount + wkcount == 0)
                    break;
                out.push_back({p, colour, bmcount, bkcount, wmcount, wkcount});
                Move moves[MAXMOVES];
                int n = legalmoves(p, colour, moves);
                if (n == 0)
                    break;
                domove(p, moves[rng() % static_cast<unsigned>(n)]);
                colour ^= 3;
            }
        }
        return out;
    }();
    return all;
}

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

} // namespace
