// The thinking of one move request: set-up, book, forced captures,
// iterative deepening under the time rules, and the move played.
#pragma once

#include "board/position.h"

// Chooses a move for colour and plays it on *position; returns its value
// for colour. str receives the report lines (TEXTSIZE characters), playnow
// is the host's play-now flag; maxtime and requestflags are the request's.
// With no legal move the position stays as it is and the value is -2000.
int searchmove(Position* position, int colour, double maxtime, char* str, int* playnow, int requestflags);

// Iterative deepening from the root, with the keys, the piece counters, the
// table and the controls set up: depths 1, 3, 5, ... until the play-now flag
// or a stop rule ends it. Mode 0 stops once half the time budget has passed,
// mode 1 at depthlimit plies, any other mode only on a decided value or at
// the last depth; a forced move stops with value 0. *play receives the move
// of the last complete iteration; returns its value.
int iterate(const Position& root, int colour, int mode, int depthlimit, int forced, Move* play);

// The iterative deepening of a request from the root, with the keys, the
// piece counters, the table and the controls set up: depths 1, 3, 5, ...
// until the time rules (or requestdepth), a forced move, a decided value or
// the play-now flag stop it. *play receives the move to play; returns its value.
int deepen(const Position& root, int colour, int forced, Move* play);
