/*
 * Keeps 1024-byte blocks of the data files in memory and hands them to lookups by global block
 * number. blockpointer maps a block to its slot's memory, while the slots form a doubly linked
 * list ordered by last use. allocatecache comes first, then dbpreload, which marks the slots empty
 * and fills them, then setupcachelist, and only then cacheblock. cacheblock moves a hit to the
 * head and reads a miss into the tail slot, so callers hold the lock around it.
 */
#include "egdb/dbcache.h"

#include <atomic>
#include <cstdio>

#include "egdb/blockcoding.h"
#include "egdb/dbfileopen.h"
#include "egdb/dbslices.h"
#include "egdb/installation.h"
#include "interface/textbuffer.h"
#include "platform/fileseek.h"
#include "platform/memory.h"
#include "platform/pathseparator.h"

namespace {
std::atomic_flag cachelock = ATOMIC_FLAG_INIT;
}

void lockcache()
{
    // The inner loop only reads, so waiting threads do not fight over the cache line with writes;
    // acquire here pairs with the release in unlockcache.
    while (cachelock.test_and_set(std::memory_order_acquire))
        while (cachelock.test(std::memory_order_relaxed))
            ;
}

void unlockcache()
{
    cachelock.clear(std::memory_order_release);
}

int cacheblocks;
unsigned char* cachearea;
unsigned char** blockpointer;
CacheSlot* cacheslots;
int cachehead, cachetail;

int allocatecache(int slots, int blocks)
{
    cacheblocks = slots;
    // Widened before multiplying: 4600000 slots of 1024 bytes exceed a 32-bit int.
    cachearea = static_cast<unsigned char*>(allocatezeroed(static_cast<size_t>(cacheblocks) * DBBLOCKSIZE));
    // Must start zeroed, since cacheblock takes a null entry to mean not loaded.
    blockpointer = static_cast<unsigned char**>(allocatezeroed(sizeof(unsigned char*) * blocks));
    cacheslots = static_cast<CacheSlot*>(allocatezeroed(sizeof(CacheSlot) * cacheblocks));
    if (cachearea && blockpointer && cacheslots)
        return 1;
    releasecache();
    return 0;
}

void releasecache()
{
    releasezeroed(cachearea);
    releasezeroed(blockpointer);
    releasezeroed(cacheslots);
    cachearea = nullptr;
    blockpointer = nullptr;
    cacheslots = nullptr;
}

namespace {

// Reads the blocks of one data file into the slots from the file's first
// global block on, no more than its index counts; returns 1 when the cache
// is full.
int preloadfile(FILE* fp, const char* path, int base, int blocks, bool everyblock, char* text)
{
    for (int b = base; b < base + blocks; b++) {
        if (b >= cacheblocks || b >= maxblocks)
            return 1;
        unsigned char* slot = cachearea + static_cast<size_t>(b) * DBBLOCKSIZE;
        size_t n = std::fread(slot, 1, DBBLOCKSIZE, fp);
        if (n == 0)
            return 0;
        blockpointer[b] = slot;
        cacheslots[b].block = b;
        cacheslots[b].bytes = static_cast<int>(n);
        if (everyblock || b % 1024 == 0)
            std::snprintf(text, TEXTSIZE, "preload block %i in %s", b, path);
        if (b % 1024 == 0)
            std::printf("\nreading block %i", b);
        // A short block is still registered with its byte count, but nothing can follow it in the
        // file.
        if (n < DBBLOCKSIZE)
            return b + 1 >= cacheblocks;
    }
    return base + blocks >= cacheblocks;
}

}  // namespace

int dbpreload(char* text, int eightpieces)
{
    // 0 is a real block number, so a slot left at 0 would clear blockpointer[0] when it is reused.
    for (int s = 0; s < cacheblocks; s++)
        cacheslots[s].block = -1;
    char path[64];
    // The blocks of each file take the global numbers its index gave them,
    // so a file missing from the series cannot shift the later ones.
    for (int n = 2; n <= 7; n++) {
        std::snprintf(path, sizeof path, "db" PATHSEP "db%i.cpr", n);
        FILE* fp = opendbfile(path, "rb");
        if (!fp)
            break;
        std::printf("\npreloading %i-piece db", n);
        int full =
            dbfilebase[n - 2] < 0 ? 0 : preloadfile(fp, path, dbfilebase[n - 2], dbfileblocks[n - 2], false, text);
        std::fclose(fp);
        if (full)
            return 1;
    }
    if (eightpieces) {
        for (int f = 0; f < EIGHTPIECEFILES; f++) {
            int bm, bk, wm, wk;
            eightpiececounts(f, &bm, &bk, &wm, &wk);
            std::printf("\npreloading %i%i%i%i db", bm, bk, wm, wk);
            eightpiecename(f, "cpr", path, sizeof path);
            FILE* fp = opendbfile(path, "rb");
            if (!fp)
                continue;
            // Entries 0 to 5 belong to the 2- to 7-piece files, so f = 0 is entry 6 and f = 14 is
            // entry 20, the last.
            int full =
                dbfilebase[6 + f] < 0 ? 0 : preloadfile(fp, path, dbfilebase[6 + f], dbfileblocks[6 + f], true, text);
            std::fclose(fp);
            if (full)
                return 1;
        }
    }
    return 0;
}

// With 3 slots, older runs 1, 2, -1 and newer -1, 0, 1. Slots that preloading left empty sit at
// the tail end and are used up first.
void setupcachelist()
{
    for (int i = 0; i < cacheblocks; i++) {
        cacheslots[i].older = i + 1 < cacheblocks ? i + 1 : -1;
        cacheslots[i].newer = i - 1;
    }
    cachehead = 0;
    cachetail = cacheblocks - 1;
}

namespace {

// Slot s must already be unlinked and differ from cachehead, or it would end up linked to itself.
void makehead(int s)
{
    cacheslots[s].older = cachehead;
    cacheslots[s].newer = -1;
    cacheslots[cachehead].newer = s;
    cachehead = s;
}

}  // namespace

const unsigned char* cacheblock(int g, int file, int fileblock, int cacheonly, int* bytes)
{
    if (g < 0 || g >= maxblocks || file < 0 || file >= DBFILES)
        return nullptr;
    if (unsigned char* slotmemory = blockpointer[g]) {
        // The offset gives the slot: 3072 bytes into cachearea is slot 3.
        int s = static_cast<int>((slotmemory - cachearea) / DBBLOCKSIZE);
        if (s != cachehead) {
            CacheSlot& slot = cacheslots[s];
            if (s == cachetail) {
                cachetail = slot.newer;
                cacheslots[cachetail].older = -1;
            } else {
                cacheslots[slot.older].newer = slot.newer;
                cacheslots[slot.newer].older = slot.older;
            }
            makehead(s);
        }
        *bytes = cacheslots[s].bytes;
        return slotmemory;
    }
    // A file that could not be opened has no blocks to give; taking a slot
    // for it would only push out good ones.
    if (cacheonly || !dbfp[file])
        return nullptr;
    int v = cachetail;
    // A single slot is head and tail at once; its newer is -1, which must not be used as an index.
    if (cacheblocks > 1) {
        cachetail = cacheslots[v].newer;
        cacheslots[cachetail].older = -1;
    }
    // Otherwise a later lookup of the evicted block would be given the new block's data.
    if (cacheslots[v].block >= 0)
        blockpointer[cacheslots[v].block] = nullptr;
    cacheslots[v].block = g;
    unsigned char* slotmemory = cachearea + static_cast<size_t>(v) * DBBLOCKSIZE;
    blockpointer[g] = slotmemory;
    if (cacheblocks > 1)
        makehead(v);
    // A failed seek or read leaves 0 bytes, and the slot is returned all the same, so callers must
    // go by *bytes.
    size_t n = 0;
    if (seekfile(dbfp[file], static_cast<int64_t>(fileblock) * DBBLOCKSIZE) == 0)
        n = std::fread(slotmemory, 1, DBBLOCKSIZE, dbfp[file]);
    cacheslots[v].bytes = static_cast<int>(n);
    *bytes = cacheslots[v].bytes;
    return slotmemory;
}
