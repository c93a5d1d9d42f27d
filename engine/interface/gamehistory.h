// The game record and the search path, for repetitions.
//
// Entries 0-99 hold the earlier positions of the game, oldest first, two per
// move request (its root, then the position after the engine's reply), so
// that 98 and 99 are the last request's. Entry 100 is the root of the
// current request and 100 + p the position at ply p of the search.
#pragma once

#include "board/position.h"
#include "platform/perthread.h"

constexpr int HISTORYSIZE = 201;
constexpr int HISTORYROOT = 100;

// The record of the host's thread. Each search thread walks its own path
// through its own copy, which starts with the game's record.
extern Position gamerecord[HISTORYSIZE];
extern PERTHREAD Position* history;

// Fills the entries no request has filled since a new game: all four
// bitboards share a square, which no real position does.
constexpr Position EMPTYHISTORY{1, 1, 1, 1};

// A request begins: the root goes into entry 100; a new game empties the
// rest of the record (up to entry 107), otherwise it moves down by one
// request.
void beginrequest(const Position& root, int newgame);

// A request ends: its root and the position after the reply close the
// record.
void endrequest(const Position& root, const Position& after);

// How often p stands among the earlier positions, entries 0 to 98.
int occurrences(const Position& p);
