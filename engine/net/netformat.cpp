/*
 * Turns the raw bytes of a network file into the engine's integer model, or refuses them with a
 * one-line reason. Control runs in one pass: the header picks the layout, the layout gives the
 * exact size, and only when size and checksum agree are the weights read. The reader has no bounds
 * checks of its own, so that order is what keeps it inside the buffer. The limits on biases and
 * first-layer weights are tested last, on the filled model, so a refusal there leaves net
 * overwritten and the caller must discard it.
 */
#include "net/netformat.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t crctable[256];
int crcready;

void makecrctable()
{
    // Each entry is the effect of one byte on the checksum, worked out bit by bit. Entry 128
    // shifts down to 1 in seven steps, and the eighth makes it 0xEDB88320.
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crctable[n] = c;
    }
    crcready = 1;
}

// Little-endian reads that walk the buffer; the size was checked before.
struct Reader {
    const unsigned char* p;
    uint32_t u32()
    {
        // The top byte is widened to unsigned first: as an int, a value of 128 or more shifted by
        // 24 would reach the sign bit. Bytes 01 02 00 00 give 513.
        uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        p += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int16_t i16()
    {
        uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        p += 2;
        return static_cast<int16_t>(v);
    }
    int8_t i8() { return static_cast<int8_t>(*p++); }
};

// Returns 0 so that a check can report and fail in one statement; a text longer than reasonsize is
// cut, still terminated.
int refuse(char* reason, int reasonsize, const char* text)
{
    std::snprintf(reason, reasonsize, "%s", text);
    return 0;
}

}  // namespace

uint32_t netchecksum(const unsigned char* data, size_t size)
{
    if (!crcready)
        makecrctable();
    // Starting from all ones makes leading zero bytes change the result. With size 0 the two
    // inversions cancel and the checksum is 0.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++)
        c = crctable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

int parsenetwork(const unsigned char* data, size_t size, Network* net, char* reason, int reasonsize)
{
    // The shortest header, 44 bytes, covers the magic, the version, five sizes and three scales.
    // The longer ones, 48 and 56 bytes, can only be checked for once the version is known.
    if (size < NETHEADERBYTES)
        return refuse(reason, reasonsize, "truncated: shorter than the header");
    if (std::memcmp(data, NETMAGIC, sizeof NETMAGIC) != 0)
        return refuse(reason, reasonsize, "bad magic: not a network file");
    Reader r{data + sizeof NETMAGIC};
    uint32_t version = r.u32();
    if (version != NETVERSION && version != NETVERSIONBUCKETS && version != NETVERSIONPERSPECTIVES) {
        std::snprintf(reason, reasonsize, "version %u, this engine reads versions %u to %u", version, NETVERSION,
                      NETVERSIONPERSPECTIVES);
        return 0;
    }
    const bool third = version == NETVERSIONPERSPECTIVES;
    size_t header = version == NETVERSION ? NETHEADERBYTES : third ? NETHEADERBYTESPERSPECTIVES : NETHEADERBYTESBUCKETS;
    if (size < header)
        return refuse(reason, reasonsize, "truncated: shorter than the header");
    uint32_t inputs = r.u32(), h1 = r.u32(), h2 = r.u32(), h3 = r.u32(), outputs = r.u32();
    bool secondallowed = h2 == NETH2 || (third && h2 == 16);
    if (inputs != NETINPUTS || !secondallowed || h3 != NETH3 || outputs != 1) {
        if (third)
            std::snprintf(reason, reasonsize, "layer sizes %u-%u-%u-%u-%u, this engine's are %d-H1-16 or %d-%d-1",
                          inputs, h1, h2, h3, outputs, NETINPUTS, NETH2, NETH3);
        else
            std::snprintf(reason, reasonsize, "layer sizes %u-%u-%u-%u-%u, this engine's are %d-H1-%d-%d-1", inputs, h1,
                          h2, h3, outputs, NETINPUTS, NETH2, NETH3);
        return 0;
    }
    // Bounding the width here keeps the narrowing to int, the size formulas and the writes into
    // the fixed arrays in range.
    if (third ? !netwidthallowed3(h1) : !netwidthallowed(h1)) {
        std::snprintf(reason, reasonsize, "first layer %u: a multiple of %d from %d to %d", h1, NETH1STEP, NETH1STEP,
                      third ? NETMAXH1 : NETMAXH1V2);
        return 0;
    }
    const int width = static_cast<int>(h1);
    const int second = static_cast<int>(h2);
    int32_t activation = r.i32(), weight = r.i32(), output = r.i32();
    // A version 1 file has none of these fields, so it gets one stack, the mover's view and the
    // clipped activation; version 2 replaces only the bucket count.
    uint32_t buckets = 1, perspectives = 1, kind = NETCLIPPED;
    if (version != NETVERSION) {
        buckets = r.u32();
        if (buckets < 1 || buckets > NETMAXBUCKETS) {
            std::snprintf(reason, reasonsize, "bad bucket count %u: 1 to %d", buckets, NETMAXBUCKETS);
            return 0;
        }
    }
    if (third) {
        perspectives = r.u32();
        kind = r.u32();
        if (perspectives != 1 && perspectives != 2) {
            std::snprintf(reason, reasonsize, "bad perspectives %u: 1 or 2", perspectives);
            return 0;
        }
        if (kind != NETCLIPPED && kind != NETSQUARED) {
            std::snprintf(reason, reasonsize, "bad activation %u: %d (clipped) or %d (squared)", kind, NETCLIPPED,
                          NETSQUARED);
            return 0;
        }
    }
    // The size a file should have follows from its width and, in
    // versions 2 and 3, its bucket count: the reason names what it was
    // measured against.
    const int views = static_cast<int>(perspectives);
    // For version 1 and width 32 this is 44 header bytes, 8256 for the first layer, 2340 for the
    // stack and 4 for the checksum: 10644.
    size_t expected = version == NETVERSION ? netfilebytes1(width)
                      : third               ? netfilebytes3(static_cast<int>(buckets), width, second, views)
                                            : netfilebytes(static_cast<int>(buckets), width);
    char against[96];
    if (third)
        std::snprintf(against, sizeof against, " for %u bucket%s of width %d, %d, %u perspective%s", buckets,
                      buckets == 1 ? "" : "s", width, second, perspectives, perspectives == 1 ? "" : "s");
    else if (version == NETVERSIONBUCKETS)
        std::snprintf(against, sizeof against, " for %u bucket%s of width %d", buckets, buckets == 1 ? "" : "s", width);
    else
        std::snprintf(against, sizeof against, " for width %d", width);
    if (size < expected) {
        std::snprintf(reason, reasonsize, "truncated: %zu bytes of %zu%s", size, expected, against);
        return 0;
    }
    if (size > expected) {
        std::snprintf(reason, reasonsize, "%zu bytes, %zu expected%s", size, expected, against);
        return 0;
    }
    // The last four bytes hold the checksum of everything before them, header included. Reading
    // them is in range because size equals expected by now.
    uint32_t stored = Reader{data + expected - 4}.u32();
    if (netchecksum(data, expected - 4) != stored)
        return refuse(reason, reasonsize, "bad checksum: the file is damaged");
    // Scales the arithmetic cannot use: the shift between layers is a
    // division by the weight scale, and an activation must fit in 8 bits.
    if (activation < 1 || activation > 127 || weight < 1 || weight > 1024 || (weight & (weight - 1)) != 0 ||
        output < 1 || output > 100000) {
        // The bit test admits powers of two only: 64 & 63 is 0 and passes, 96 & 95 is 64 and is
        // refused.
        std::snprintf(reason, reasonsize, "bad scales %d, %d, %d", activation, weight, output);
        return 0;
    }
    // Up to here net is untouched; from here on it is being replaced. The reads below must keep
    // the file's order, since the reader only moves forward.
    net->activationscale = activation;
    net->weightscale = weight;
    net->outputscale = output;
    net->buckets = static_cast<int32_t>(buckets);
    net->h1 = width;
    net->h2 = second;
    net->perspectives = views;
    net->activation = static_cast<int32_t>(kind);
    // The file's rows are the engine's: packed with the width.
    for (int i = 0; i < NETINPUTS * width; i++)
        net->w1[i] = r.i16();
    for (int h = 0; h < width; h++)
        net->b1[h] = r.i16();
    const int secondinputs = views * width;
    for (uint32_t b = 0; b < buckets; b++) {
        NetStack& s = net->stacks[b];
        // Only second rows are filled, packed without gaps, so the rest of w2 keeps whatever it
        // held.
        for (int i = 0; i < second * secondinputs; i++)
            s.w2[i] = r.i8();
        // A second layer of 16 has 16 biases in the file; the other 16 entries are set to zero
        // without a read, so the reader does not advance past data that belongs to the next array.
        // The columns of w3 follow the same rule.
        for (int j = 0; j < NETH2; j++)
            s.b2[j] = j < second ? r.i32() : 0;
        for (int k = 0; k < NETH3; k++)
            for (int j = 0; j < NETH2; j++)
                s.w3[k][j] = j < second ? r.i8() : 0;
        for (int k = 0; k < NETH3; k++)
            s.b3[k] = r.i32();
        for (int k = 0; k < NETH3; k++)
            s.w4[k] = r.i8();
        s.b4 = r.i32();
    }
    // A later layer adds at most 2 * NETMAXH1 products of 127 by 128 to its
    // bias in 32 bits: 2048 * 127 * 128 = 33,292,288, and with a bias inside
    // NETMAXBIAS (2^24 = 16,777,216) the sum stays near 50 million, far
    // inside 31 bits.
    static_assert(static_cast<int64_t>(2 * NETMAXH1) * 127 * 128 + NETMAXBIAS < (int64_t{1} << 31));
    for (uint32_t b = 0; b < buckets; b++) {
        const NetStack& s = net->stacks[b];
        // Both signs are compared instead of taking an absolute value, which the most negative
        // 32-bit number does not have. The zeroed entries of b2 pass without special care.
        bool large = s.b4 > NETMAXBIAS || s.b4 < -NETMAXBIAS;
        for (int j = 0; j < NETH2; j++)
            large = large || s.b2[j] > NETMAXBIAS || s.b2[j] < -NETMAXBIAS;
        for (int k = 0; k < NETH3; k++)
            large = large || s.b3[k] > NETMAXBIAS || s.b3[k] < -NETMAXBIAS;
        if (large)
            return refuse(reason, reasonsize, "later-layer biases too large: the 32-bit sums could overflow");
    }
    // The first layer adds at most one row per piece in 16 bits.
    for (int h = 0; h < width; h++) {
        // The largest magnitude in column h, over all inputs. Assuming that every piece adds it
        // with the bias's sign bounds the partial sums too, in whatever order rows are added. With
        // a bias of 1000, a largest weight of 1323 gives 32752 and passes, while 1324 gives 32776
        // and is refused.
        int largest = 0;
        for (int i = 0; i < NETINPUTS; i++) {
            int w = net->w1[i * width + h];
            largest = w > largest ? w : -w > largest ? -w : largest;
        }
        int bias = net->b1[h] < 0 ? -net->b1[h] : net->b1[h];
        if (bias + NETMAXPIECES * largest > 32767)
            return refuse(reason, reasonsize, "first-layer weights too large: the 16-bit sums could overflow");
    }
    return 1;
}
