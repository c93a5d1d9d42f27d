// Database lookups made during a search, for its report line: the search
// and the evaluation count them, the search driver clears them.
#pragma once

#include <cstdint>

#include "platform/perthread.h"

extern PERTHREAD int64_t dbprobes;   // database lookups attempted
extern PERTHREAD int64_t dbhits;     // lookups that gave a win, loss or draw
extern PERTHREAD int64_t dbunknown;  // lookups whose block was not in the cache
