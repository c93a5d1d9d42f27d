// The positions games start from: the three-move deck, a file of FEN
// positions, or the games of a PDN file.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

struct Opening {
    std::string name;   // "9-13 21-17 5-9", a FEN, or the PDN game's Event
    Position position;  // where the game starts
    int colour;         // the side to move there
};

// Reads a file of openings: lines of moves from the start position ("9-13
// 21-17 5-9"), or lines holding a FEN, or a PDN file (its first line that
// is neither blank nor a comment starts with '['; each game's final
// position is an opening). '#' starts a comment line. False with "FILE line
// N: reason" when a line is neither, names an illegal move or leaves a side
// without pieces.
bool readopenings(const std::string& path, std::vector<Opening>* openings, std::string* error);

// The openings' lines from moves in text, for the deck format.
bool openingfrommoves(const std::string& line, Opening* opening, std::string* error);
