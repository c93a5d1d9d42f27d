#include "search/statistics.h"

int ply;
uint32_t nodes;
int leafcount;
int leafplysum;
int maxply;
int dbprobes;
int dbhits;
int dbunknown;
