#include "net/accumulator.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "net/inference.h"

// The sums' kernel comes in an AVX2 version, picked once at start-up where
// the processor has it, and in plain loops for the rest (the Windows
// build's fallback included); both give the same sums.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NETAVX2 1
#include <immintrin.h>
#endif

namespace {

NetPath hostpath;

// A walk further up than this costs more than the sums from the pieces.
constexpr int MAXWALK = 4;

// The rows to add and to take away for one view: at most every square of
// the four piece boards, whatever the positions hold.
struct RowChanges {
    int add[4 * 32], sub[4 * 32];
    int adds = 0, subs = 0;
};

// The inputs (32 * plane + bit) of a piece board's changed bits in black's
// view (plane as given, bit as is) and white's (its plane, the bit turned
// round).
void collect(uint32_t before, uint32_t after, int blackplane, int whiteplane, RowChanges changes[2])
{
    for (uint32_t bits = before & ~after; bits != 0; bits &= bits - 1) {
        int b = std::countr_zero(bits);
        changes[0].sub[changes[0].subs++] = 32 * blackplane + b;
        changes[1].sub[changes[1].subs++] = 32 * whiteplane + 31 - b;
    }
    for (uint32_t bits = after & ~before; bits != 0; bits &= bits - 1) {
        int b = std::countr_zero(bits);
        changes[0].add[changes[0].adds++] = 32 * blackplane + b;
        changes[1].add[changes[1].adds++] = 32 * whiteplane + 31 - b;
    }
}

// out = in + the added rows - the taken rows. The adds wrap as 16-bit sums
// do: the result is exact whenever the true sums fit, which the loader
// checked.
void applyplain(const int16_t* w1, int width, const int16_t* in, int16_t* out, const RowChanges& c)
{
    for (int h = 0; h < width; h++)
        out[h] = in[h];
    for (int i = 0; i < c.adds; i++) {
        const int16_t* row = w1 + c.add[i] * width;
        for (int h = 0; h < width; h++)
            out[h] = static_cast<int16_t>(out[h] + row[h]);
    }
    for (int i = 0; i < c.subs; i++) {
        const int16_t* row = w1 + c.sub[i] * width;
        for (int h = 0; h < width; h++)
            out[h] = static_cast<int16_t>(out[h] - row[h]);
    }
}

#ifdef NETAVX2

// R registers of 16 sums at a time, kept in registers over all the rows.
template <int R>
__attribute__((target("avx2"), always_inline)) inline void
applytile(const int16_t* w1, int width, int t, const int16_t* in, int16_t* out, const RowChanges& c)
{
    __m256i sum[R];
    for (int r = 0; r < R; r++)
        sum[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + t + 16 * r));
    for (int i = 0; i < c.adds; i++) {
        const int16_t* row = w1 + c.add[i] * width + t;
        for (int r = 0; r < R; r++)
            sum[r] = _mm256_add_epi16(sum[r], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 16 * r)));
    }
    for (int i = 0; i < c.subs; i++) {
        const int16_t* row = w1 + c.sub[i] * width + t;
        for (int r = 0; r < R; r++)
            sum[r] = _mm256_sub_epi16(sum[r], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 16 * r)));
    }
    for (int r = 0; r < R; r++)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t + 16 * r), sum[r]);
}

// 128 sums a tile, then 32 at a time for what a width of a multiple of 32
// leaves.
__attribute__((target("avx2"))) void applyavx2(const int16_t* w1, int width, const int16_t* in, int16_t* out,
                                               const RowChanges& c)
{
    int t = 0;
    for (; t + 128 <= width; t += 128)
        applytile<8>(w1, width, t, in, out, c);
    for (; t < width; t += 32)
        applytile<2>(w1, width, t, in, out, c);
}

int pickavx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 1 : 0;
}

const int useavx2 = pickavx2();

#endif

void apply(const int16_t* w1, int width, const int16_t* in, int16_t* out, const RowChanges& c)
{
#ifdef NETAVX2
    if (useavx2) {
        applyavx2(w1, width, in, out, c);
        return;
    }
#endif
    applyplain(w1, width, in, out, c);
}

}  // namespace

PERTHREAD NetSums* netpath = hostpath;
std::atomic<uint32_t> netgeneration{1};

void netfullsums(const Network& net, const Position& p, NetSums* out)
{
    for (int view = 0; view < 2; view++) {
        uint32_t planes[4];
        netplanes(p, view == 0 ? BLACK : WHITE, planes);
        netaccumulate(net, planes, out->sums[view]);
    }
    out->position = p;
    out->generation = netgeneration.load(std::memory_order_relaxed);
}

namespace {

using Kernel = void (*)(const int16_t*, int, const int16_t*, int16_t*, const RowChanges&);

void updatewith(Kernel kernel, const Network& net, const NetSums& from, const Position& to, NetSums* out)
{
    const Position& p = from.position;
    RowChanges changes[2];
    collect(p.bm, to.bm, 0, 2, changes);
    collect(p.bk, to.bk, 1, 3, changes);
    collect(p.wm, to.wm, 2, 0, changes);
    collect(p.wk, to.wk, 3, 1, changes);
    for (int view = 0; view < 2; view++)
        kernel(net.w1, net.h1, from.sums[view], out->sums[view], changes[view]);
    out->position = to;
    out->generation = from.generation;
}

}  // namespace

void netupdatesums(const Network& net, const NetSums& from, const Position& to, NetSums* out)
{
    updatewith(apply, net, from, to, out);
}

void netupdatesumsplain(const Network& net, const NetSums& from, const Position& to, NetSums* out)
{
    updatewith(applyplain, net, from, to, out);
}

int netsumsmatch(const Network& net, const NetSums& sums)
{
    NetSums full;
    netfullsums(net, sums.position, &full);
    for (int view = 0; view < 2; view++)
        if (std::memcmp(full.sums[view], sums.sums[view], sizeof(int16_t) * static_cast<size_t>(net.h1)) != 0)
            return 0;
    return 1;
}

namespace {

// The sums of path[ply] as netpathsums makes them.
const NetSums& followpath(const Network& net, const Position* path, int ply)
{
    const uint32_t generation = netgeneration.load(std::memory_order_relaxed);
    auto ready = [&](int k) {
        return netpath[k].generation == generation && sameposition(netpath[k].position, path[k]);
    };
    if (ready(ply))
        return netpath[ply];
    int from = ply - 1;
    while (from >= 0 && ply - from <= MAXWALK && !ready(from))
        from--;
    if (from < 0 || ply - from > MAXWALK) {
        netfullsums(net, path[ply], &netpath[ply]);
        return netpath[ply];
    }
    for (int k = from + 1; k <= ply; k++)
        netupdatesums(net, netpath[k - 1], path[k], &netpath[k]);
    return netpath[ply];
}

}  // namespace

const NetSums& netpathsums(const Network& net, const Position* path, int ply)
{
    assert(ply >= 0 && ply < NETPATHPLIES);
    const NetSums& sums = followpath(net, path, ply);
    // Made move by move, they are still the sums the pieces give.
    assert(sameposition(sums.position, path[ply]) && netsumsmatch(net, sums));
    return sums;
}
