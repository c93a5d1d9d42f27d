// The helper threads of a parallel search. With more than one thread the
// helpers search the same root as the thread that took the request, each
// with its own search state and all through the one transposition table
// (shared-table parallel search); the requesting thread alone decides the
// move and writes the reports. The helpers start when the thread count is
// set and sleep between searches.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/position.h"

constexpr int MAXTHREADS = 256;

// The threads a search uses, the requesting one included; a host's "get
// threads" reads it from any thread.
extern std::atomic<int> searchthreadcount;

// The most threads a search may use: the processors this process may run
// on (its affinity mask), at most MAXTHREADS.
int maxsearchthreads();

// Starts or ends helpers so that searches use threads threads (clamped to
// 1..MAXTHREADS); returns the count reached, which is lower when the system
// refuses a thread.
int setsearchthreads(int threads);

// A count asked for by the host, which may ask while a search runs on
// another thread: applied at once when no search runs, else when the next
// one begins. Returns the count in force or, when deferred, the one asked.
int asksearchthreads(int threads);

// A search begins and ends (a move request, an analysis, a book
// generation): a count asked for meanwhile waits for the end.
void beginsearch();
void endsearch();

// beginsearch and endsearch around a scope.
struct SearchScope {
    SearchScope() { beginsearch(); }
    ~SearchScope() { endsearch(); }
    SearchScope(const SearchScope&) = delete;
    SearchScope& operator=(const SearchScope&) = delete;
};

// The helpers begin to search root for colour, deepening from depth
// (quarter plies), those with an odd number a ply deeper. Nothing happens
// with one thread.
void starthelpers(const Position& root, int colour, int depth);

// Stops the helpers' search and waits until every one is idle.
void stophelpers();

// Nonzero while helpers search beside the requesting thread.
extern int helpersrunning;

// Children searched at least this deep (quarter plies) are marked while a
// thread is in them.
constexpr int SHAREDDEPTH = 24;

// Whether this thread is a helper.
bool isahelper();

// The child the keys describe: whether another thread is in it, and marking
// this thread in and out of it.
bool childbusy();
void markchild();
void unmarkchild();

// Nodes the helpers have searched since they were last started; they add
// to it every few thousand nodes and when they stop.
uint64_t helpernodes();

// Called by the search every 16384 nodes: the clock check of a move request
// and the helpers' node count.
void pollsearch();

// Sets every byte of the area to zero, split among the helpers.
void parallelclear(void* area, size_t bytes);
