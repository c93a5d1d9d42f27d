// One side's view of the board. The positional rules are written once from
// Black's side; instantiated for White they read the mirror image: squares
// and patterns mirrored, "ahead" pointing down the board, own and opposing
// pieces exchanged, and values counted against Black.
#pragma once

#include <cstdint>

#include "board/squares.h"
#include "eval/pattern.h"

template <int COLOUR>
struct Side {
    static constexpr bool white = COLOUR == WHITE;
    static constexpr int other = COLOUR ^ 3;
    // Turns a value from this side's view into Black's.
    static constexpr int sign = white ? -1 : 1;

    // A square set or pattern written for Black, as this side meets it.
    static constexpr uint32_t at(uint32_t blacksquares) { return white ? mirrorbits(blacksquares) : blacksquares; }
    static constexpr Pattern pattern(Pattern black) { return white ? mirror(black) : black; }

    static uint32_t men(const Board& b) { return white ? b.wm : b.bm; }
    static uint32_t kings(const Board& b) { return white ? b.wk : b.bk; }
    static uint32_t oppmen(const Board& b) { return white ? b.bm : b.wm; }
    static uint32_t oppkings(const Board& b) { return white ? b.bk : b.wk; }

    // Black's up-right is White's down-left: the mirror turns the board.
    static constexpr uint32_t aheadright(uint32_t x) { return white ? downleft(x) : upright(x); }
    static constexpr uint32_t aheadleft(uint32_t x) { return white ? downright(x) : upleft(x); }
    static constexpr uint32_t behindright(uint32_t x) { return white ? upleft(x) : downright(x); }
    static constexpr uint32_t behindleft(uint32_t x) { return white ? upright(x) : downleft(x); }
    static constexpr uint32_t ahead(uint32_t x) { return aheadright(x) | aheadleft(x); }
};

// Black's pattern X, or its mirror for White.
template <int COLOUR, Pattern X>
inline bool has(const Board& b)
{
    return matches<Side<COLOUR>::pattern(X)>(b);
}
