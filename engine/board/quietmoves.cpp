#include "board/quietmoves.h"

#include <bit>

#include "board/captures.h"
#include "board/moveorder.h"
#include "board/squares.h"

namespace {

constexpr uint32_t shift(uint32_t x, int n)
{
    return n > 0 ? x << n : x >> -n;
}

enum Kind { MAN, KING };

// One group: the pieces on the source squares stepped by n onto empty
// squares, listed in ascending order of the target.
template <int COLOUR, Kind KIND>
inline int group(Move* list, int count, uint32_t pieces, uint32_t sources, int n, uint32_t empty)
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
        list[count++] = COLOUR == BLACK ? Move{men, kings, 0, 0} : Move{0, 0, men, kings};
    }
    return count;
}

template <int COLOUR>
inline int kinggroups(Move* list, int count, uint32_t kings, uint32_t empty)
{
    if (kings == 0)
        return count;
    count = group<COLOUR, KING>(list, count, kings, 0x0E0E0E0E, 3, empty);
    count = group<COLOUR, KING>(list, count, kings, 0x00F0F0F0, 4, empty);
    count = group<COLOUR, KING>(list, count, kings, 0x0F0F0F0F, 4, empty);
    count = group<COLOUR, KING>(list, count, kings, 0x00707070, 5, empty);
    count = group<COLOUR, KING>(list, count, kings, 0x0E0E0E00, -5, empty);
    count = group<COLOUR, KING>(list, count, kings, 0xF0F0F0F0, -4, empty);
    count = group<COLOUR, KING>(list, count, kings, 0x0F0F0F00, -4, empty);
    count = group<COLOUR, KING>(list, count, kings, 0x70707070, -3, empty);
    return count;
}

}  // namespace

int listquietmoves(const Position& p, Move* movelist, int colour)
{
    uint32_t empty = ~(p.bm | p.bk | p.wm | p.wk);
    int count;
    if (colour == BLACK) {
        count = kinggroups<BLACK>(movelist, 0, p.bk, empty);
        count = group<BLACK, MAN>(movelist, count, p.bm, 0x0E0E0E0E, 3, empty);
        count = group<BLACK, MAN>(movelist, count, p.bm, 0x00F0F0F0, 4, empty);
        count = group<BLACK, MAN>(movelist, count, p.bm, 0x0F0F0F0F, 4, empty);
        count = group<BLACK, MAN>(movelist, count, p.bm, 0x00707070, 5, empty);
    } else {
        count = kinggroups<WHITE>(movelist, 0, p.wk, empty);
        count = group<WHITE, MAN>(movelist, count, p.wm, 0xF0F0F0F0, -4, empty);
        count = group<WHITE, MAN>(movelist, count, p.wm, 0x0E0E0E00, -5, empty);
        count = group<WHITE, MAN>(movelist, count, p.wm, 0x70707070, -3, empty);
        count = group<WHITE, MAN>(movelist, count, p.wm, 0x0F0F0F00, -4, empty);
    }
    return count;
}

int countquietmoves(const Position& p, int colour)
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

int generatemoves(const Position& p, Move* movelist, int* scores, int colour, int hashindex, uint32_t killer)
{
    int count = listquietmoves(p, movelist, colour);
    for (int i = 0; i < count; i++)
        scores[i] = 0;
    addhashbonus(scores, hashindex);
    if (count > 1) {
        if (killer != 0) {
            for (int i = 0; i < count; i++) {
                const Move& m = movelist[i];
                uint32_t mover = colour == BLACK ? m.bm | m.bk : m.wm | m.wk;
                if (mover == killer) {
                    scores[i] += KILLERBONUS;
                    break;
                }
            }
        }
        if (colour == BLACK)
            scoreblackmoves(p, movelist, scores, count);
        else
            scorewhitemoves(p, movelist, scores, count);
    }
    return count;
}
