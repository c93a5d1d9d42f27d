// A game as a host plays it (the terminal game, the board in the browser):
// every position since its start, the moves between them, how it ends, and
// its record as PDN.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "notation/pdn.h"

struct Ply {
    Position p;
    int colour;
    int quiet;  // plies since the last capture or man's move
};

struct GameRecord {
    std::vector<Ply> plies;   // plies[0] is the start
    std::vector<Move> moves;  // moves[i] leads from plies[i] to plies[i + 1]
    PdnGame tags;             // tags kept from a game loaded from a file
    bool enginedraw = false;  // the engine judged the last position a draw

    void start(const Position& p, int colour);
    void play(const Move& m);
    void takeback(size_t count);  // to the position count plies back
    const Ply& now() const { return plies.back(); }
    // The number of the move now to be played, Black's and White's halves
    // sharing one, counted from 1 at the start.
    int movenumber() const;

    // How the game ended ("black wins: white has no move"), or "" while it
    // goes on.
    std::string ending() const;
    // "1-0" (Black won), "0-1", "1/2-1/2", or "*" while it goes on.
    std::string result() const;
    // The game as PDN, with the players' names and today's date.
    PdnGame pdn(const std::string& black, const std::string& white) const;
};

// "black" or "white".
const char* sidename(int colour);
