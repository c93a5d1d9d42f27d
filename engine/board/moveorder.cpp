#include "board/moveorder.h"

#include "board/captures.h"
#include "board/historycounts.h"
#include "board/squares.h"

namespace {

// The history share, 0..300 of a flat 128, once the table has seen enough
// stores to mean something. The product is taken in 64 bits: a long search
// makes more than 2^32 / 300 stores.
int historybase(uint32_t from, uint32_t to)
{
    if (hashstores <= 100)
        return 128;
    uint64_t share = uint64_t{historycounts[historybit(from)][historybit(to)]} * 300 / hashstores;
    return 128 + static_cast<int>(share);
}

// Centre and border terms shared by both colours.
int centreterms(uint32_t men, uint32_t kings, uint32_t from, uint32_t to)
{
    int s = 0;
    if (men) {
        if (to & OUTERCENTRE)
            s += 2;
        if (from & OUTERCENTRE)
            s -= 2;
        if (to & INNERCENTRE)
            s += 4;
        if (from & INNERCENTRE)
            s -= 4;
    }
    if (kings) {
        if (to & INNERCENTRE)
            s += 10;
        else if (to & OUTERCENTRE)
            s += 5;
        else if (to & BORDER)
            s -= 10;
        if (from & INNERCENTRE)
            s -= 10;
        else if (from & OUTERCENTRE)
            s -= 5;
        else if (from & BORDER)
            s += 10;
    }
    return s;
}

// The men's advance and back-rank terms differ by colour; the rest is shared.
template <int COLOUR>
void scoremoves(const Position& p, const Move* movelist, int* scores, int count)
{
    constexpr bool B = COLOUR == BLACK;
    constexpr uint32_t lastrow = B ? 0xF0000000 : 0x0000000F;
    constexpr uint32_t row6 = B ? 0x0F000000 : 0x000000F0;
    constexpr uint32_t row5 = B ? 0x00F00000 : 0x00000F00;
    constexpr uint32_t backrank = B ? 0x0000000E : 0x70000000;  // squares 1-3 or 30-32
    uint32_t own = B ? p.bm | p.bk : p.wm | p.wk;
    for (int i = 0; i < count; i++) {
        const Move& m = movelist[i];
        uint32_t men = B ? m.bm : m.wm, kings = B ? m.bk : m.wk;
        uint32_t from = (men | kings) & own, to = (men | kings) & ~own;
        int s = historybase(from, to);
        if (men) {
            if (to & lastrow)
                s += 30;
            else if (to & row6)
                s += 8;
            else if (to & row5)
                s += 3;
            if (from & backrank)
                s -= 12;
        }
        s += centreterms(men, kings, from, to);
        // Which side can capture once the move is made.
        Position q = p;
        if (B) {
            q.bm ^= m.bm;
            q.bk ^= m.bk;
        } else {
            q.wm ^= m.wm;
            q.wk ^= m.wk;
        }
        if (testcapture(q, COLOUR ^ 3))
            s -= 50;
        else if (testcapture(q, COLOUR))
            s += 50;
        scores[i] += s;
    }
}

}  // namespace

void scoreblackmoves(const Position& p, const Move* movelist, int* scores, int count)
{
    scoremoves<BLACK>(p, movelist, scores, count);
}

void scorewhitemoves(const Position& p, const Move* movelist, int* scores, int count)
{
    scoremoves<WHITE>(p, movelist, scores, count);
}
