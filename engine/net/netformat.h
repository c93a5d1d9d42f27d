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

// A file this size or larger is refused before it is read.
constexpr size_t NETMAXBYTES = 2 * 1024 * 1024;

constexpr char NETMAGIC[8] = {'T', 'O', 'L', 'M', 'N', 'E', 'T', '\0'};
constexpr uint32_t NETVERSION = 1;
constexpr size_t NETHEADERBYTES = 8 + 4 * 9;

// The integer model, widened for the arithmetic: the file keeps the later
// layers' weights as int8, held here as int16 so that their products add
// up in the instructions every x86-64 processor has.
struct Network {
    int32_t activationscale; // 1.0 of an activation, in accumulator units (127)
    int32_t weightscale;     // 1.0 of a later layer's weight (64)
    int32_t outputscale;     // engine units for an output of 1.0
    alignas(64) int16_t w1[NETINPUTS][NETH1];
    alignas(64) int16_t b1[NETH1];
    alignas(64) int16_t w2[NETH2][NETH1];
    alignas(64) int32_t b2[NETH2];
    alignas(64) int16_t w3[NETH3][NETH2];
    alignas(64) int32_t b3[NETH3];
    alignas(64) int16_t w4[NETH3];
    int32_t b4;
};

// The exact size of a file with this engine's architecture.
constexpr size_t NETFILEBYTES = NETHEADERBYTES + 2 * NETINPUTS * NETH1 + 2 * NETH1 + NETH2 * NETH1 + 4 * NETH2 +
                                NETH3 * NETH2 + 4 * NETH3 + NETH3 + 4 + 4;
static_assert(NETFILEBYTES <= NETMAXBYTES);

// CRC-32 (the polynomial of zip and PNG) of size bytes.
uint32_t netchecksum(const unsigned char* data, size_t size);

// Fills net from a whole file's bytes; 0 with the reason in reason (at most
// reasonsize bytes) when the bytes are not such a network.
int parsenetwork(const unsigned char* data, size_t size, Network* net, char* reason, int reasonsize);
