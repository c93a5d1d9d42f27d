/*
 * Defines the lookup counters, one set per thread, starting at zero.
 */
#include "egdb/dbstatistics.h"

PERTHREAD int64_t dbprobes;
PERTHREAD int64_t dbhits;
PERTHREAD int64_t dbunknown;
