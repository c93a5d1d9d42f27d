// The network's integer forward pass, from the side to move's view.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "net/netformat.h"

// The 128 inputs as four bitboards from one side's view: its men, its
// kings, the opponent's men and kings, the board turned round (bits
// reversed) and the colours swapped for white, so that the side's men
// always go towards squares 29-32.
void netplanes(const Position& p, int colour, uint32_t planes[4]);

// The first layer's sums for the given planes: the bias plus one weight
// row per piece, net.h1 of them.
void netaccumulate(const Network& net, const uint32_t planes[4], int16_t acc[NETMAXH1]);

// One stack of layers after the first, from the first layer's sums of the
// mover's view and (a network of two perspectives) of the opponent's: the
// output in units of 1/(activationscale * weightscale).
int32_t netoutput(const Network& net, const NetStack& stack, const int16_t* mover, const int16_t* opponent);

// The score in engine units of a position of this many pieces from the
// first layer's sums, from the mover's view, before any rounding to the
// engine's grid.
int netscore(const Network& net, int pieces, const int16_t* mover, const int16_t* opponent);

// The whole pass for a position, the first layer computed from its
// pieces, with the stack of its piece count's bucket.
int netevaluate(const Network& net, const Position& p, int colour);
