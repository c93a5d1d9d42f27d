// The network's cost per position: the first layer recomputed from the
// pieces against an accumulator kept up to date along the game (both
// sides' views, as a search would have to keep them), and the whole pass.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "net/inference.h"
#include "net/layers.h"
#include "randomleaves.h"

namespace {

// Weights do not change the cost: random ones, small enough not to wrap,
// in every bucket's stack; the count of buckets in use is set per run.
// One network for each width measured.
Network& benchnet(int width)
{
    static std::map<int, std::unique_ptr<Network>> nets;
    std::unique_ptr<Network>& net = nets[width];
    if (net != nullptr)
        return *net;
    net = std::make_unique<Network>();
    std::mt19937 rng(99);
    net->activationscale = 127;
    net->weightscale = 64;
    net->outputscale = 400;
    net->buckets = 1;
    net->h1 = width;
    net->h2 = NETH2;
    net->perspectives = 1;
    net->activation = NETCLIPPED;
    for (int i = 0; i < NETINPUTS * width; i++)
        net->w1[i] = static_cast<int16_t>(static_cast<int>(rng() % 401) - 200);
    for (int h = 0; h < width; h++)
        net->b1[h] = static_cast<int16_t>(static_cast<int>(rng() % 101) - 50);
    for (NetStack& stack : net->stacks) {
        for (int i = 0; i < NETH2 * width; i++)
            stack.w2[i] = static_cast<int8_t>(static_cast<int>(rng() % 255) - 127);
        for (auto& row : stack.w3)
            for (int8_t& w : row)
                w = static_cast<int8_t>(static_cast<int>(rng() % 255) - 127);
        for (int8_t& w : stack.w4)
            w = static_cast<int8_t>(static_cast<int>(rng() % 255) - 127);
    }
    return *net;
}

// The rows of a network of width WIDTH, a constant as a search's own
// accumulator would have it.
template <int WIDTH>
void applyrows(const Network& net, const uint32_t from[4], const uint32_t to[4], int16_t* acc)
{
    for (int plane = 0; plane < 4; plane++) {
        for (uint32_t bits = from[plane] & ~to[plane]; bits != 0; bits &= bits - 1) {
            const int16_t* row = net.w1 + (plane * 32 + std::countr_zero(bits)) * WIDTH;
            for (int h = 0; h < WIDTH; h++)
                acc[h] = static_cast<int16_t>(acc[h] - row[h]);
        }
        for (uint32_t bits = to[plane] & ~from[plane]; bits != 0; bits &= bits - 1) {
            const int16_t* row = net.w1 + (plane * 32 + std::countr_zero(bits)) * WIDTH;
            for (int h = 0; h < WIDTH; h++)
                acc[h] = static_cast<int16_t>(acc[h] + row[h]);
        }
    }
}

// The argument is the first layer's width.
void BM_NetFirstLayerRecomputed(benchmark::State& state)
{
    const Network& net = benchnet(static_cast<int>(state.range(0)));
    const std::vector<Leaf>& all = leaves();
    alignas(64) int16_t acc[NETMAXH1];
    for (auto _ : state) {
        int sum = 0;
        for (const Leaf& l : all) {
            uint32_t planes[4];
            netplanes(l.position, l.colour, planes);
            netaccumulate(net, planes, acc);
            sum += acc[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_NetFirstLayerRecomputed)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

// Both views updated by the pieces that changed, and the accumulator
// copied once per move as a search's stack of them would be; 128 wide.
void BM_NetFirstLayerIncremental(benchmark::State& state)
{
    const std::vector<Leaf>& all = leaves();
    constexpr int WIDTH = 128;
    const Network& net = benchnet(WIDTH);
    alignas(64) int16_t stack[2][2][WIDTH];
    for (auto _ : state) {
        int sum = 0;
        uint32_t previous[2][4] = {};
        for (int view = 0; view < 2; view++)
            std::memcpy(stack[0][view], net.b1, sizeof stack[0][view]);
        int top = 0;
        for (const Leaf& l : all) {
            int next = top ^ 1;
            for (int view = 0; view < 2; view++) {
                uint32_t planes[4];
                netplanes(l.position, view == 0 ? BLACK : WHITE, planes);
                std::memcpy(stack[next][view], stack[top][view], sizeof stack[top][view]);
                applyrows<WIDTH>(net, previous[view], planes, stack[next][view]);
                std::memcpy(previous[view], planes, sizeof planes);
            }
            top = next;
            sum += stack[top][l.colour == BLACK ? 0 : 1][0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_NetFirstLayerIncremental)->Unit(benchmark::kMicrosecond);

// The arguments are the number of buckets and the first layer's width:
// only the chosen stack is evaluated, so the cost should not grow with the
// buckets.
void BM_NetWholePass(benchmark::State& state)
{
    Network& net = benchnet(static_cast<int>(state.range(1)));
    net.buckets = static_cast<int32_t>(state.range(0));
    const std::vector<Leaf>& all = leaves();
    for (auto _ : state) {
        int sum = 0;
        for (const Leaf& l : all)
            sum += netevaluate(net, l.position, l.colour);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_NetWholePass)
    ->Args({1, 128})
    ->Args({4, 128})
    ->Args({NETMAXBUCKETS, 128})
    ->Args({1, 256})
    ->Args({4, 256})
    ->Args({1, 512})
    ->Unit(benchmark::kMicrosecond);

// The second layer alone, 128 or 256 activations (the second argument) to
// 32, as the processor's vectorised version runs it (first argument 1) and
// as the plain loops do (0).
void BM_NetSecondLayer(benchmark::State& state)
{
    std::mt19937 rng(7);
    const int inputs = static_cast<int>(state.range(1));
    alignas(64) int8_t w[NETH2 * NETMAXH1];
    alignas(64) int32_t b[NETH2];
    alignas(64) uint8_t in[NETMAXH1];
    alignas(64) uint8_t out[NETH2];
    for (int8_t& x : w)
        x = static_cast<int8_t>(rng() % 256 - 128);
    for (int32_t& x : b)
        x = static_cast<int32_t>(rng() % 20001) - 10000;
    for (uint8_t& x : in)
        x = rng() % 2 ? 0 : static_cast<uint8_t>(rng() % 128);
    const bool vectorised = state.range(0) != 0;
    for (auto _ : state) {
        if (vectorised)
            netdense(w, b, in, inputs, NETH2, 6, 127, out);
        else
            netdenseplain(w, b, in, inputs, NETH2, 6, 127, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NetSecondLayer)->Args({0, 128})->Args({1, 128})->Args({0, 256})->Args({1, 256});

}  // namespace
