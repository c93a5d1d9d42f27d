// What steers a running search: where its reports go, the play-now flag it
// watches, its time budgets and whether it watches the clock at all.
#pragma once

#include <atomic>

#include "platform/perthread.h"

extern char* reporttext;            // report lines of the search, TEXTSIZE characters
extern PERTHREAD int* playnowflag;  // nonzero: stop thinking and move; each thread watches its own
extern double timebudget;           // seconds; the deepening stops once half has passed
extern double timelimit;            // seconds; the search itself stops past it
extern double starttime;            // clock reading (ms) taken before the first iteration
extern int analysismode;            // 0 during a move request: only then is the clock watched
// Plies a move request deepens to in place of its time rules; 0, the
// default, keeps them. Tests set it: on a busy machine a time a move buys
// no fixed amount of search.
extern int requestdepth;

// The host may raise the flag from another thread at any moment, so it is
// read and written as an atomic int; relaxed accesses cost a plain load or
// store.
inline bool playnowset()
{
    return std::atomic_ref<int>(*playnowflag).load(std::memory_order_relaxed) != 0;
}

inline void setplaynow(int value)
{
    std::atomic_ref<int>(*playnowflag).store(value, std::memory_order_relaxed);
}

// Seconds since starttime.
double elapsedseconds();

// The budgets of a move request: the hard limit is four times the budget,
// the budget itself with the exact-time flag; the short-time flag takes a
// quarter of the budget and stops hard at 0.6 of it, whatever else is set.
void settimecontrol(double maxtime, int requestflags);
