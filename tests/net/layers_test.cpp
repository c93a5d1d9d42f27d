// The vectorised dense layers against the plain loops, which the integer
// pass of the trainer checks: the same bytes for every shape the network
// uses, at the extremes of the weights and activations, where a 16-bit
// pair sum would overflow if the bounds were wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "net/layers.h"

namespace {

struct Shape {
    int inputs, outputs, shift, top;
};

TEST(NetLayers, VectorisedEqualsPlainLoops)
{
    if (!netvectorised())
        std::printf("this processor has no AVX2: both sides run the plain loops\n");
    const Shape shapes[] = {{128, 32, 6, 127}, {32, 32, 6, 127},  {32, 4, 0, 1},
                            {64, 8, 10, 100},  {256, 16, 3, 127}, {1024, 16, 6, 127}};
    std::mt19937 rng(17);
    for (const Shape& s : shapes)
        for (int trial = 0; trial < 200; trial++) {
            // Trials 0 and 1 put every weight and activation at its
            // extreme; the rest draw them at random, with zeros as the
            // clipped layers have many.
            std::vector<int8_t> w(static_cast<size_t>(s.inputs) * s.outputs);
            std::vector<int32_t> b(s.outputs);
            std::vector<uint8_t> in(s.inputs);
            for (auto& x : w)
                x = trial == 0 ? -128 : trial == 1 ? 127 : static_cast<int8_t>(rng() % 256 - 128);
            for (auto& x : b)
                x = static_cast<int32_t>(rng() % 2000001) - 1000000;
            for (auto& x : in)
                x = trial < 2        ? static_cast<uint8_t>(s.top)
                    : rng() % 3 == 0 ? 0
                                     : static_cast<uint8_t>(rng() % (s.top + 1));
            std::vector<uint8_t> plain(s.outputs, 0xDD);
            netdenseplain(w.data(), b.data(), in.data(), s.inputs, s.outputs, s.shift, s.top, plain.data());
            for (int level = 1; level <= netvectorised(); level++) {
                std::vector<uint8_t> fast(s.outputs, 0xEE);
                netdenseupto(level, w.data(), b.data(), in.data(), s.inputs, s.outputs, s.shift, s.top, fast.data());
                ASSERT_EQ(fast, plain) << s.inputs << "x" << s.outputs << " trial " << trial << " level " << level;
            }
            std::vector<uint8_t> used(s.outputs, 0xEE);
            netdense(w.data(), b.data(), in.data(), s.inputs, s.outputs, s.shift, s.top, used.data());
            ASSERT_EQ(used, plain) << s.inputs << "x" << s.outputs << " trial " << trial;
            // A slow sum, row by row, for the plain loops themselves.
            for (int j = 0; j < s.outputs; j++) {
                long long sum = b[j];
                for (int i = 0; i < s.inputs; i++)
                    sum += static_cast<long long>(w[static_cast<size_t>(j) * s.inputs + i]) * in[i];
                long long v = sum >> s.shift;
                v = v < 0 ? 0 : v > s.top ? s.top : v;
                ASSERT_EQ(plain[j], v) << "row " << j;
            }
        }
}

TEST(NetLayers, ClipAndDotMatchTheirDefinitions)
{
    std::mt19937 rng(5);
    for (int top : {1, 64, 127})
        for (int trial = 0; trial < 50; trial++) {
            std::vector<int16_t> acc(128);
            for (auto& x : acc)
                x = static_cast<int16_t>(rng() % 65536 - 32768) / (trial % 2 ? 1 : 200);
            acc[0] = -32768, acc[1] = 32767, acc[2] = static_cast<int16_t>(top), acc[3] = static_cast<int16_t>(top + 1);
            std::vector<uint8_t> fast(128), plain(128);
            netclip(acc.data(), 128, top, fast.data());
            netclipplain(acc.data(), 128, top, plain.data());
            ASSERT_EQ(fast, plain);
            for (int i = 0; i < 128; i++)
                ASSERT_EQ(plain[i], acc[i] < 0 ? 0 : acc[i] > top ? top : acc[i]);
        }
    const int8_t w[4] = {-128, 127, 3, -1};
    const uint8_t in[4] = {127, 127, 10, 0};
    EXPECT_EQ(netdot(w, 1000, in, 4), 1000 - 128 * 127 + 127 * 127 + 30);
}

}  // namespace
