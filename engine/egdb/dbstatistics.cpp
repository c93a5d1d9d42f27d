#include "egdb/dbstatistics.h"

int64_t dbprobes;
int64_t dbhits;
int64_t dbunknown;
