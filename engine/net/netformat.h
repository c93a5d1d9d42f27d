// The network file: its layout, its checksum, and the checks that decide
// whether a run of bytes is a network this engine can evaluate with.
// docs/network-format.md describes the same layout for other tools.
#pragma once

#include <cstddef>
#include <cstdint>

// The architecture this engine evaluates with: 128 inputs (four planes of
// 32 squares from the side to move's view), a first layer as wide as the
// file says (a multiple of NETH1STEP up to NETMAXH1), two hidden layers
// after it, one output.
constexpr int NETINPUTS = 128;
constexpr int NETH1STEP = 32;
constexpr int NETMAXH1 = 512;
constexpr int NETH2 = 32;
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
// bucket count to the header and holds that many stacks.
constexpr uint32_t NETVERSION = 1;
constexpr uint32_t NETVERSIONBUCKETS = 2;
constexpr size_t NETHEADERBYTES = 8 + 4 * 9;
constexpr size_t NETHEADERBYTESBUCKETS = NETHEADERBYTES + 4;

// One bucket's layers after the first. The second layer's rows are packed
// with the network's width: row j starts at w2 + j * h1.
struct NetStack {
    alignas(64) int8_t w2[NETH2 * NETMAXH1];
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
    // The first layer's rows packed with the width, as the file holds
    // them: input i's row starts at w1 + i * h1.
    alignas(64) int16_t w1[NETINPUTS * NETMAXH1];
    alignas(64) int16_t b1[NETMAXH1];
    NetStack stacks[NETMAXBUCKETS];
};

// 1 when a first layer of this width is one the engine evaluates with.
constexpr bool netwidthallowed(long h1)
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
static_assert(netfilebytes1(NETMAXH1) <= NETMAXBYTES);
static_assert(netfilebytes(NETMAXBUCKETS, NETMAXH1) <= NETMAXBYTES);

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
