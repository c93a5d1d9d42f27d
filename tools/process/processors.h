// How many processors this process may run on: its affinity mask, which a
// batch scheduler, a container or taskset narrows, not the machine's total.
#pragma once

#include <sched.h>

#include <thread>

inline int usableprocessors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? static_cast<int>(all) : 1;
}

// The search threads our engine takes here: one a processor this process
// may use, at most maximum (the engine's MAXTHREADS). Every message that
// states the range states it as threadrange() does.
inline int searchthreadlimit(int maximum)
{
    int n = usableprocessors();
    return n < maximum ? n : maximum;
}
