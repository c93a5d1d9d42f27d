// Jobs with dependencies, run on a pool of threads: a job starts once every
// job it depends on has finished, the ready job with the most work behind it
// first. A job may split a loop over the pool (parallelfor); threads help
// with such loops before they take a new job, so that a large job on the
// critical path gets the whole machine. Jobs only read what the jobs before
// them wrote, so the results do not depend on the number of threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

class TaskGraph {
public:
    // Returns the job's number. weight is its expected work, for the order;
    // memory the bytes it takes while it runs.
    int add(std::function<void()> run, uint64_t weight, uint64_t memory = 0);
    // job must have been added after on.
    void depend(int job, int on);

    // Runs every job; returns when all have finished. memorylimit 0: none.
    void run(int threads, uint64_t memorylimit = 0);

    // From inside a job: runs body(0) .. body(count - 1), spread over the
    // threads that are free, and returns when all are done.
    void parallelfor(size_t count, const std::function<void(size_t)>& body);

    // From any thread: no job starts after this and open loops skip their
    // remaining items, so run() returns once the jobs under way end. What
    // they leave is incomplete and must not be used.
    void cancel();

private:
    struct Job {
        std::function<void()> run;
        uint64_t weight = 0;
        uint64_t memory = 0;
        uint64_t priority = 0;
        std::vector<int> dependents;
        int waiting = 0;
    };
    struct Loop {
        const std::function<void(size_t)>* body;
        size_t count;
        std::atomic<size_t> next{0};
        size_t finished = 0;  // under the mutex
        int helpers = 0;      // threads inside, under the mutex
    };
    // Takes items of loop until none are left; called without the mutex.
    void work(Loop* loop);

    std::vector<Job> jobs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::list<Loop*> loops_;
    std::atomic<bool> cancelled_{false};
};
