// The block cache: every block a lookup reads is kept in one of
// cacheblocks slots of 1024 bytes, least recently used first out. Start-up
// fills the slots in file order.
#pragma once

#include <cstdint>

struct CacheSlot {
    int block;  // global number of the block held, or -1
    int older;  // towards the least recently used end, or -1
    int newer;  // towards the most recently used end, or -1
    int bytes;  // bytes the read delivered: a block cut short by the end of
                // its file holds fewer than 1024
};

// Slots of 1024 bytes, settled by allocatecache.
extern int cacheblocks;

extern unsigned char* cachearea;
extern unsigned char** blockpointer;  // maxblocks entries
extern CacheSlot* cacheslots;
extern int cachehead, cachetail;

// The lock a lookup holds while it finds, reads and decodes a block: search
// threads share the cache. A spin lock, since the holder keeps it for
// microseconds and a waiter is rare.
void lockcache();
void unlockcache();

// Obtains the three areas for slots slots and blocks addressable blocks;
// 0 when any cannot be had (the cache then holds nothing).
int allocatecache(int slots, int blocks);

// Gives the areas back; cacheblocks keeps its size for the about text.
void releasecache();

// Fills the cache from the data files in order, the fifteen 8-piece files
// too when eightpieces; 1 if the cache filled up before the database ended.
int dbpreload(char* text, int eightpieces);

// Links the slots from 0 (most recent) to the last (least recent).
void setupcachelist();

// The slot holding global block g of data file entry file (block fileblock
// of that file), read from disk on a miss unless cacheonly; null when it
// is not loaded. *bytes is how much of it holds data.
const unsigned char* cacheblock(int g, int file, int fileblock, int cacheonly, int* bytes);
