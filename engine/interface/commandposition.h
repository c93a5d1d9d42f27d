// The POSITION word of the text commands that answer for a position
// (dblookup, booklookup).
#pragma once

#include "board/position.h"

// Reads position strictly (parsepositionstrict): a position read wrongly
// would be answered for another one. Returns 1 with the engine started,
// since the answer needs its data; 0 with "not a position" in text for
// what is not a FEN.
int commandposition(const char* position, Position* p, int* colour, char* text);
