#include "search/statistics.h"

uint64_t nodes;
int64_t leafcount;
int64_t leafplysum;
int maxply;

void clearstatistics()
{
    nodes = 0;
    dbprobes = 0;
    dbhits = 0;
    dbunknown = 0;
    ply = 0;
    maxply = 0;
}
