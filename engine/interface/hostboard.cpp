/*
 * Converts between the host's array and the four bitboards; both directions compute the cell from
 * the bit number in the same way, so a position survives the round trip.
 */
#include "interface/hostboard.h"

#include "tolm/engine.h"

Position boardtoposition(const int board[8][8])
{
    Position p{0, 0, 0, 0};
    for (int b = 0; b < 32; b++) {
        // Bit 13 gives j = 3 and i = 2 * 1 + 1 = 3; back again, 4 * 3 + 3 / 2 = 13.
        int j = b / 4, i = 2 * (b % 4) + j % 2;
        uint32_t bit = uint32_t{1} << b;
        switch (board[i][j]) {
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

void positiontoboard(const Position& p, int board[8][8])
{
    for (int b = 0; b < 32; b++) {
        int j = b / 4, i = 2 * (b % 4) + j % 2;
        uint32_t bit = uint32_t{1} << b;
        // Empty squares are written too, which clears pieces that moved or were captured.
        int code = TOLM_EMPTY;
        if (p.bm & bit)
            code = TOLM_BLACKMAN;
        if (p.bk & bit)
            code = TOLM_BLACKKING;
        if (p.wm & bit)
            code = TOLM_WHITEMAN;
        if (p.wk & bit)
            code = TOLM_WHITEKING;
        board[i][j] = code;
    }
}
