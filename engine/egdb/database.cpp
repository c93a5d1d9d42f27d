// Start-up of the endgame database: which files are installed, the limits
// they set, their index files parsed, the cache filled, the data files
// opened.
#include "egdb/database.h"

#include <cstdio>
#include <cstdlib>

#include "egdb/blockcheck.h"
#include "egdb/dbcache.h"
#include "egdb/dbfileopen.h"
#include "egdb/dbnotes.h"
#include "egdb/dbslices.h"
#include "egdb/installation.h"
#include "egdb/refusedfiles.h"
#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "platform/fileseek.h"
#include "platform/pathseparator.h"

int maxpieces;
int maxperside;
int maxidx;
int maxblocks;
FILE* dbfp[DBFILES];
int dbfileblocks[DBFILES];
int dbfilebase[DBFILES];

namespace {

bool readable(const char* path)
{
    FILE* f = opendbfile(path, "r");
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
        std::snprintf(path, sizeof path, "db" PATHSEP "db%i.idx", n);
        if (!readable(path))
            break;
        last = n;
    }
    // The series ends at the first gap: later files would be numbered
    // wrongly, so they are not read (up to four pieces the limits read
    // them all the same, each slice naming its own data file).
    int looked = dblimits(last).maxpieces;
    for (int n = last + 2; n <= 7; n++) {
        std::snprintf(path, sizeof path, "db" PATHSEP "db%i.idx", n);
        if (n > looked && readable(path))
            dbnote("db/db%i.idx ignored: db/db%i.idx is missing", n, last + 1 > 1 ? last + 1 : 2);
    }
    // A data file without its index is never read: said, or the database
    // would cover fewer pieces without a word.
    for (int n = 2; n <= 7; n++) {
        char data[64];
        std::snprintf(path, sizeof path, "db" PATHSEP "db%i.idx", n);
        std::snprintf(data, sizeof data, "db" PATHSEP "db%i.cpr", n);
        if (!readable(path) && readable(data))
            dbnote("db/db%i.cpr not used: db/db%i.idx is missing", n, n);
    }
    if (last == 7 && readable("db" PATHSEP "db8_4040.idx"))
        last = 8;
    return last;
}

// Slices whose blocks lie past the end of their data file are left out:
// their lookups could only answer from blocks that hold nothing.
void leaveoutshortslices()
{
    int64_t blocks[DBFILES];
    for (int f = 0; f < DBFILES; f++) {
        int64_t bytes = dbfp[f] ? filelength(dbfp[f]) : -1;
        blocks[f] = bytes < 0 ? -1 : (bytes + 1023) / 1024;
    }
    forallslices([&](DbSlice& s) {
        if (s.present && s.value == 0 && blocks[s.file] >= 0 && s.firstblock + s.count > blocks[s.file]) {
            dbnote("slice in data file %i left out: blocks beyond the end of the file", s.file);
            leaveoutslice(s);
        }
    });
}

}  // namespace

void leaveoutslice(DbSlice& s)
{
    std::free(s.index);
    s = DbSlice{};
}

void eightpiecename(int number, const char* extension, char* path, int size)
{
    int bm, bk, wm, wk;
    eightpiececounts(number, &bm, &bk, &wm, &wk);
    std::snprintf(path, static_cast<size_t>(size), "db" PATHSEP "db%i_%i%i%i%i.%s", 8, bm, bk, wm, wk, extension);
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
    cleardbnotes();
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

    // A slice names the data file of its index by its fixed entry, so that
    // an index file that fails cannot send the next file's slices to the
    // wrong data. A file that fails counts no blocks: the slices in blocks
    // it gave before the fault go too, since the next file's blocks take
    // their numbers.
    int total = 0;
    auto parse = [&](const char* indexpath, int entry) {
        std::snprintf(text, TEXTSIZE, "parsing %s", indexpath);
        int r = parseindexfile(indexpath, total, entry);
        if (r <= 0)
            forallslices([&](DbSlice& s) {
                if (s.present && s.value == 0 && s.file == entry)
                    leaveoutslice(s);
            });
        if (r >= 0) {
            dbfilebase[entry] = total;
            dbfileblocks[entry] = r;
            total += r;
            std::printf("  %i blocks", total);
        }
    };
    for (int n = 2; n <= maxpieces && n < 8; n++) {
        std::snprintf(path, sizeof path, "db" PATHSEP "db%i.idx", n);
        parse(path, n - 2);
    }
    if (maxpieces == 8)
        for (int f = 0; f < EIGHTPIECEFILES; f++) {
            eightpiecename(f, "idx", path, sizeof path);
            parse(path, 6 + f);
        }
    // Files the host found damaged are left out before any block of theirs
    // is read into the cache.
    leaveoutrefusedfiles();

    if (!allocatecache(cacheblocks, maxblocks)) {
        // A library must not end its host for want of memory: it plays on
        // without the database and says why.
        std::snprintf(text, TEXTSIZE, "no memory for the %d-block database cache: playing without the database",
                      cacheblocks);
        std::fprintf(stderr, "tolm: %s\n", text);
        dbrelease();
        return 0;
    }
    dbpreload(text, maxpieces == 8);
    setupcachelist();

    for (int n = 2; n <= 7; n++) {
        std::snprintf(path, sizeof path, "db" PATHSEP "db%i.cpr", n);
        dbfp[n - 2] = opendbfile(path, "rb");
    }
    if (maxpieces == 8)
        for (int f = 0; f < EIGHTPIECEFILES; f++) {
            eightpiecename(f, "cpr", path, sizeof path);
            dbfp[6 + f] = opendbfile(path, "rb");
            if (!dbfp[6 + f])
                std::printf("\n%s: dbfp[%i] is null!", path, 6 + f);
        }
    leaveoutshortslices();
    checkdatafiles();
    return maxpieces;
}

int dbinit(char* text)
{
    return dbstart(text, 0);
}

void dbrelease()
{
    cleardbnotes();
    clearrefusedfiles();
    forallslices(leaveoutslice);
    for (FILE*& f : dbfp) {
        if (f)
            std::fclose(f);
        f = nullptr;
    }
    releasecache();
    maxpieces = maxperside = maxidx = maxblocks = cacheblocks = 0;
}
