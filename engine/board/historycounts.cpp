#include "board/historycounts.h"

#include <cstring>

#include "board/squares.h"

static HistoryTable hostcounts;
PERTHREAD uint32_t (*historycounts)[32] = hostcounts;
PERTHREAD uint32_t hashstores;

void counthistory(const Position& p, const Move& best, int colour)
{
    // No counter exceeds the store count, so halving everything before the
    // store count would wrap keeps every counter in range and every share
    // the ordering reads as it was.
    if (hashstores == UINT32_MAX) {
        for (int from = 0; from < 32; from++)
            for (int to = 0; to < 32; to++)
                historycounts[from][to] /= 2;
        hashstores /= 2;
    }
    hashstores++;
    uint32_t mover = colour == BLACK ? best.bm | best.bk : best.wm | best.wk;
    uint32_t own = colour == BLACK ? p.bm | p.bk : p.wm | p.wk;
    historycounts[historybit(mover & own)][historybit(mover & ~own)]++;
}

void clearhistorycounts()
{
    std::memset(historycounts, 0, sizeof(HistoryTable));
    hashstores = 0;
}
