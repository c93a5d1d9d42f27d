/*
 * Translates between a Position's bit sets and the engine's array of piece codes. Both directions
 * take their cells from squarecell, so the layout is defined in one place.
 */
#include "host/engineboard.h"

#include "board/squares.h"

// Square 1 lands on i 6, j 0, square 5 on i 7, j 1 and square 32 on i 1, j 7. Adding j % 2 keeps i
// + j even.
void squarecell(int square, int* i, int* j)
{
    *j = (square - 1) / 4;
    *i = 2 * (3 - (square - 1) % 4) + *j % 2;
}

void writeboard(const Position& p, TolmBoard board)
{
    for (int s = 1; s <= 32; s++) {
        int i, j;
        squarecell(s, &i, &j);
        uint32_t bit = squaremask(s);
        // Empty squares are written too, so a board used again keeps no old pieces.
        int code = TOLM_EMPTY;
        if (p.bm & bit)
            code = TOLM_BLACKMAN;
        else if (p.bk & bit)
            code = TOLM_BLACKKING;
        else if (p.wm & bit)
            code = TOLM_WHITEMAN;
        else if (p.wk & bit)
            code = TOLM_WHITEKING;
        board[i][j] = code;
    }
}

Position readboard(const TolmBoard board)
{
    Position p{0, 0, 0, 0};
    for (int s = 1; s <= 32; s++) {
        int i, j;
        squarecell(s, &i, &j);
        uint32_t bit = squaremask(s);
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
