// Start-up of the endgame database: which files are installed, the limits
// they set, their index files parsed, the cache filled, the data files
// opened.
#include "egdb/database.h"

#include <cstdio>
#include <cstdlib>

#include "egdb/dbcache.h"
#include "egdb/dbslices.h"
#include "egdb/installation.h"
#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "platform/memory.h"

int maxpieces;
int cacheblocks;
int maxperside;
int maxidx;
int maxblocks;
FILE* dbfp[DBFILES];
int dbfileblocks[DBFILES];
int dbfilebase[DBFILES];

namespace {

bool readable(const char* path)
{
    FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// The last of the consecutive index files from db2.idx on, 8 when the
// 8-piece files are there too; 0 for none.
int installedfiles()
{
    char path[64];
    int last = 0;
    for (int n = 2; n <= 7; n++) {
        std::snprintf(path, sizeof path, "db/db%i.idx", n);
        if (!readable(path))
            break;
        last = n;
    }
    if (last == 7 && readable("db/db8_4040.idx"))
        last = 8;
    return last;
}

}  // namespace

void eightpiececounts(int number, int* bm, int* bk, int* wm, int* wk)
{
    *bm = *bk = *wm = *wk = 0;
    int n = 0;
    for (int b = 0; b <= 4; b++)
        for (int w = 0; w <= b; w++, n++)
            if (n == number) {
                *bm = 4 - b;
                *bk = b;
                *wm = 4 - w;
                *wk = w;
                return;
            }
}

void eightpiecename(int number, const char* extension, char* path, int size)
{
    int bm, bk, wm, wk;
    eightpiececounts(number, &bm, &bk, &wm, &wk);
    std::snprintf(path, static_cast<size_t>(size), "db/db%i_%i%i%i%i.%s", 8, bm, bk, wm, wk, extension);
}

int dbcacheblocks(int pieces, int mbytes)
{
    if (pieces < 6)
        return 2000;
    if (pieces == 6)
        return 42000;
    return mbytes * 1024 > 65536 ? mbytes * 1024 : 65536;
}

int dbstart(char* text, int slots)
{
    char path[64];
    DbLimits limits = dblimits(installedfiles());
    maxpieces = limits.maxpieces;
    maxperside = limits.maxperside;
    maxidx = limits.maxidx;
    maxblocks = limits.maxblocks;
    cacheblocks = slots > 0 ? slots : dbcacheblocks(maxpieces, dbmbytes);
    for (int f = 0; f < DBFILES; f++) {
        dbfileblocks[f] = 0;
        dbfilebase[f] = -1;
    }
    // Without a database no caller looks anything up: the cache keeps its
    // size for the about text, but no memory is taken for it.
    if (maxpieces == 0)
        return 0;

    int total = 0, filenumber = 0;
    auto parse = [&](const char* indexpath, int entry) {
        std::snprintf(text, TEXTSIZE, "parsing %s", indexpath);
        int r = parseindexfile(indexpath, total, filenumber);
        if (r >= 0) {
            dbfilebase[entry] = total;
            dbfileblocks[entry] = r;
            total += r;
            std::printf("  %i blocks", total);
            filenumber++;
        }
    };
    for (int n = 2; n <= maxpieces && n < 8; n++) {
        std::snprintf(path, sizeof path, "db/db%i.idx", n);
        parse(path, n - 2);
    }
    if (maxpieces == 8)
        for (int f = 0; f < 15; f++) {
            eightpiecename(f, "idx", path, sizeof path);
            parse(path, 6 + f);
        }

    if (!allocatecache()) {
        // A library must not end its host for want of memory: it plays on
        // without the database and says why.
        std::snprintf(text, TEXTSIZE, "no memory for the %d-block database cache: playing without the database",
                      cacheblocks);
        std::fprintf(stderr, "tolm: %s\n", text);
        dbrelease();
        return 0;
    }
    dbpreload(text);
    setupcachelist();

    for (int n = 2; n <= 7; n++) {
        std::snprintf(path, sizeof path, "db/db%i.cpr", n);
        dbfp[n - 2] = std::fopen(path, "rb");
    }
    if (maxpieces == 8)
        for (int f = 0; f < 15; f++) {
            eightpiecename(f, "cpr", path, sizeof path);
            dbfp[6 + f] = std::fopen(path, "rb");
            if (!dbfp[6 + f])
                std::printf("\n%s: dbfp[%i] is null!", path, 6 + f);
        }
    return maxpieces;
}

int dbinit(char* text)
{
    return dbstart(text, 0);
}

void dbrelease()
{
    for (auto& a : dbslices)
        for (auto& b : a)
            for (auto& c : b)
                for (auto& d : c)
                    for (auto& e : d)
                        for (auto& f : e)
                            for (DbSlice& s : f) {
                                std::free(s.index);
                                s = DbSlice{};
                            }
    for (FILE*& f : dbfp) {
        if (f)
            std::fclose(f);
        f = nullptr;
    }
    releasezeroed(cachearea);
    releasezeroed(blockpointer);
    releasezeroed(cacheslots);
    cachearea = nullptr;
    blockpointer = nullptr;
    cacheslots = nullptr;
    maxpieces = maxperside = maxidx = maxblocks = cacheblocks = 0;
}
