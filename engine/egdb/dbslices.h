// The installed database as start-up finds it: the limits of the
// installation, one record per slice from the index files, and the open
// data files.
#pragma once

#include <cstdint>
#include <cstdio>

struct DbSlice {
    int present;        // 1 once an index file has described the slice
    int count;          // entries of index; 0 for a slice of one value
    int fileblockbase;  // global number of block 0 of the slice's data file
    int firstblock;     // block of the data file where the slice begins
    int startbyte;      // its offset inside that block
    int value;          // 0 for a slice in blocks, else DB_WIN, DB_LOSS or DB_DRAW
    uint32_t* index;    // index[k]: first position held in block firstblock + k
    int file;           // entry of dbfp
};

// [nbm][nbk][nwm][nwk][bmrank][wmrank][side], side 0 black to move.
extern DbSlice dbslices[5][5][5][5][7][7][2];

// Calls visit on every slice record.
template <class F>
void forallslices(F visit)
{
    for (auto& a : dbslices)
        for (auto& b : a)
            for (auto& c : b)
                for (auto& d : c)
                    for (auto& e : d)
                        for (auto& f : e)
                            for (DbSlice& s : f)
                                visit(s);
}

// Takes a slice out: it answers unknown.
void leaveoutslice(DbSlice& s);

// Data files: db2.cpr .. db7.cpr, then the fifteen 8-piece files.
constexpr int DBFILES = 21;
extern FILE* dbfp[DBFILES];

// Blocks each data file holds, as its index counts them, and the global
// number of its block 0; -1 for a file whose index was not read.
extern int dbfileblocks[DBFILES];
extern int dbfilebase[DBFILES];

extern int maxperside;
extern int maxidx;
extern int maxblocks;

// The path of 8-piece file number (0..14, egdb/installation.h), with the
// extension given.
void eightpiecename(int number, const char* extension, char* path, int size);

// Reads one index file into dbslices, its slices naming data file entry
// filenumber. Returns the blocks of its data file, -1 when it cannot be
// opened, -2 on a fault that stops it, 0 after a bad one-value line.
int parseindexfile(const char* path, int blockbase, int filenumber);

// Forgets the whole installation, releasing what start-up took; the next
// dbinit starts afresh. The engine never calls it: a library keeps its
// database until it is unloaded.
void dbrelease();
