// A slow, plainly correct endgame solver: the exact value of every position
// with few pieces, by value iteration on the explicit move graph built with
// the reference move generator. It is the truth the database generator is
// checked against, so it shares no code with the engine: its own position
// key (the four bitboards), its own enumeration, no position index.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "board/position.h"

namespace bruteforce {

constexpr int WIN = 1, LOSS = 2, DRAW = 3;  // for the side to move

// Every position with at most maxpieces pieces in all and at most maxperside
// of each colour, both sides to move. A colour may have no piece: the side to
// move with none has lost, and with the opponent bare it has won (the game
// ended on the capture). The empty board is not in the table.
struct Table {
    int maxpieces = 0;
    int maxperside = 0;
    // Grouped by material class; placement i is node 2i with black to move
    // and 2i + 1 with white to move.
    std::vector<Position> positions;
    std::vector<uint8_t> values;   // by node
    std::vector<uint16_t> depths;  // by node: plies to the end with best play
    std::vector<uint32_t> slots;   // hash of the bitboards: placement + 1, 0 empty
};

Table solve(int maxpieces, int maxperside);

// WIN, LOSS or DRAW for colour to move; 0 if the position is outside the
// table (too many pieces, a man on its crowning row, overlapping bitboards,
// the empty board).
int value(const Table& t, const Position& p, int colour);

// Plies to the end of the game when the winner hastens and the loser delays
// it: 0 for a lost or won game, 1 for a win by the next move. -1 for a draw
// or a position outside the table.
int plies(const Table& t, const Position& p, int colour);

// Every position of the table, both sides to move.
void forall(const Table& t, const std::function<void(const Position&, int colour, int value)>& visit);

}  // namespace bruteforce
