// The network file: its layout, its checksum, and the checks that decide
// whether a run of bytes is a network this engine can evaluate with.
// docs/network-format.md describes the same layout for other tools.
#pragma once

#include <cstddef>
#include <cstdint>

// The architecture this engine evaluates with: 128 inputs (four planes of
// 32 squares), a first layer as wide as the file says (a multiple of
// NETH1STEP), two hidden layers after it, one output. Versions 1 and 2 see
// the position from the side to move only; version 3 may add the other
// side's view, its first layer's sums set beside the mover's (two
// perspectives, one set of weights), a second layer of 16 or 32, and a
// squared clipped activation after the first layer.
constexpr int NETINPUTS = 128;
constexpr int NETH1STEP = 32;
constexpr int NETMAXH1V2 = 512;  // the widest first layer of versions 1 and 2
constexpr int NETMAXH1 = 1024;   // ... of version 3, and of the engine's arrays
constexpr int NETH2 = 32;        // the second layer of versions 1 and 2, and the widest
constexpr int NETH3 = 32;

// Pieces on a board at most: the first layer's sums add this many rows.
constexpr int NETMAXPIECES = 24;

// The layers after the first come in 1 to NETMAXBUCKETS stacks, one for
// each range of piece counts (netbucket).
constexpr int NETMAXBUCKETS = 8;

// The largest bias of a layer after the first, in activation times
// weight units: 2^24 is a float bias of over 2000, far past any trained one.
constexpr int32_t NETMAXBIAS = 1 << 24;

// A file this size or larger is refused before it is read.
constexpr size_t NETMAXBYTES = 2 * 1024 * 1024;

constexpr char NETMAGIC[8] = {'T', 'O', 'L', 'M', 'N', 'E', 'T', '\0'};
// Version 1 holds one stack after the first layer; version 2 adds the
// bucket count to the header and holds that many stacks; version 3 adds
// the perspectives, the second layer's width and the activation.
constexpr uint32_t NETVERSION = 1;
constexpr uint32_t NETVERSIONBUCKETS = 2;
constexpr uint32_t NETVERSIONPERSPECTIVES = 3;
constexpr size_t NETHEADERBYTES = 8 + 4 * 9;
constexpr size_t NETHEADERBYTESBUCKETS = NETHEADERBYTES + 4;
constexpr size_t NETHEADERBYTESPERSPECTIVES = NETHEADERBYTESBUCKETS + 8;

// The first layer's activation: clamp(sum, 0, A), or that squared and
// divided by 128 (rounded down), which keeps it inside 0 to A.
constexpr int NETCLIPPED = 0;
constexpr int NETSQUARED = 1;

// One bucket's layers after the first. The second layer's rows are packed
// with its inputs (the first layer's width times the perspectives): row j
// starts at w2 + j * inputs. The third layer's rows are NETH2 wide whatever
// the second layer's width, the columns past it zero.
struct NetStack {
    alignas(64) int8_t w2[NETH2 * 2 * NETMAXH1];
    alignas(64) int32_t b2[NETH2];
    alignas(64) int8_t w3[NETH3][NETH2];
    alignas(64) int32_t b3[NETH3];
    alignas(64) int8_t w4[NETH3];
    int32_t b4;
};

// The integer model as the file holds it.
struct Network {
    int32_t activationscale;  // 1.0 of an activation, in accumulator units (127)
    int32_t weightscale;      // 1.0 of a later layer's weight (64)
    int32_t outputscale;      // engine units for an output of 1.0
    int32_t buckets;          // stacks in use, 1 to NETMAXBUCKETS
    int32_t h1;               // the first layer's width
    int32_t h2;               // the second layer's width: 16 or 32 (NETH2 before version 3)
    int32_t perspectives;     // 1: the mover's view; 2: the opponent's beside it
    int32_t activation;       // NETCLIPPED or NETSQUARED
    // The first layer's rows packed with the width, as the file holds
    // them: input i's row starts at w1 + i * h1.
    alignas(64) int16_t w1[NETINPUTS * NETMAXH1];
    alignas(64) int16_t b1[NETMAXH1];
    NetStack stacks[NETMAXBUCKETS];
};

// 1 when a first layer of this width is one the engine evaluates with, in
// a file of versions 1 and 2, and of version 3.
constexpr bool netwidthallowed(long h1)
{
    return h1 >= NETH1STEP && h1 <= NETMAXH1V2 && h1 % NETH1STEP == 0;
}
constexpr bool netwidthallowed3(long h1)
{
    return h1 >= NETH1STEP && h1 <= NETMAXH1 && h1 % NETH1STEP == 0;
}

// The bytes of the first layer and of one stack in a file, for a first
// layer of width h1.
constexpr size_t netfirstbytes(int h1)
{
    return 2 * static_cast<size_t>(NETINPUTS) * h1 + 2 * static_cast<size_t>(h1);
}
constexpr size_t netstackbytes(int h1)
{
    return static_cast<size_t>(NETH2) * h1 + 4 * NETH2 + NETH3 * NETH2 + 4 * NETH3 + NETH3 + 4;
}

// The exact size of a version 1 file of width h1.
constexpr size_t netfilebytes1(int h1)
{
    return NETHEADERBYTES + netfirstbytes(h1) + netstackbytes(h1) + 4;
}

// The exact size of a version 2 file of width h1 and the given number of
// buckets.
constexpr size_t netfilebytes(int buckets, int h1)
{
    return NETHEADERBYTESBUCKETS + netfirstbytes(h1) + static_cast<size_t>(buckets) * netstackbytes(h1) + 4;
}
// The exact size of a version 3 file: the first layer, then each stack's
// second layer of h2 rows over perspectives * h1 inputs.
constexpr size_t netstackbytes3(int h1, int h2, int perspectives)
{
    return static_cast<size_t>(h2) * perspectives * h1 + 4 * static_cast<size_t>(h2) + NETH3 * static_cast<size_t>(h2) +
           4 * NETH3 + NETH3 + 4;
}
constexpr size_t netfilebytes3(int buckets, int h1, int h2, int perspectives)
{
    return NETHEADERBYTESPERSPECTIVES + netfirstbytes(h1) +
           static_cast<size_t>(buckets) * netstackbytes3(h1, h2, perspectives) + 4;
}
static_assert(netfilebytes1(NETMAXH1V2) <= NETMAXBYTES);
static_assert(netfilebytes(NETMAXBUCKETS, NETMAXH1V2) <= NETMAXBYTES);
static_assert(netfilebytes3(NETMAXBUCKETS, NETMAXH1, NETH2, 2) <= NETMAXBYTES);

// The stack that scores a position of this many pieces (both sides, men
// and kings) in a network of this many buckets: (pieces - 1) * buckets / 24
// rounded down, at most the last; no piece at all counts as one.
constexpr int netbucket(int pieces, int buckets)
{
    int b = ((pieces > 1 ? pieces : 1) - 1) * buckets / NETMAXPIECES;
    return b < buckets - 1 ? b : buckets - 1;
}

// CRC-32 (the polynomial of zip and PNG) of size bytes.
uint32_t netchecksum(const unsigned char* data, size_t size);

// Fills net from a whole file's bytes; 0 with the reason in reason (at most
// reasonsize bytes) when the bytes are not such a network.
int parsenetwork(const unsigned char* data, size_t size, Network* net, char* reason, int reasonsize);
