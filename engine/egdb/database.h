// The endgame database: exact results of positions with few pieces.
#pragma once

#include "board/position.h"
#include "egdb/dbresults.h"

// The largest number of pieces the installed database covers; 0 without
// one, and until start-up has run.
extern int maxpieces;

// Finds the installed database and sets up its cache; writes progress into
// text and returns the largest piece count it covers.
int dbinit(char* text);

// dbinit with a cache of slots blocks (0: as the installation and the
// cache size setting give it).
int dbstart(char* text, int slots);

// The cache of an installation of that many pieces: the whole database up
// to 6 pieces, else the setting in megabytes and at least 64 MB.
int dbcacheblocks(int pieces, int mbytes);

// side: 0 for black to move, 1 for white. cacheonly: 1 forbids reading a
// block from disk.
int dblookup(const Position& p, int side, int cacheonly);
