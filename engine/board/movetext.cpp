#include "board/movetext.h"

#include <cstdio>

#include "board/squares.h"

// A king that captures round a ring and lands where it started leaves no
// trace in its own mask. Its start is a king of the mover's next to two of
// the captured pieces (the first and the last it jumped).
static uint32_t ringstart(uint32_t kings, uint32_t captured)
{
    uint32_t fallback = 0;
    for (uint32_t k = kings; k != 0; k &= k - 1) {
        uint32_t sq = k & (0 - k);
        uint32_t next = neighbours(sq) & captured;
        if (next & (next - 1))
            return sq;
        if (next != 0 && fallback == 0)
            fallback = sq;
    }
    return fallback;
}

void movetotext(const Move& m, const Position& p, int colour, char* text)
{
    uint32_t mover, own, captured, kings;
    if (colour == BLACK) {
        mover = m.bm | m.bk;
        own = p.bm | p.bk;
        captured = m.wm | m.wk;
        kings = p.bk;
    } else {
        mover = m.wm | m.wk;
        own = p.wm | p.wk;
        captured = m.bm | m.bk;
        kings = p.wk;
    }
    uint32_t from = mover & own;
    uint32_t to = mover & ~own;
    if (mover == 0)
        from = to = ringstart(kings, captured);
    int fromsquare = from ? squarenumber[lowestbit(from)] : 0;
    int tosquare = to ? squarenumber[lowestbit(to)] : 0;
    std::snprintf(text, MOVETEXTSIZE, "%2i%c%2i", fromsquare, captured ? 'x' : '-', tosquare);
}
