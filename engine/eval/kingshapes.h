// Whole-word shapes of the king block: kings behind pairs of men, men near
// kings, and the squares a king can reach without being taken at once.
#pragma once

#include <cstdint>

#include "board/bitcount.h"
#include "board/squares.h"
#include "eval/pattern.h"
#include "eval/side.h"

// The squares with four diagonal neighbours.
constexpr uint32_t INNER = squares({6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25, 26, 27});
constexpr uint32_t SIDESQUARES = squares({4, 5, 12, 13, 20, 21, 28, 29});
// Black's kings count in the opponent's half only.
constexpr uint32_t FARHALF = squares({17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32});

// Kings in the far half with two opposing men on the next two squares of a
// diagonal toward their own back rank, the second off the edge.
template <int COLOUR>
inline int kingpairs(const Board& b)
{
    using S = Side<COLOUR>;
    uint32_t men = S::oppmen(b);
    uint32_t far = men & ~SIDESQUARES;
    uint32_t lines = S::aheadleft(men & S::aheadleft(far)) | S::aheadright(men & S::aheadright(far));
    return countbits(S::kings(b) & S::at(FARHALF) & lines);
}

// Opposing men on inner squares within two king steps of one of the side's
// kings, whatever stands between.
template <int COLOUR>
inline int nearmen(const Board& b)
{
    using S = Side<COLOUR>;
    uint32_t one = neighbours(S::kings(b));
    uint32_t two = one | neighbours(one);
    return countbits(S::oppmen(b) & INNER & two);
}

// Squares where a king of the side, moved off `king`, would be taken at
// once: an inner square next to an opposing piece that can jump over it
// into a free square. Men jump only forward.
template <int COLOUR>
inline uint32_t attackedsquares(const Board& b, uint32_t free)
{
    using S = Side<COLOUR>;
    uint32_t opp = S::oppmen(b) | S::oppkings(b);
    uint32_t kings = S::oppkings(b);
    uint32_t fromahead = (S::behindleft(opp) & S::aheadright(free)) | (S::behindright(opp) & S::aheadleft(free));
    uint32_t frombehind = (S::aheadright(kings) & S::behindleft(free)) | (S::aheadleft(kings) & S::behindright(free));
    return INNER & free & (fromahead | frombehind);
}

// The safe squares within three steps of the king (one bit), the king's
// own square counted when it is safe itself.
template <int COLOUR>
inline uint32_t kingregion(const Board& b, uint32_t king)
{
    uint32_t free = b.empty | king;
    uint32_t safe = free & ~attackedsquares<COLOUR>(b, free);
    uint32_t region = (king | neighbours(king)) & safe;
    region = (region | neighbours(region)) & safe;
    return (region | neighbours(region)) & safe;
}
