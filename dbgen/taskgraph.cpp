/*
 * Runs jobs in dependency order on a pool of threads, the heaviest remaining chain first. Jobs and
 * their dependencies are entered beforehand; run then uses up the waiting counts, so a graph
 * serves for one run.
 */
#include "dbgen/taskgraph.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <queue>
#include <thread>

int TaskGraph::add(std::function<void()> run, uint64_t weight)
{
    Job job;
    job.run = std::move(run);
    job.weight = weight;
    jobs_.push_back(std::move(job));
    return static_cast<int>(jobs_.size()) - 1;
}

void TaskGraph::depend(int job, int on)
{
    // A pair entered twice is counted twice and released twice, so duplicates do no harm.
    jobs_[on].dependents.push_back(job);
    jobs_[job].waiting++;
}

void TaskGraph::run(int threads)
{
    // Priority: the job's own work plus the heaviest chain after it. Jobs
    // only depend on jobs added before them, so one backward sweep does.
    for (int j = static_cast<int>(jobs_.size()) - 1; j >= 0; j--) {
        uint64_t after = 0;
        for (int d : jobs_[j].dependents)
            after = std::max(after, jobs_[d].priority);
        jobs_[j].priority = jobs_[j].weight + after;
    }
    auto lower = [this](int a, int b) {
        // The queue pops its greatest element, so on equal priority the job added first counts as
        // greater.
        return jobs_[a].priority != jobs_[b].priority ? jobs_[a].priority < jobs_[b].priority : a > b;
    };
    std::priority_queue<int, std::vector<int>, decltype(lower)> ready(lower);
    for (int j = 0; j < static_cast<int>(jobs_.size()); j++)
        if (jobs_[j].waiting == 0)
            ready.push(j);
    std::mutex mutex;
    std::condition_variable wake;
    size_t finished = 0;
    auto worker = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !ready.empty() || finished == jobs_.size(); });
            // Woken with nothing ready means that all jobs have finished.
            if (ready.empty())
                return;
            int j = ready.top();
            ready.pop();
            // The lock guards the queue and the counts, and is dropped so that jobs can overlap.
            lock.unlock();
            jobs_[j].run();
            lock.lock();
            finished++;
            for (int d : jobs_[j].dependents)
                if (--jobs_[d].waiting == 0)
                    ready.push(d);
            // One job may release several others, and the last must wake every idle worker to let
            // it return.
            wake.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, threads); t++)
        pool.emplace_back(worker);
    for (std::thread& t : pool)
        t.join();
}
