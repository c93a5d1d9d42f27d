#include "search/statistics.h"

int ply;
uint64_t nodes;
int64_t leafcount;
int64_t leafplysum;
int maxply;
int64_t dbprobes;
int64_t dbhits;
int64_t dbunknown;

void clearstatistics()
{
    nodes = 0;
    dbprobes = 0;
    dbhits = 0;
    dbunknown = 0;
    ply = 0;
    maxply = 0;
}
