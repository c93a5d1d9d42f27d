/*
 * Turns the first layer's 16-bit sums into byte activations and carries them through the later
 * layers to one 32-bit output. netoutput drives the order: netclip or netsquare fills a byte
 * buffer, netdense maps it to the next buffer twice, and netdot reduces the last one to a number.
 * The activation and dense steps have plain loops beside AVX2 versions, the dense step an AVX-VNNI
 * one too, and a level found once at start-up picks between them. The versions agree on their
 * bytes as long as activations stay within 127 and the vector loops get inputs in multiples of 32.
 * Apart from that level, which is constant once set, nothing is shared between calls.
 */
#include "net/layers.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NETAVX2 1
#include <immintrin.h>
#endif

namespace {

// With top 127, -5 gives 0, 90 stays 90 and 300 gives 127.
inline int32_t clipped(int32_t v, int32_t top)
{
    return v < 0 ? 0 : v > top ? top : v;
}

#ifdef NETAVX2

// Reads 32 sums and writes 32 bytes a step, so count must be a multiple of 32: a count of 40 would
// touch 64 of each.
__attribute__((target("avx2"))) void clipavx2(const int16_t* acc, int count, int top, uint8_t* in)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(top));
    for (int i = 0; i < count; i += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i + 16));
        a = _mm256_min_epi16(_mm256_max_epi16(a, zero), high);
        b = _mm256_min_epi16(_mm256_max_epi16(b, zero), high);
        // The pack works within each 128-bit half; the permutation puts
        // the four quarters back in order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(in + i), packed);
    }
}

// Clips first, so that the square is of a value in 0..top; the unaligned loads and stores put no
// demand on the buffers' addresses.
__attribute__((target("avx2"))) void squareavx2(const int16_t* acc, int count, int top, uint8_t* in)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(top));
    for (int i = 0; i < count; i += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i + 16));
        a = _mm256_min_epi16(_mm256_max_epi16(a, zero), high);
        b = _mm256_min_epi16(_mm256_max_epi16(b, zero), high);
        // 127 squared is 16,129: the low half of the product is all of it.
        a = _mm256_srli_epi16(_mm256_mullo_epi16(a, a), 7);
        b = _mm256_srli_epi16(_mm256_mullo_epi16(b, b), 7);
        // The pack leaves the quarters as a's low, b's low, a's high, b's high; 0xD8 picks
        // quarters 0, 2, 1, 3, which is the order of the sums.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(in + i), packed);
    }
}

// Eight sums of four products each, of 32 activations and 32 weights.
// Unsigned activations (at most 127) times signed weights: a pair's sum
// is at most 2 * 127 * 128 in magnitude, inside 16 bits, so the
// saturating add never saturates.
__attribute__((target("avx2"), always_inline)) inline __m256i products(__m256i x, const int8_t* weights)
{
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
    // The multiply by ones only widens: it adds neighbouring 16-bit pair sums into 32-bit lanes,
    // where the totals of a whole row have room.
    return _mm256_madd_epi16(_mm256_maddubs_epi16(x, y), _mm256_set1_epi16(1));
}

// The four outputs of four rows' eight partial sums each: their totals
// with the biases, shifted, clipped to 0..top and stored as bytes.
__attribute__((target("avx2"), always_inline)) inline void storefour(__m256i s0, __m256i s1, __m256i s2, __m256i s3,
                                                                     const int32_t* b, int shift, int top, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    // Each half of t holds the four rows' partial sums in order.
    __m256i t = _mm256_hadd_epi32(_mm256_hadd_epi32(s0, s1), _mm256_hadd_epi32(s2, s3));
    // Adding the two halves completes each row's total, lane k belonging to row k, which is the
    // order the biases are loaded in.
    __m128i r = _mm_add_epi32(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
    r = _mm_add_epi32(r, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    r = _mm_min_epi32(_mm_max_epi32(_mm_sra_epi32(r, _mm_cvtsi32_si128(shift)), zero), _mm_set1_epi32(top));
    // The values are already within 0..top, so neither pack changes one that fits a byte; they
    // only narrow the four lanes into the lowest four bytes.
    __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(r, r), zero);
    int32_t four = _mm_cvtsi128_si32(bytes);
    // Exactly four bytes are written, so out needs no padding beyond a number of outputs that is a
    // multiple of four.
    __builtin_memcpy(out, &four, 4);
}

// Four outputs at a time over 32 inputs at a time: outputs must be a multiple of 4 and inputs of
// 32, or the loops run past the weights and buffers.
__attribute__((target("avx2"))) void denseavx2(const int8_t* w, const int32_t* b, const uint8_t* in, int inputs,
                                               int outputs, int shift, int top, uint8_t* out)
{
    for (int j = 0; j < outputs; j += 4) {
        __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
        // The weights lie row after row, one row of inputs weights per output: with 32 inputs,
        // output 4 starts at weight 128.
        const int8_t* row = w + static_cast<long>(j) * inputs;
        for (int i = 0; i < inputs; i += 32) {
            __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            s0 = _mm256_add_epi32(s0, products(x, row + i));
            s1 = _mm256_add_epi32(s1, products(x, row + inputs + i));
            s2 = _mm256_add_epi32(s2, products(x, row + 2 * inputs + i));
            s3 = _mm256_add_epi32(s3, products(x, row + 3 * inputs + i));
        }
        storefour(s0, s1, s2, s3, b + j, shift, top, out + j);
    }
}

// The same sums with one instruction for the four products and their add:
// with no pair sum near 16 bits (above), the bytes are those of denseavx2.
__attribute__((target("avx2,avxvnni"))) void densevnni(const int8_t* w, const int32_t* b, const uint8_t* in, int inputs,
                                                       int outputs, int shift, int top, uint8_t* out)
{
    for (int j = 0; j < outputs; j += 4) {
        __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
        const int8_t* row = w + static_cast<long>(j) * inputs;
        for (int i = 0; i < inputs; i += 32) {
            __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            const __m256i* at = reinterpret_cast<const __m256i*>(row + i);
            // The activations must be the second argument, which the instruction takes as
            // unsigned, and the weights the third, taken as signed.
            s0 = _mm256_dpbusd_avx_epi32(s0, x, _mm256_loadu_si256(at));
            // The pointer steps in registers of 32 weights, so inputs / 32 of them is one row: 256
            // inputs are 8 registers. This is exact only for a multiple of 32.
            s1 = _mm256_dpbusd_avx_epi32(s1, x, _mm256_loadu_si256(at + inputs / 32));
            s2 = _mm256_dpbusd_avx_epi32(s2, x, _mm256_loadu_si256(at + 2 * inputs / 32));
            s3 = _mm256_dpbusd_avx_epi32(s3, x, _mm256_loadu_si256(at + 3 * inputs / 32));
        }
        storefour(s0, s1, s2, s3, b + j, shift, top, out + j);
    }
}

// The level of the dense step: 0 for plain loops, 1 for AVX2, 2 for AVX-VNNI as well. Higher means
// more is supported, which lets netdenseupto cap one level by another with a plain comparison.
int pickavx2()
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        return 0;
    return __builtin_cpu_supports("avxvnni") ? 2 : 1;
}

// Set during static initialisation and zero until then, so a call from an initialiser that runs
// earlier takes the plain loops.
const int useavx2 = pickavx2();

#else

const int useavx2 = 0;

#endif

}  // namespace

void netclipplain(const int16_t* acc, int count, int top, uint8_t* in)
{
    for (int i = 0; i < count; i++)
        in[i] = static_cast<uint8_t>(clipped(acc[i], top));
}

// The shift by 7 brings the square back to a byte: 64 gives 4096 >> 7 = 32, and 127 gives 16129 >>
// 7 = 126.
void netsquareplain(const int16_t* acc, int count, int top, uint8_t* in)
{
    for (int i = 0; i < count; i++) {
        int32_t c = clipped(acc[i], top);
        in[i] = static_cast<uint8_t>((c * c) >> 7);
    }
}

// Takes any number of inputs, but writes outputs in fours, so outputs must be a multiple of 4 here
// too.
void netdenseplain(const int8_t* w, const int32_t* b, const uint8_t* in, int inputs, int outputs, int shift, int top,
                   uint8_t* out)
{
    // Four rows at a time: four independent sums keep the adds from
    // waiting on each other.
    for (int j = 0; j < outputs; j += 4) {
        const int8_t* row = w + static_cast<long>(j) * inputs;
        int32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int i = 0; i < inputs; i++) {
            int32_t x = in[i];
            s0 += row[i] * x;
            s1 += row[inputs + i] * x;
            s2 += row[2 * inputs + i] * x;
            s3 += row[3 * inputs + i] * x;
        }
        // The bias goes in before the shift, at the scale of the products. With shift 6 and top
        // 127, a total of 1000 gives 15, 10000 gives 156 and is cut to 127, and -1 stays -1 and
        // becomes 0.
        out[j] = static_cast<uint8_t>(clipped((s0 + b[j]) >> shift, top));
        out[j + 1] = static_cast<uint8_t>(clipped((s1 + b[j + 1]) >> shift, top));
        out[j + 2] = static_cast<uint8_t>(clipped((s2 + b[j + 2]) >> shift, top));
        out[j + 3] = static_cast<uint8_t>(clipped((s3 + b[j + 3]) >> shift, top));
    }
}

void netclip(const int16_t* acc, int count, int top, uint8_t* in)
{
#ifdef NETAVX2
    // Both non-zero levels take this path, as AVX-VNNI has a version of the dense step only.
    if (useavx2) {
        clipavx2(acc, count, top, in);
        return;
    }
#endif
    netclipplain(acc, count, top, in);
}

void netsquare(const int16_t* acc, int count, int top, uint8_t* in)
{
#ifdef NETAVX2
    if (useavx2) {
        squareavx2(acc, count, top, in);
        return;
    }
#endif
    netsquareplain(acc, count, top, in);
}

void netdense(const int8_t* w, const int32_t* b, const uint8_t* in, int inputs, int outputs, int shift, int top,
              uint8_t* out)
{
    netdenseupto(useavx2, w, b, in, inputs, outputs, shift, top, out);
}

// Runs the dense step at the given level or the processor's, whichever is lower, so a caller can
// force a slower version but not one the processor lacks. Level 2 on a processor of level 1 runs
// denseavx2; 0 or less runs the plain loops.
void netdenseupto(int level, const int8_t* w, const int32_t* b, const uint8_t* in, int inputs, int outputs, int shift,
                  int top, uint8_t* out)
{
#ifdef NETAVX2
    level = level < useavx2 ? level : useavx2;
    if (level == 2) {
        densevnni(w, b, in, inputs, outputs, shift, top, out);
        return;
    }
    if (level == 1) {
        denseavx2(w, b, in, inputs, outputs, shift, top, out);
        return;
    }
#else
    (void)level;
#endif
    netdenseplain(w, b, in, inputs, outputs, shift, top, out);
}

// The last layer is neither shifted nor clipped: the output keeps its sign and full scale, which
// netscore divides out later.
int32_t netdot(const int8_t* w, int32_t b, const uint8_t* in, int count)
{
    int32_t sum = b;
    for (int i = 0; i < count; i++)
        sum += static_cast<int32_t>(w[i]) * in[i];
    return sum;
}

// Returns the level, not a yes or no: 2 means that the dense step uses AVX-VNNI.
int netvectorised()
{
    return useavx2;
}
