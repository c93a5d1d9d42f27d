// The first layer's sums along the search path: each ply's, for both
// sides' views, made from its parent's by the rows of the pieces that
// changed, and from the pieces only at the root or where no parent's sums
// are at hand.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "net/netformat.h"
#include "platform/perthread.h"

// Plies 0 (the root) to NETPATHPLIES - 1, as the search path holds them.
constexpr int NETPATHPLIES = 101;

// The sums of one position, black's view first (netplanes' colours).
struct NetSums {
    Position position;
    uint32_t generation = 0;  // the network's (netgeneration) when made; 0: none
    alignas(64) int16_t sums[2][NETMAXH1];
};

using NetPath = NetSums[NETPATHPLIES];

// Each search thread keeps its own path; the host's thread has one of the
// library's.
extern PERTHREAD NetSums* netpath;

// Raised by every load of a network, so that sums made with another are
// never taken. Starts at 1.
extern std::atomic<uint32_t> netgeneration;

// The sums of path[ply], kept in netpath[ply], from the nearest ply above
// whose sums are of the position the path holds there (at most a few plies
// up), else from the pieces. path[0..ply] are the positions of the plies.
const NetSums& netpathsums(const Network& net, const Position* path, int ply);

// The sums of p from its pieces alone, for both views.
void netfullsums(const Network& net, const Position& p, NetSums* out);

// 1 when sums holds what netfullsums makes of its position: the invariant
// the updates keep, checked by assertions.
int netsumsmatch(const Network& net, const NetSums& sums);

// The sums of to from those of from, by the rows of the pieces that differ
// (any two positions will do), for both views; AVX2 where the processor
// has it.
void netupdatesums(const Network& net, const NetSums& from, const Position& to, NetSums* out);
// The plain loops' version, for the tests that compare both.
void netupdatesumsplain(const Network& net, const NetSums& from, const Position& to, NetSums* out);
