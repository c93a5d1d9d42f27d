// The opening book.
#pragma once

#include "board/position.h"

// Loads "engines/book.bin" when it is there; without it the engine plays
// without a book.
void loadbook();

// Nonzero when the position is in the book: value, depth and the index of
// the book move in generation order are filled in, and texts go to text.
// Leaves hashkey and hashlock of p behind.
int bookmove(const Position& p, int colour, int* value, int* depth, int* index, char* text);
