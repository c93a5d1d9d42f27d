// Threads, a lock and a wake-up signal for the search's helper threads:
// POSIX threads here, the system's own on Windows, where the compiler's
// thread library may be missing. The helpers start once and sleep between
// requests, so none of this is on the search's path.
#pragma once

// Each is as large as the largest system record it stands for.
struct ThreadHandle {
    void* handle;
    unsigned long long id;
};
struct alignas(16) Lock {
    unsigned char space[64];
};
struct alignas(16) Signal {
    unsigned char space[64];
};

// Starts body(argument) on a new thread; 0 when the system refuses.
int startthread(void (*body)(void*), void* argument, ThreadHandle* thread);
// Waits until the thread has ended.
void jointhread(ThreadHandle* thread);

void initlock(Lock* lock);
void takelock(Lock* lock);
void droplock(Lock* lock);
// Takes the lock if it is free; 0 when another thread holds it.
int trylock(Lock* lock);

void initsignal(Signal* signal);
// Gives the lock up while waiting and holds it again on return; a wake-up
// may come without a raise, so callers wait in a loop on their condition.
void waitsignal(Signal* signal, Lock* lock);
void raisesignal(Signal* signal);  // wakes every waiter

// The processors this process may run on (its affinity mask, which
// taskset, a batch scheduler or a container narrows), at least 1.
int processorcount();
