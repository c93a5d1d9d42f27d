// Games in PDN files as the command uses them: a game read from a file, a
// position named by a FEN or by a game of a file, and a game written into a
// file that may hold others.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "notation/pdn.h"

// A game of a file, checked against the rules.
struct FileGame {
    PdnGame pdn;
    Position start;
    int colour = BLACK;
    std::vector<Move> moves;
    // The game's bytes in the file, from pdn.begin, with the blank lines
    // after it: what a game saved back in its place replaces.
    std::string text;
};

// Reads game number (from 1) of the PDN file at path. error says what is
// wrong, with the file's name.
bool loadgame(const std::string& path, int number, FileGame* game, std::string* error);

// How many of the game's plies have been played at the end of move N: the
// ply of White's move N when the game goes that far, else of Black's. Fails
// when the game has no move N.
bool pliesaftermove(const FileGame& game, int movenumber, size_t* plies, std::string* error);

// Whether text is a FEN.
bool isfen(const std::string& text);

// The position text names: a FEN, or else a PDN file (when a file of that
// name exists), whose game number game gives the position at its end, or
// after move after when after is above 0. after and game other than 1 need
// a file.
bool readsetup(const std::string& text, int game, int after, Position* p, int* colour, std::string* error);
