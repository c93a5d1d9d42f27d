#include "search/reportline.h"

#include <cinttypes>
#include <climits>
#include <cstdio>

#include "interface/textbuffer.h"
#include "net/network.h"
#include "search/searchcontrol.h"
#include "search/searchthreads.h"
#include "search/statistics.h"

void writereport(int depth, double elapsed, const char* valuetext, const char* pvtext)
{
    // No time measured yet means no speed to show, not a division by zero.
    // The nodes of every thread of the search.
    uint64_t total = nodes + helpernodes();
    double speed = elapsed > 0 ? static_cast<double>(total) / elapsed / 1000 : 0;
    int knps = speed < INT_MAX ? static_cast<int>(speed) : INT_MAX;
    double leafdepth = static_cast<double>(leafplysum) / (static_cast<double>(leafcount) + 0.01);
    double dbshare = 100.0 * static_cast<double>(dbhits) / (static_cast<double>(dbhits + dbunknown) + 1);
    std::snprintf(reporttext, TEXTSIZE,
                  "depth %i/%i/%.1f  time %.2fs  %s  nodes %" PRIu64 "  %ikN/s  db %.0f%c  eval %s  %s", depth / 4,
                  maxply, leafdepth, elapsed, valuetext, total, knps, dbshare, '%', evaluationname(), pvtext);
}
