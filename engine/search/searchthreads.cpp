#include "search/searchthreads.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "board/hashkeys.h"
#include "board/historycounts.h"
#include "board/piececounts.h"
#include "interface/gamehistory.h"
#include "net/accumulator.h"
#include "platform/perthread.h"
#include "platform/processend.h"
#include "platform/threads.h"
#include "search/mtdf.h"
#include "search/rootsearch.h"
#include "search/searchcontrol.h"
#include "search/statistics.h"

std::atomic<int> searchthreadcount{1};
int helpersrunning;

namespace {

// One helper's search state beside its thread; the node count sits on a
// cache line of its own, since the helper writes it as it searches.
struct Helper {
    ThreadHandle thread;
    int number;     // 1, 2, ...: odd ones search a ply deeper
    unsigned seen;  // the last job generation taken
    Position record[HISTORYSIZE];
    HistoryTable counts;
    NetPath netsums;
    alignas(64) std::atomic<uint64_t> nodes;
};

enum Job { JOB_SEARCH, JOB_CLEAR, JOB_EXIT };

// The pool: the lock guards every field below it, which the requesting
// thread writes only while the helpers are idle.
Lock poollock;
Signal wakeup;    // a new job
Signal finished;  // the last busy helper is done
Helper* helpers[MAXTHREADS];
int helpercount;
int job;
unsigned generation;
int busy;  // helpers still at the current job

Position jobroot;
int jobcolour;
int jobdepth;
Position jobrecord[HISTORYROOT + 1];
unsigned char* cleararea;
size_t clearbytes;

// The helpers' play-now flag, raised to end their search.
int helperstop;

PERTHREAD Helper* self;

// The children threads are in: the lock of the position in the slot its
// key picks, 0 for none. A collision only puts a move off.
constexpr uint32_t BUSYSLOTS = 1 << 14;
std::atomic<uint32_t> busychildren[BUSYSLOTS];

// Held for the whole of a search; a count asked for while it is held waits
// in pendingthreads (0: none).
Lock searchgate;
std::atomic<int> pendingthreads;

// Once, whichever thread comes first.
void readypool()
{
    static const int ready = [] {
        initlock(&searchgate);
        initlock(&poollock);
        initsignal(&wakeup);
        initsignal(&finished);
        return 1;
    }();
    (void)ready;
}

// Bytes [from, to) of part part of parts.
void clearpart(int part, int parts)
{
    size_t from = clearbytes / parts * part;
    size_t to = part == parts - 1 ? clearbytes : clearbytes / parts * (part + 1);
    std::memset(cleararea + from, 0, to - from);
}

void helpersearch(Helper* h)
{
    std::copy(jobrecord, jobrecord + HISTORYROOT + 1, h->record);
    clearstatistics();
    leafcount = 0;
    leafplysum = 0;
    clearhistorycounts();
    rootlistvalid = 0;
    setpiececounts(jobroot);
    computehashkeys(jobroot);
    Move best{0, 0, 0, 0};
    int guess = 0;
    for (int depth = jobdepth + 4 * (h->number & 1); depth <= 4 * 99; depth += 8) {
        int v = mtdf(jobroot, guess, depth, jobcolour, &best, 0);
        if (playnowset())
            break;
        rootlistvalid = 1;
        guess = v;
    }
    h->nodes.store(nodes, std::memory_order_relaxed);
}

void helpermain(void* argument)
{
    Helper* h = static_cast<Helper*>(argument);
    self = h;
    history = h->record;
    historycounts = h->counts;
    netpath = h->netsums;
    playnowflag = &helperstop;
    takelock(&poollock);
    for (;;) {
        while (generation == h->seen)
            waitsignal(&wakeup, &poollock);
        h->seen = generation;
        int j = job;
        droplock(&poollock);
        if (j == JOB_SEARCH)
            helpersearch(h);
        else if (j == JOB_CLEAR)
            clearpart(h->number, helpercount + 1);
        takelock(&poollock);
        if (--busy == 0)
            raisesignal(&finished);
        if (j == JOB_EXIT)
            break;
    }
    droplock(&poollock);
}

// Hands every helper a job; the lock is held.
void postjob(int kind)
{
    job = kind;
    busy = helpercount;
    generation++;
    raisesignal(&wakeup);
}

// Waits until no helper is busy; the lock is held.
void awaithelpers()
{
    while (busy > 0)
        waitsignal(&finished, &poollock);
}

// Stops any search, lets every helper return and, where the system allows
// it at this point, waits for its thread to end.
void endhelpers(bool join)
{
    if (helpercount == 0)
        return;
    stophelpers();
    takelock(&poollock);
    postjob(JOB_EXIT);
    awaithelpers();
    droplock(&poollock);
    for (int i = 0; i < helpercount; i++) {
        if (join) {
            jointhread(&helpers[i]->thread);
            delete helpers[i];
        }
        helpers[i] = nullptr;
    }
    helpercount = 0;
    searchthreadcount = 1;
}

// The helpers end with the library. A Windows library being unloaded may not
// wait for threads to end, only for them to leave the search; one whose
// process is ending finds them gone and waits for nothing.
struct PoolEnd {
    ~PoolEnd()
    {
#ifdef _WIN32
        if (!processending())
            endhelpers(false);
#else
        endhelpers(true);
#endif
    }
} poolend;

}  // namespace

int maxsearchthreads()
{
    return std::min(processorcount(), MAXTHREADS);
}

int setsearchthreads(int threads)
{
    threads = std::clamp(threads, 1, MAXTHREADS);
    if (threads == helpercount + 1)
        return threads;
    readypool();
    endhelpers(true);
    takelock(&poollock);
    for (int n = 1; n < threads; n++) {
        Helper* h = new (std::nothrow) Helper{};
        if (h == nullptr)
            break;
        h->number = n;
        h->seen = generation;
        if (!startthread(helpermain, h, &h->thread)) {
            delete h;
            break;
        }
        helpers[helpercount++] = h;
    }
    droplock(&poollock);
    searchthreadcount = helpercount + 1;
    return searchthreadcount;
}

int asksearchthreads(int threads)
{
    readypool();
    if (trylock(&searchgate)) {
        pendingthreads = 0;
        int reached = setsearchthreads(threads);
        droplock(&searchgate);
        return reached;
    }
    pendingthreads = threads;
    return threads;
}

void beginsearch()
{
    readypool();
    takelock(&searchgate);
    int pending = pendingthreads.exchange(0);
    if (pending > 0)
        setsearchthreads(pending);
}

void endsearch()
{
    droplock(&searchgate);
}

void starthelpers(const Position& root, int colour, int depth)
{
    if (helpercount == 0)
        return;
    std::atomic_ref<int>(helperstop).store(0, std::memory_order_relaxed);
    takelock(&poollock);
    jobroot = root;
    jobcolour = colour;
    jobdepth = depth;
    std::copy(history, history + HISTORYROOT + 1, jobrecord);
    for (int i = 0; i < helpercount; i++)
        helpers[i]->nodes.store(0, std::memory_order_relaxed);
    helpersrunning = 1;
    postjob(JOB_SEARCH);
    droplock(&poollock);
}

void stophelpers()
{
    if (helpercount == 0)
        return;
    std::atomic_ref<int>(helperstop).store(1, std::memory_order_relaxed);
    takelock(&poollock);
    awaithelpers();
    helpersrunning = 0;
    droplock(&poollock);
}

bool isahelper()
{
    return self != nullptr;
}

bool childbusy()
{
    return busychildren[hashkey & (BUSYSLOTS - 1)].load(std::memory_order_relaxed) == hashlock;
}

void markchild()
{
    busychildren[hashkey & (BUSYSLOTS - 1)].store(hashlock, std::memory_order_relaxed);
}

void unmarkchild()
{
    uint32_t mine = hashlock;
    busychildren[hashkey & (BUSYSLOTS - 1)].compare_exchange_strong(mine, 0, std::memory_order_relaxed);
}

uint64_t helpernodes()
{
    uint64_t sum = 0;
    for (int i = 0; i < helpercount; i++)
        sum += helpers[i]->nodes.load(std::memory_order_relaxed);
    return sum;
}

void pollsearch()
{
    if ((nodes & 0xFFFF) == 0 && analysismode == 0 && elapsedseconds() > timelimit)
        setplaynow(1);
    if (self != nullptr)
        self->nodes.store(nodes, std::memory_order_relaxed);
}

void parallelclear(void* area, size_t bytes)
{
    if (helpercount == 0) {
        std::memset(area, 0, bytes);
        return;
    }
    takelock(&poollock);
    cleararea = static_cast<unsigned char*>(area);
    clearbytes = bytes;
    postjob(JOB_CLEAR);
    droplock(&poollock);
    clearpart(0, helpercount + 1);
    takelock(&poollock);
    awaithelpers();
    droplock(&poollock);
}
