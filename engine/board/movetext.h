// The five-character move text " 9-13", "22x15" that reports print.
#pragma once

#include "board/position.h"

constexpr int MOVETEXTSIZE = 6;  // five characters and the NUL

// Writes the text of m, made by colour from p, into text[MOVETEXTSIZE].
void movetotext(const Move& m, const Position& p, int colour, char* text);
