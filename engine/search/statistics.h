// Search statistics that the report line prints, and the distance from the
// root. The search driver clears them; the search and the evaluation count.
#pragma once

#include <cstdint>

extern int ply;             // distance of the current node from the root
extern uint32_t nodes;      // root and alpha-beta nodes
extern int leafcount;       // static evaluations and ply-limit cut-offs
extern int leafplysum;      // sum of the plies of those leaves
extern int maxply;          // deepest ply reached by alpha-beta
extern int dbprobes;        // database lookups attempted
extern int dbhits;          // lookups that gave a win, loss or draw
extern int dbunknown;       // lookups whose block was not in the cache
