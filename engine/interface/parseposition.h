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

// The FEN of the database lookup, read strictly: "B" or "W", then one list
// for each colour after its letter (either first), entries split at ','
// that are a square 1..32 or a range of them ("21-23"), 'K' in front for
// kings; a full stop may close it. Returns 1 with the position, or 0 when
// the text is anything else: a malformed entry, a square given twice, a man
// on the row where it would be a king, more than 12 pieces a side.
int parsepositionstrict(const char* text, Position* p, int* colour);
