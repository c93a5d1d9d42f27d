// Non-capturing moves, in a fixed generation order, with ordering scores.
#pragma once

#include "board/position.h"

// Lists the quiet moves of colour in generation order and returns their
// number; writes no scores. Perft and other callers that do not order moves
// use it directly.
int listquietmoves(const Position& p, Move* movelist, int colour);

// The number of quiet moves of colour, from the target sets alone.
int countquietmoves(const Position& p, int colour);

// The search's generator: the moves of listquietmoves, each scored for the
// ordering. The move at hashindex (unless NOMOVE) gets the hash-move bonus;
// killer holds the from and to squares of a move that gets the killer bonus,
// or 0.
int generatemoves(const Position& p, Move* movelist, int* scores, int colour, int hashindex, uint32_t killer);

constexpr int KILLERBONUS = 0x20000000;
