/*
 * Puts one small threading interface on two systems: slim locks and condition variables on
 * Windows, POSIX threads elsewhere. The system's lock and condition records live inside the
 * caller's Lock and Signal bytes, so each must be initialised before its first use and must not be
 * copied or moved afterwards. A new thread gets its body and argument through a heap record that
 * startthread fills and the thread itself frees.
 */
#include "platform/threads.h"

#ifdef _WIN32

#include <windows.h>

// The casts below lay these system records over the space arrays; a larger record would run past
// them, so the build stops instead.
static_assert(sizeof(SRWLOCK) <= sizeof(Lock) && sizeof(CONDITION_VARIABLE) <= sizeof(Signal));

namespace {

struct Start {
    void (*body)(void*);
    void* argument;
};

DWORD WINAPI threadentry(LPVOID start)
{
    // The record is copied and freed before the body runs, so a long-lived body does not hold on
    // to it.
    Start s = *static_cast<Start*>(start);
    HeapFree(GetProcessHeap(), 0, start);
    s.body(s.argument);
    return 0;
}

SRWLOCK* srw(Lock* lock)
{
    return reinterpret_cast<SRWLOCK*>(lock->space);
}

CONDITION_VARIABLE* cv(Signal* signal)
{
    return reinterpret_cast<CONDITION_VARIABLE*>(signal->space);
}

}  // namespace

int startthread(void (*body)(void*), void* argument, ThreadHandle* thread)
{
    Start* start = static_cast<Start*>(HeapAlloc(GetProcessHeap(), 0, sizeof(Start)));
    if (start == nullptr)
        return 0;
    *start = Start{body, argument};
    DWORD id = 0;
    // Once this succeeds the record belongs to the new thread, which may free it before
    // CreateThread even returns; only a failed call leaves it to be freed here.
    HANDLE h = CreateThread(nullptr, 0, threadentry, start, 0, &id);
    if (h == nullptr) {
        HeapFree(GetProcessHeap(), 0, start);
        return 0;
    }
    thread->handle = h;
    thread->id = id;
    return 1;
}

void jointhread(ThreadHandle* thread)
{
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    thread->handle = nullptr;
}

void initlock(Lock* lock)
{
    InitializeSRWLock(srw(lock));
}

void takelock(Lock* lock)
{
    AcquireSRWLockExclusive(srw(lock));
}

void droplock(Lock* lock)
{
    ReleaseSRWLockExclusive(srw(lock));
}

int trylock(Lock* lock)
{
    return TryAcquireSRWLockExclusive(srw(lock)) ? 1 : 0;
}

void initsignal(Signal* signal)
{
    InitializeConditionVariable(cv(signal));
}

void waitsignal(Signal* signal, Lock* lock)
{
    // The final 0 takes the lock back in exclusive mode, the mode droplock releases.
    SleepConditionVariableSRW(cv(signal), srw(lock), INFINITE, 0);
}

void raisesignal(Signal* signal)
{
    WakeAllConditionVariable(cv(signal));
}

int processorcount()
{
    // The affinity mask covers one processor group: it is the process's
    // whole share only where there is one group.
    DWORD_PTR process = 0, system = 0;
    // Each set bit is one processor: a mask of 0x0F gives 4.
    if (GetActiveProcessorGroupCount() == 1 && GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
        process != 0)
        return __builtin_popcountll(static_cast<unsigned long long>(process));
    DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return n > 0 ? static_cast<int>(n) : 1;
}

#else

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

static_assert(sizeof(pthread_mutex_t) <= sizeof(Lock) && sizeof(pthread_cond_t) <= sizeof(Signal));

namespace {

struct Start {
    void (*body)(void*);
    void* argument;
};

void* threadentry(void* start)
{
    Start s = *static_cast<Start*>(start);
    std::free(start);
    s.body(s.argument);
    return nullptr;
}

pthread_mutex_t* mutex(Lock* lock)
{
    return reinterpret_cast<pthread_mutex_t*>(lock->space);
}

pthread_cond_t* cond(Signal* signal)
{
    return reinterpret_cast<pthread_cond_t*>(signal->space);
}

}  // namespace

int startthread(void (*body)(void*), void* argument, ThreadHandle* thread)
{
    // On the heap, not the stack, because this call may return before the new thread has read the
    // record.
    Start* start = static_cast<Start*>(std::malloc(sizeof(Start)));
    if (start == nullptr)
        return 0;
    *start = Start{body, argument};
    pthread_t t;
    if (pthread_create(&t, nullptr, threadentry, start) != 0) {
        std::free(start);
        return 0;
    }
    static_assert(sizeof(pthread_t) <= sizeof(thread->id));
    thread->handle = nullptr;
    thread->id = static_cast<unsigned long long>(t);
    return 1;
}

void jointhread(ThreadHandle* thread)
{
    // Join a thread once only: its id is no longer valid afterwards.
    pthread_join(static_cast<pthread_t>(thread->id), nullptr);
}

void initlock(Lock* lock)
{
    pthread_mutex_init(mutex(lock), nullptr);
}

void takelock(Lock* lock)
{
    pthread_mutex_lock(mutex(lock));
}

void droplock(Lock* lock)
{
    pthread_mutex_unlock(mutex(lock));
}

int trylock(Lock* lock)
{
    return pthread_mutex_trylock(mutex(lock)) == 0 ? 1 : 0;
}

void initsignal(Signal* signal)
{
    pthread_cond_init(cond(signal), nullptr);
}

void waitsignal(Signal* signal, Lock* lock)
{
    pthread_cond_wait(cond(signal), mutex(lock));
}

void raisesignal(Signal* signal)
{
    pthread_cond_broadcast(cond(signal));
}

int processorcount()
{
    cpu_set_t set;
    // cpu_set_t has a fixed size, so the call fails where the kernel's mask is larger; the online
    // processors are then counted, whatever the affinity.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

#endif
