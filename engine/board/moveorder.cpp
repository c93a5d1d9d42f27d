#include "board/moveorder.h"

#include "board/captures.h"
#include "board/squares.h"
#include "search/historycounts.h"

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
        if (to & OUTERCENTRE) s += 2;
        if (from & OUTERCENTRE) s -= 2;
        if (to & INNERCENTRE) s += 4;
        if (from & INNERCENTRE) s -= 4;
    }
    if (kings) {
        if (to & INNERCENTRE) s += 10;
        else if (to & OUTERCENTRE) s += 5;
        else if (to & BORDER) s -= 10;
        if (from & INNERCENTRE) s -= 10;
        else if (from & OUTERCENTRE) s -= 5;
        else if (from & BORDER) s += 10;
    }
    return s;
}

}  // namespace

void scoreblackmoves(const Position& p, const Move* movelist, int* scores, int count)
{
    uint32_t own = p.bm | p.bk;
    for (int i = 0; i < count; i++) {
        const Move& m = movelist[i];
        uint32_t mover = m.bm | m.bk;
        uint32_t from = mover & own, to = mover & ~own;
        int s = historybase(from, to);
        if (m.bm) {
            if (to & 0xF0000000) s += 30;
            else if (to & 0x0F000000) s += 8;
            else if (to & 0x00F00000) s += 3;
            if (from & 0x0000000E) s -= 12;
        }
        s += centreterms(m.bm, m.bk, from, to);
        Position q = p;
        q.bm ^= m.bm;
        q.bk ^= m.bk;
        if (testcapture(q, WHITE))
            s -= 50;
        else if (testcapture(q, BLACK))
            s += 50;
        scores[i] += s;
    }
}

void scorewhitemoves(const Position& p, const Move* movelist, int* scores, int count)
{
    uint32_t own = p.wm | p.wk;
    for (int i = 0; i < count; i++) {
        const Move& m = movelist[i];
        uint32_t mover = m.wm | m.wk;
        uint32_t from = mover & own, to = mover & ~own;
        int s = historybase(from, to);
        if (m.wm) {
            if (to & 0x0000000F) s += 30;
            else if (to & 0x000000F0) s += 8;
            else if (to & 0x00000F00) s += 3;
            if (from & 0x70000000) s -= 12;
        }
        s += centreterms(m.wm, m.wk, from, to);
        Position q = p;
        q.wm ^= m.wm;
        q.wk ^= m.wk;
        if (testcapture(q, BLACK))
            s -= 50;
        else if (testcapture(q, WHITE))
            s += 50;
        scores[i] += s;
    }
}
