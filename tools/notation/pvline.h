// The principal variation of an engine's report line ("... pv 11-15 22-18
// 15x22 ..."), however the engine pads its squares, as legal moves; and
// the engine's move texts one at a time, for the other lists it reports.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "board/position.h"

// Reads a move as an engine writes it, "18x 9", " 4- 8" or "9x27", at
// text[*at]: a from square, spaces, a separator, spaces, a to square. On
// success *move is its plain text ("18x9") and *at is past it.
bool readmovetext(const std::string& text, size_t* at, std::string* move);

// The moves of the report's variation from p, in order, up to the first
// that is not legal where it stands (an engine's variation may run into
// moves of another line once its table entries are overwritten).
std::vector<Move> readpv(const Position& p, int colour, const std::string& report);

// The legal moves the variation's first move can be: one, or several when
// it names a capture by its first and last squares only and more than one
// capture has them; none without a variation or when it names no legal move.
std::vector<Move> pvfirstmoves(const Position& p, int colour, const std::string& report);

// The moves in standard notation, separated by spaces.
std::string pvtext(const Position& p, int colour, const std::vector<Move>& moves);
