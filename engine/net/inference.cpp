// The first layer in plain loops over fixed sizes that the compiler turns
// into SIMD (16-bit adds); the layers after it in net/layers.
#include "net/inference.h"

#include <bit>

#include "net/layers.h"

// Where the loader picks a function's version by the processor (glibc on
// x86-64), the first layer comes in an AVX2 version as well; elsewhere, the
// Windows build included, the plain one serves. The sanitizers' run-times
// start after the loader has picked, too late for instrumented pickers.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__) &&                           \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define NETCLONES __attribute__((target_clones("avx2", "default")))
#else
#define NETCLONES
#endif

namespace {

uint32_t reversed(uint32_t x)
{
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    x = ((x >> 8) & 0x00FF00FFu) | ((x & 0x00FF00FFu) << 8);
    return (x >> 16) | (x << 16);
}

}  // namespace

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

namespace {

// The first layer's sums over a width fixed at compile time (H), which
// lets the compiler keep them in registers and unroll the adds, or over
// the network's own width (H = 0).
template <int H>
[[gnu::always_inline]] inline void accumulaterows(const Network& net, const uint32_t planes[4], int16_t* acc)
{
    const int width = H != 0 ? H : net.h1;
    int16_t sum[H != 0 ? H : NETMAXH1];
    for (int h = 0; h < width; h++)
        sum[h] = net.b1[h];
    for (int plane = 0; plane < 4; plane++)
        for (uint32_t bits = planes[plane]; bits != 0; bits &= bits - 1) {
            const int16_t* row = net.w1 + (plane * 32 + std::countr_zero(bits)) * width;
            for (int h = 0; h < width; h++)
                sum[h] = static_cast<int16_t>(sum[h] + row[h]);
        }
    for (int h = 0; h < width; h++)
        acc[h] = sum[h];
}

NETCLONES void accumulate128(const Network& net, const uint32_t planes[4], int16_t* acc)
{
    accumulaterows<128>(net, planes, acc);
}

NETCLONES void accumulate256(const Network& net, const uint32_t planes[4], int16_t* acc)
{
    accumulaterows<256>(net, planes, acc);
}

NETCLONES void accumulate512(const Network& net, const uint32_t planes[4], int16_t* acc)
{
    accumulaterows<512>(net, planes, acc);
}

NETCLONES void accumulate1024(const Network& net, const uint32_t planes[4], int16_t* acc)
{
    accumulaterows<1024>(net, planes, acc);
}

NETCLONES void accumulateany(const Network& net, const uint32_t planes[4], int16_t* acc)
{
    accumulaterows<0>(net, planes, acc);
}

}  // namespace

void netaccumulate(const Network& net, const uint32_t planes[4], int16_t acc[NETMAXH1])
{
    switch (net.h1) {
    case 128:
        accumulate128(net, planes, acc);
        break;
    case 256:
        accumulate256(net, planes, acc);
        break;
    case 512:
        accumulate512(net, planes, acc);
        break;
    case 1024:
        accumulate1024(net, planes, acc);
        break;
    default:
        accumulateany(net, planes, acc);
        break;
    }
}

int32_t netoutput(const Network& net, const NetStack& stack, const int16_t* mover, const int16_t* opponent)
{
    // The weight scale is a power of two for the shift; the loader's range
    // check leaves the others to the exporter, which writes 64.
    const int shift = std::countr_zero(static_cast<uint32_t>(net.weightscale));
    alignas(64) uint8_t a1[2 * NETMAXH1];
    void (*activate)(const int16_t*, int, int, uint8_t*) = net.activation == NETSQUARED ? netsquare : netclip;
    activate(mover, net.h1, net.activationscale, a1);
    if (net.perspectives == 2)
        activate(opponent, net.h1, net.activationscale, a1 + net.h1);
    // A second layer of 16 leaves the third layer's last inputs at zero,
    // as the loader left their weights.
    alignas(64) uint8_t a2[NETH2] = {};
    netdense(stack.w2, stack.b2, a1, net.perspectives * net.h1, net.h2, shift, net.activationscale, a2);
    alignas(64) uint8_t a3[NETH3];
    netdense(&stack.w3[0][0], stack.b3, a2, NETH2, NETH3, shift, net.activationscale, a3);
    return netdot(stack.w4, stack.b4, a3, NETH3);
}

int netscore(const Network& net, int pieces, const int16_t* mover, const int16_t* opponent)
{
    int64_t out = netoutput(net, net.stacks[netbucket(pieces, net.buckets)], mover, opponent);
    int64_t unit = static_cast<int64_t>(net.activationscale) * net.weightscale;
    return static_cast<int>(out * net.outputscale / unit);
}

int netevaluate(const Network& net, const Position& p, int colour)
{
    uint32_t planes[4];
    alignas(64) int16_t mover[NETMAXH1];
    alignas(64) int16_t opponent[NETMAXH1];
    netplanes(p, colour, planes);
    netaccumulate(net, planes, mover);
    if (net.perspectives == 2) {
        netplanes(p, colour ^ 3, planes);
        netaccumulate(net, planes, opponent);
    }
    int pieces = std::popcount(p.bm) + std::popcount(p.bk) + std::popcount(p.wm) + std::popcount(p.wk);
    return netscore(net, pieces, mover, opponent);
}
