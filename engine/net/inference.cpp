// Plain loops over fixed sizes that the compiler turns into SIMD: 16-bit
// adds for the first layer, 16-bit products summed into 32 bits after it.
#include "net/inference.h"

#include <bit>

// Where the loader picks a function's version by the processor (glibc on
// x86-64), the passes come in an AVX2 version as well; elsewhere, the
// Windows build included, the plain one serves. The sanitizers' run-times
// start after the loader has picked, too late for instrumented pickers.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define NETCLONES __attribute__((target_clones("avx2", "default")))
#else
#define NETCLONES
#endif

namespace
{

uint32_t reversed(uint32_t x)
{
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    x = ((x >> 8) & 0x00FF00FFu) | ((x & 0x00FF00FFu) << 8);
    return (x >> 16) | (x << 16);
}

inline int32_t clipped(int32_t v, int32_t top)
{
    return v < 0 ? 0 : v > top ? top : v;
}

template <int IN, int OUT>
inline __attribute__((always_inline)) void dense(const int16_t (&w)[OUT][IN], const int32_t (&b)[OUT], const int16_t (&in)[IN], int shift, int32_t top,
           int16_t (&out)[OUT])
{
    static_assert(OUT % 4 == 0);
    // Four rows at a time: four independent sums keep the adds from
    // waiting on each other.
    for (int j = 0; j < OUT; j += 4) {
        int32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int i = 0; i < IN; i++) {
            int32_t x = in[i];
            s0 += w[j][i] * x;
            s1 += w[j + 1][i] * x;
            s2 += w[j + 2][i] * x;
            s3 += w[j + 3][i] * x;
        }
        // An arithmetic shift floors, as the exporter's reference does.
        out[j] = static_cast<int16_t>(clipped((s0 + b[j]) >> shift, top));
        out[j + 1] = static_cast<int16_t>(clipped((s1 + b[j + 1]) >> shift, top));
        out[j + 2] = static_cast<int16_t>(clipped((s2 + b[j + 2]) >> shift, top));
        out[j + 3] = static_cast<int16_t>(clipped((s3 + b[j + 3]) >> shift, top));
    }
}

} // namespace

void netplanes(const Position& p, int colour, uint32_t planes[4])
{
    if (colour == BLACK) {
        planes[0] = p.bm;
        planes[1] = p.bk;
        planes[2] = p.wm;
        planes[3] = p.wk;
    } else {
        planes[0] = reversed(p.wm);
        planes[1] = reversed(p.wk);
        planes[2] = reversed(p.bm);
        planes[3] = reversed(p.bk);
    }
}

NETCLONES void netaccumulate(const Network& net, const uint32_t planes[4], int16_t acc[NETH1])
{
    int16_t sum[NETH1];
    for (int h = 0; h < NETH1; h++)
        sum[h] = net.b1[h];
    for (int plane = 0; plane < 4; plane++)
        for (uint32_t bits = planes[plane]; bits != 0; bits &= bits - 1) {
            const int16_t* row = net.w1[plane * 32 + std::countr_zero(bits)];
            for (int h = 0; h < NETH1; h++)
                sum[h] = static_cast<int16_t>(sum[h] + row[h]);
        }
    for (int h = 0; h < NETH1; h++)
        acc[h] = sum[h];
}

NETCLONES int32_t netoutput(const Network& net, const NetStack& stack, const int16_t acc[NETH1])
{
    const int32_t top = net.activationscale;
    // The weight scale is a power of two for the shift; the loader's range
    // check leaves the others to the exporter, which writes 64.
    const int shift = std::countr_zero(static_cast<uint32_t>(net.weightscale));
    alignas(64) int16_t a1[NETH1];
    for (int h = 0; h < NETH1; h++)
        a1[h] = static_cast<int16_t>(clipped(acc[h], top));
    alignas(64) int16_t a2[NETH2];
    dense(stack.w2, stack.b2, a1, shift, top, a2);
    alignas(64) int16_t a3[NETH3];
    dense(stack.w3, stack.b3, a2, shift, top, a3);
    int32_t sum = stack.b4;
    for (int k = 0; k < NETH3; k++)
        sum += static_cast<int32_t>(stack.w4[k]) * a3[k];
    return sum;
}

int netevaluate(const Network& net, const Position& p, int colour)
{
    uint32_t planes[4];
    netplanes(p, colour, planes);
    alignas(64) int16_t acc[NETH1];
    netaccumulate(net, planes, acc);
    int pieces = std::popcount(planes[0]) + std::popcount(planes[1]) + std::popcount(planes[2]) +
                 std::popcount(planes[3]);
    int64_t out = netoutput(net, net.stacks[netbucket(pieces, net.buckets)], acc);
    int64_t unit = static_cast<int64_t>(net.activationscale) * net.weightscale;
    return static_cast<int>(out * net.outputscale / unit);
}
