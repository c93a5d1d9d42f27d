// The learned evaluation of a position the won, lost and database rules
// left open.
#pragma once

#include "board/position.h"
#include "net/netformat.h"

// Reads the piece counters, which the caller keeps equal to p. The score
// is on the engine's scale, even, inside +-1900, from the side to move's
// view; error grows by the network's uncertainty, a constant. With a path
// (path[ply] is p, path[0..ply-1] the plies above it) the first layer's
// sums come from the path's, kept from ply to ply; without one, from the
// pieces.
int netevaluation(const Network& net, const Position& p, int colour, const Position* path, int ply, int* error);
