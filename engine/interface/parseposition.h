// The position string of the static-evaluation command: three fields split
// at ':', the side to move ("W" for white, anything else black), then
// white's pieces and black's, each list after a colour letter that is not
// examined. "W:W21,K30:B5" is white to move with men on 21 and a king on 30
// against a black man on 5.
#pragma once

#include "board/position.h"

// Reads text into p and colour. An entry of a list is a square 1..32, 'K'
// in front for a king; entries that are anything else are ignored, a missing
// field is an empty list, and a square given twice holds the last piece put
// there. Reads nothing past the text's terminating NUL.
void parseposition(const char* text, Position* p, int* colour);
