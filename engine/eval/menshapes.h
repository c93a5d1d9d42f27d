// Whole-word shapes of the men block: each side's ways into the centre and
// its diamonds, counted with shifts instead of square by square.
#pragma once

#include <cstdint>

#include "board/bitcount.h"
#include "eval/pattern.h"
#include "eval/side.h"

// The four middle squares of the centre, and the squares of rows 1-5 of
// Black's side that are not on the edge.
constexpr uint32_t MIDDLE = squares({14, 15, 18, 19});
constexpr uint32_t DIAMONDROOTS = squares({6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 22, 23, 24});

// Empty middle squares that a man of the side behind them could step onto
// with the square beyond them empty too, on either diagonal.
template <int COLOUR>
inline int entries(const Board& b)
{
    using S = Side<COLOUR>;
    uint32_t men = S::men(b);
    uint32_t lines = (S::aheadright(men) & S::behindleft(b.empty)) | (S::aheadleft(men) & S::behindright(b.empty));
    return countbits(MIDDLE & b.empty & lines);
}

// Men with men on both squares ahead and on the square two rows straight
// ahead, and both squares behind empty.
template <int COLOUR>
inline int diamonds(const Board& b)
{
    using S = Side<COLOUR>;
    uint32_t men = S::men(b);
    uint32_t roots = men & S::at(DIAMONDROOTS) & S::behindleft(men) & S::behindright(men) &
                     S::behindleft(S::behindright(men)) & S::aheadright(b.empty) & S::aheadleft(b.empty);
    return countbits(roots);
}
