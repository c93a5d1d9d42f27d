// A fresh search state for calling the search's parts directly: empty
// table and counters, keys and piece counters of the position, ply 0, the
// clock ignored, and a play-now flag and report buffer of the test's own.
#pragma once

#include <algorithm>
#include <string>

#include "board/hashkeys.h"
#include "board/historycounts.h"
#include "board/piececounts.h"
#include "interface/gamehistory.h"
#include "interface/textbuffer.h"
#include "search/hashtable.h"
#include "search/rootsearch.h"
#include "search/searchcontrol.h"
#include "search/statistics.h"

inline int testflag;
inline char testtext[TEXTSIZE];

// The node searched stands at atply, its position in the history there.
inline void freshsearch(const Position& p, int atply = 0)
{
    clearhashtable();
    clearhistorycounts();
    std::fill(history, history + HISTORYSIZE, EMPTYHISTORY);
    history[HISTORYROOT + atply] = p;
    computehashkeys(p);
    setpiececounts(p);
    nodes = 0;
    ply = atply;
    maxply = 0;
    rootlistvalid = 0;
    testflag = 0;
    playnowflag = &testflag;
    testtext[0] = '\0';
    reporttext = testtext;
    analysismode = 1;
}

// The keys and counters are those of p.
inline ::testing::AssertionResult describes(const Position& p)
{
    uint32_t key = hashkey, lock = hashlock;
    int counts[4] = {bmcount, bkcount, wmcount, wkcount};
    computehashkeys(p);
    setpiececounts(p);
    if (key != hashkey || lock != hashlock)
        return ::testing::AssertionFailure() << "keys changed";
    if (counts[0] != bmcount || counts[1] != bkcount || counts[2] != wmcount || counts[3] != wkcount)
        return ::testing::AssertionFailure() << "piece counters changed";
    return ::testing::AssertionSuccess();
}
