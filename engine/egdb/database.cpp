// No database is installed yet: every lookup answers DB_UNKNOWN.
#include "egdb/database.h"

int maxpieces;
int cacheblocks;

int dbinit(char* text)
{
    (void)text;
    return 0;
}

int dblookup(const Position& p, int side, int cacheonly)
{
    (void)p;
    (void)side;
    (void)cacheonly;
    return DB_UNKNOWN;
}
