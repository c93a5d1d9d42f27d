/*
 * Keeps each thread's search counters; clearstatistics leaves leafcount and leafplysum, which the
 * deepening zeroes itself.
 */
#include "search/statistics.h"

PERTHREAD uint64_t nodes;
PERTHREAD int64_t leafcount;
PERTHREAD int64_t leafplysum;
PERTHREAD int maxply;

void clearstatistics()
{
    nodes = 0;
    dbprobes = 0;
    dbhits = 0;
    dbunknown = 0;
    ply = 0;
    maxply = 0;
}
