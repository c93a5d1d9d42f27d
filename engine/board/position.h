// The board as four bitboards, a move as four exclusive-or masks.
#pragma once

#include <cstdint>

constexpr int WHITE = 1;
constexpr int BLACK = 2;  // the other side is colour ^ 3

// Bit b of every bitboard is square squarenumber[b] (squares.h).
struct Position {
    uint32_t bm, bk, wm, wk;  // black men, black kings, white men, white kings
};

// Masks in Position order; making and unmaking a move are the same xor.
struct Move {
    uint32_t bm, bk, wm, wk;
};

// Capacity of a move list. No position has more than 64 quiet moves (each
// pairs a mover with an empty square, at most four per piece); captures are
// listed once each, and the capture generator stops at the end of the list
// in any case. 64 indices also fit the 6 bits the transposition table keeps
// for a move index.
constexpr int MAXMOVES = 64;

// Move index meaning "no best move known": the 6-bit index the table and
// the book have always used for it.
constexpr int NOMOVE = 27;

inline void domove(Position& p, const Move& m)
{
    p.bm ^= m.bm;
    p.bk ^= m.bk;
    p.wm ^= m.wm;
    p.wk ^= m.wk;
}

inline bool samemove(const Move& a, const Move& b)
{
    return a.bm == b.bm && a.bk == b.bk && a.wm == b.wm && a.wk == b.wk;
}

inline bool sameposition(const Position& a, const Position& b)
{
    return a.bm == b.bm && a.bk == b.bk && a.wm == b.wm && a.wk == b.wk;
}
