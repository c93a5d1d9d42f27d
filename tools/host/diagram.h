// The board as text: black's back rank (squares 1-4) at the top.
#pragma once

#include <string>

#include "board/position.h"

// Eight lines, b/w for men, B/W for kings, '.' for an empty playing square,
// with the square numbers of each row beside it. Turned, the board is seen
// from black's side: white's back rank (29-32) at the top.
std::string diagram(const Position& p, bool turned = false);
