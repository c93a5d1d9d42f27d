// The order in which the engine lists moves, written out square by square on
// the reference's row-and-column board, with the capture ordering scores.
// The search's node counts depend on this order (ties in the ordering keep
// it), so the fast generators are held to it move for move.
#pragma once

#include <vector>

#include "board/position.h"

namespace reference {

struct Listed {
    Move move;
    int score;  // captures only: 10 a man taken, 13 a king, centre and crown terms
};

// The quiet moves of colour in the engine's order: the kings' steps first,
// then the men's, in groups of one direction and one row parity of the
// starting square, each group by ascending bit of the target square.
std::vector<Listed> quietlist(const Position& p, int colour);

// The captures of colour in the engine's order: groups of one first jump
// direction and row parity, by ascending bit of the starting square; each
// piece's sequences depth first, further jumps tried up-right, up-left,
// down-right, down-left. A king's sequence that repeats an earlier result
// is dropped.
std::vector<Listed> capturelist(const Position& p, int colour);

}  // namespace reference
