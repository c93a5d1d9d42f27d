// The network file: its layout, its checksum, and the checks that decide
// whether a run of bytes is a network this engine can evaluate with.
// docs/network-format.md describes the same layout for other tools.
#pragma once

#include <cstddef>
#include <cstdint>

// The architecture this engine evaluates with: 128 inputs (four planes of
// 32 squares from the side to move's view), two hidden layers after the
// first, one output.
constexpr int NETINPUTS = 128;
constexpr int NETH1 = 128;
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

// One bucket's layers after the first.
struct NetStack {
    alignas(64) int8_t w2[NETH2][NETH1];
    alignas(64) int32_t b2[NETH2];
    alignas(64) int8_t w3[NETH3][NETH2];
    alignas(64) int32_t b3[NETH3];
    alignas(64) int8_t w4[NETH3];
    int32_t b4;
};

// The integer model as the file holds it.
struct Network {
    int32_t activationscale; // 1.0 of an activation, in accumulator units (127)
    int32_t weightscale;     // 1.0 of a later layer's weight (64)
    int32_t outputscale;     // engine units for an output of 1.0
    int32_t buckets;         // stacks in use, 1 to NETMAXBUCKETS
    alignas(64) int16_t w1[NETINPUTS][NETH1];
    alignas(64) int16_t b1[NETH1];
    NetStack stacks[NETMAXBUCKETS];
};

// The bytes of the first layer and of one stack in a file.
constexpr size_t NETFIRSTBYTES = 2 * NETINPUTS * NETH1 + 2 * NETH1;
constexpr size_t NETSTACKBYTES = NETH2 * NETH1 + 4 * NETH2 + NETH3 * NETH2 + 4 * NETH3 + NETH3 + 4;

// The exact size of a version 1 file with this engine's architecture.
constexpr size_t NETFILEBYTES = NETHEADERBYTES + NETFIRSTBYTES + NETSTACKBYTES + 4;
static_assert(NETFILEBYTES <= NETMAXBYTES);

// The exact size of a version 2 file of the given number of buckets.
constexpr size_t netfilebytes(int buckets)
{
    return NETHEADERBYTESBUCKETS + NETFIRSTBYTES + static_cast<size_t>(buckets) * NETSTACKBYTES + 4;
}
static_assert(netfilebytes(NETMAXBUCKETS) <= NETMAXBYTES);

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
