// Games as PDN text: the tag pairs and the moves of each game of a file,
// read and written, and the moves checked against the rules.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "board/position.h"

// One game of a PDN file: its tags in file order, its moves as written
// (standard notation such as "11-15", "22x15", "9x18x27"), and its
// termination marker ("1-0", "0-1", "1/2-1/2" or "*"; the reader also takes
// "2-0", "0-2", "1-1" and "0-0", which some programs write).
struct PdnGame {
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<std::string> moves;
    std::string result = "*";
    // Where the game lies in the text it was read from, in bytes: from its
    // first tag or move to the end of its result marker (or of its last
    // word, when it has none).
    size_t begin = 0, end = 0;
    // The value of a tag, or "" when the game has none.
    std::string tag(const std::string& name) const;
    void settag(const std::string& name, const std::string& value);  // replaces or appends
};

// The game as PDN text: the tags, a blank line (none when there are no
// tags), the moves with move numbers (Black's move carries "N.", a game that
// starts with White to move begins "N..."), lines of at most 80 characters,
// then the result marker, then a blank line. Tag values are quoted, with
// '\\' and '"' escaped.
std::string formatpdn(const PdnGame& game);

// Every game of a PDN text. Comments in braces and ';' to end of line,
// variations in parentheses (nested), NAGs ($n), move numbers ("12.",
// "12..."), move-strength suffixes (!, ?, !!, ?!...) are skipped. A game
// ends at its result marker; one that has none ends at the next tag or at
// the end of the text, with its Result tag as the marker (or "*"). On a
// malformed text returns false with error "line L, column C: reason" (L and
// C from 1, C counting bytes) and leaves games with the games before the
// fault.
bool parsepdn(const std::string& text, std::vector<PdnGame>* games, std::string* error);

// The game's start (its FEN tag when it has one and SetUp is not "0", else
// the initial position) and its moves as legal moves, each checked against
// the position it is played in. Fails with the move number and the reason,
// moves then holding the moves before the fault.
bool replaypdn(const PdnGame& game, Position* start, int* colour, std::vector<Move>* moves, std::string* error);

// A game's record from a start and its moves: the FEN and SetUp "1" tags
// when the start is not the initial position with Black to move (and
// neither tag when it is), and the moves in standard notation.
void setmoves(PdnGame* game, const Position& start, int colour, const std::vector<Move>& moves);
