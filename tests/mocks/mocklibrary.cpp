// An engine library for the match runner's tests: the four exports, the
// first legal move in generation order, and a crash inside getmove on the
// request that TOLM_MOCK_CRASHAT counts (from 1) in each process.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/bitcount.h"
#include "board/legalmoves.h"
#include "host/engineboard.h"
#include "tolm/engine.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int calls = 0;

}  // namespace

EXPORT int getmove(TolmBoard board, int color, double, char str[TOLM_TEXTSIZE], int*, int)
{
    initbitcount();
    const char* crashat = std::getenv("TOLM_MOCK_CRASHAT");
    if (crashat && ++calls == std::atoi(crashat))
        std::abort();
    Position p = readboard(board);
    Move list[MAXMOVES];
    int n = legalmoves(p, color, list);
    std::snprintf(str, TOLM_TEXTSIZE, "mock: %i moves", n);
    if (n == 0)
        return TOLM_LOSS;
    domove(p, list[0]);
    writeboard(p, board);
    return TOLM_UNKNOWN;
}

EXPORT int enginecommand(const char* command, char reply[TOLM_REPLYSIZE])
{
    if (std::strcmp(command, "name") == 0) {
        std::snprintf(reply, TOLM_REPLYSIZE, "Mock library");
        return 1;
    }
    reply[0] = '\0';
    return std::strncmp(command, "set ", 4) == 0 ? 1 : 0;
}

EXPORT int analyze(TolmPosition*, int, int, int, double, int* staticvalue)
{
    *staticvalue = 0;
    return 0;
}

EXPORT int bookgen(TolmPosition*, int, int*, int*, int, int, double)
{
    return 0;
}
