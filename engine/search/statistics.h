// Search statistics that the report line prints, and the distance from the
// root. The search driver clears them; the search and the evaluation count.
//
// The counters are 64 bits wide: a long analysis passes 2^32 nodes, and the
// ply sum of the leaves passes 2^31 within one long iteration.
#pragma once

#include <cstdint>

extern int ply;            // distance of the current node from the root
extern uint64_t nodes;     // root and alpha-beta nodes
extern int64_t leafcount;  // static evaluations and ply-limit cut-offs
extern int64_t leafplysum; // sum of the plies of those leaves
extern int maxply;         // deepest ply reached by alpha-beta
extern int64_t dbprobes;   // database lookups attempted
extern int64_t dbhits;     // lookups that gave a win, loss or draw
extern int64_t dbunknown;  // lookups whose block was not in the cache

// A new search: no nodes, no database lookups, at the root.
void clearstatistics();
