// Non-capturing moves, in a fixed generation order, with ordering scores.
#pragma once

#include <bit>

#include "board/position.h"
#include "board/squares.h"

namespace quietgroups {

enum Kind { MAN, KING };

constexpr uint32_t shift(uint32_t x, int n)
{
    return n > 0 ? x << n : x >> -n;
}

// One group: the pieces on the source squares stepped by n onto empty
// squares, in ascending order of the target.
template <int COLOUR, Kind KIND, class Visit>
inline void group(uint32_t pieces, uint32_t sources, int n, uint32_t empty, Visit& visit)
{
    constexpr uint32_t promotion = COLOUR == BLACK ? ROW7 : ROW0;
    for (uint32_t targets = shift(pieces & sources, n) & empty; targets != 0; targets &= targets - 1) {
        uint32_t to = targets & (0 - targets);
        uint32_t from = shift(to, -n);
        uint32_t men = 0, kings = 0;
        if (KIND == KING)
            kings = from | to;
        else if (to & promotion)
            men = from, kings = to;
        else
            men = from | to;
        visit(COLOUR == BLACK ? Move{men, kings, 0, 0} : Move{0, 0, men, kings});
    }
}

}  // namespace quietgroups

// Calls visit(move) for each quiet move of COLOUR in generation order: the
// kings' groups, then the men's, each group one direction from one row
// parity.
template <int COLOUR, class Visit>
inline void forquietmoves(const Position& p, Visit&& visit)
{
    using namespace quietgroups;
    uint32_t empty = ~(p.bm | p.bk | p.wm | p.wk);
    uint32_t kings = COLOUR == BLACK ? p.bk : p.wk;
    if (kings) {
        group<COLOUR, KING>(kings, 0x0E0E0E0E, 3, empty, visit);
        group<COLOUR, KING>(kings, 0x00F0F0F0, 4, empty, visit);
        group<COLOUR, KING>(kings, 0x0F0F0F0F, 4, empty, visit);
        group<COLOUR, KING>(kings, 0x00707070, 5, empty, visit);
        group<COLOUR, KING>(kings, 0x0E0E0E00, -5, empty, visit);
        group<COLOUR, KING>(kings, 0xF0F0F0F0, -4, empty, visit);
        group<COLOUR, KING>(kings, 0x0F0F0F00, -4, empty, visit);
        group<COLOUR, KING>(kings, 0x70707070, -3, empty, visit);
    }
    if (COLOUR == BLACK) {
        group<COLOUR, MAN>(p.bm, 0x0E0E0E0E, 3, empty, visit);
        group<COLOUR, MAN>(p.bm, 0x00F0F0F0, 4, empty, visit);
        group<COLOUR, MAN>(p.bm, 0x0F0F0F0F, 4, empty, visit);
        group<COLOUR, MAN>(p.bm, 0x00707070, 5, empty, visit);
    } else {
        group<COLOUR, MAN>(p.wm, 0xF0F0F0F0, -4, empty, visit);
        group<COLOUR, MAN>(p.wm, 0x0E0E0E00, -5, empty, visit);
        group<COLOUR, MAN>(p.wm, 0x70707070, -3, empty, visit);
        group<COLOUR, MAN>(p.wm, 0x0F0F0F00, -4, empty, visit);
    }
}

// Lists the quiet moves of colour in generation order and returns their
// number; writes no scores. Perft and other callers that do not order moves
// use it directly.
int listquietmoves(const Position& p, Move* movelist, int colour);

// The number of quiet moves of colour, from the target sets alone.
inline int countquietmoves(const Position& p, int colour)
{
    uint32_t empty = ~(p.bm | p.bk | p.wm | p.wk);
    uint32_t kings = colour == BLACK ? p.bk : p.wk;
    uint32_t men = colour == BLACK ? p.bm : p.wm;
    uint32_t forward = colour == BLACK ? (upright(men) & empty) : (downright(men) & empty);
    uint32_t forward2 = colour == BLACK ? (upleft(men) & empty) : (downleft(men) & empty);
    int count = std::popcount(forward) + std::popcount(forward2);
    if (kings)
        count += std::popcount(upright(kings) & empty) + std::popcount(upleft(kings) & empty) +
                 std::popcount(downright(kings) & empty) + std::popcount(downleft(kings) & empty);
    return count;
}

// The search's generator: the moves of listquietmoves, each scored for the
// ordering. The move at hashindex (unless NOMOVE) gets the hash-move bonus;
// killer holds the from and to squares of a move that gets the killer bonus,
// or 0.
int generatemoves(const Position& p, Move* movelist, int* scores, int colour, int hashindex, uint32_t killer);

constexpr int KILLERBONUS = 0x20000000;
