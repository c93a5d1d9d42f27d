// Jobs with dependencies, run on a pool of threads: a job starts once every
// job it depends on has finished, the ready job with the most work behind it
// first. Jobs only read what the jobs before them wrote, so the results do
// not depend on the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TaskGraph {
public:
    // Returns the job's number. weight is its expected work, for the order.
    int add(std::function<void()> run, uint64_t weight);
    void depend(int job, int on);

    // Runs every job; returns when all have finished.
    void run(int threads);

private:
    struct Job {
        std::function<void()> run;
        uint64_t weight = 0;
        uint64_t priority = 0;
        std::vector<int> dependents;
        int waiting = 0;
    };
    std::vector<Job> jobs_;
};
