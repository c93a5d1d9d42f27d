// Search statistics that the report line prints, and the distance from the
// root. The search driver clears them and the search counts them; the
// evaluation counts its own database lookups.
//
// The counters are 64 bits wide: a long analysis passes 2^32 nodes, and the
// ply sum of the leaves passes 2^31 within one long iteration.
#pragma once

#include <cstdint>

#include "board/searchply.h"
#include "egdb/dbstatistics.h"
#include "platform/perthread.h"

extern PERTHREAD uint64_t nodes;      // root and alpha-beta nodes
extern PERTHREAD int64_t leafcount;   // static evaluations and ply-limit cut-offs
extern PERTHREAD int64_t leafplysum;  // sum of the plies of those leaves
extern PERTHREAD int maxply;          // deepest ply reached by alpha-beta

// A new search: no nodes, no database lookups, at the root.
void clearstatistics();
