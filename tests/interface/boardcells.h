// The host's board for tests, built square by square from the documented
// mapping: square n is the cell with j = (n - 1) / 4 and
// i = 2 * (3 - (n - 1) % 4) + j % 2.
#pragma once

#include "board/position.h"
#include "support/reference.h"
#include "tolm/engine.h"

struct Cell {
    int i, j;
};

inline Cell cellof(int square)
{
    int j = (square - 1) / 4;
    return Cell{2 * (3 - (square - 1) % 4) + j % 2, j};
}

inline int codeof(const Position& p, int square)
{
    uint32_t bit = reference::bitof(square);
    if (p.bm & bit)
        return TOLM_BLACKMAN;
    if (p.bk & bit)
        return TOLM_BLACKKING;
    if (p.wm & bit)
        return TOLM_WHITEMAN;
    if (p.wk & bit)
        return TOLM_WHITEKING;
    return TOLM_EMPTY;
}

// Writes p's 32 squares into board; other cells are left alone.
inline void writeboard(const Position& p, int board[8][8])
{
    for (int s = 1; s <= 32; s++) {
        Cell c = cellof(s);
        board[c.i][c.j] = codeof(p, s);
    }
}

// The position board's 32 squares hold; codes other than the four piece
// codes read as empty.
inline Position readcells(const int board[8][8])
{
    Position p{0, 0, 0, 0};
    for (int s = 1; s <= 32; s++) {
        Cell c = cellof(s);
        uint32_t bit = reference::bitof(s);
        switch (board[c.i][c.j]) {
        case TOLM_BLACKMAN:
            p.bm |= bit;
            break;
        case TOLM_BLACKKING:
            p.bk |= bit;
            break;
        case TOLM_WHITEMAN:
            p.wm |= bit;
            break;
        case TOLM_WHITEKING:
            p.wk |= bit;
            break;
        default:
            break;
        }
    }
    return p;
}

inline bool isplaying(int i, int j)
{
    return (i + j) % 2 == 0;
}
