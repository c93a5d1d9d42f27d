// Positions as the FEN strings checkers programs exchange in PDN files:
// "B:W21-32:B1-12", "W:WK10,18:B14,K26".
#pragma once

#include <cstddef>
#include <string>

#include "board/position.h"

constexpr const char* STARTFEN = "B:W21-32:B1-12";

// Parses text into p and colour. On failure returns false and says what is
// wrong in error; p and colour are then unspecified.
bool parsefen(const std::string& text, Position* p, int* colour, std::string* error);

// The FEN of a position, white's list first, squares in ascending order.
std::string formatfen(const Position& p, int colour);
