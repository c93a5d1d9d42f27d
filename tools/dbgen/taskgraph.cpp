/*
 * Runs jobs on a pool of threads that share one mutex and one condition variable. add and depend
 * build the graph, then run works out priorities and starts workers, which take open loops first
 * and ready jobs second. A job that calls parallelfor puts its loop on a shared list, works on it
 * itself and waits for the helpers that joined.
 */
#include "dbgen/taskgraph.h"

#include <algorithm>
#include <queue>
#include <thread>

int TaskGraph::add(std::function<void()> run, uint64_t weight, uint64_t memory)
{
    Job job;
    job.run = std::move(run);
    job.weight = weight;
    job.memory = memory;
    jobs_.push_back(std::move(job));
    return static_cast<int>(jobs_.size()) - 1;
}

// Naming the same pair twice does no harm: waiting goes up twice and comes down twice.
void TaskGraph::depend(int job, int on)
{
    jobs_[on].dependents.push_back(job);
    jobs_[job].waiting++;
}

void TaskGraph::work(Loop* loop)
{
    size_t done = 0;
    // fetch_add gives each index to one thread. After a cancel the items are still counted though
    // their body is skipped, or finished would not reach count and parallelfor would wait forever.
    for (size_t i; (i = loop->next.fetch_add(1)) < loop->count; done++)
        if (!cancelled_.load(std::memory_order_relaxed))
            (*loop->body)(i);
    std::lock_guard<std::mutex> lock(mutex_);
    loop->finished += done;
    if (loop->finished == loop->count)
        wake_.notify_all();
}

void TaskGraph::parallelfor(size_t count, const std::function<void(size_t)>& body)
{
    Loop loop;
    loop.body = &body;
    loop.count = count;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loops_.push_back(&loop);
    }
    wake_.notify_all();
    work(&loop);
    std::unique_lock<std::mutex> lock(mutex_);
    // The loop lives on this stack frame. Taking it off the list stops new helpers from finding
    // it, and waiting for helpers to reach 0 keeps it alive until the last one has let go.
    loops_.remove(&loop);
    wake_.wait(lock, [&] { return loop.finished == loop.count && loop.helpers == 0; });
}

void TaskGraph::cancel()
{
    cancelled_ = true;
}

void TaskGraph::run(int threads, uint64_t memorylimit)
{
    // Priority: the job's own work plus the heaviest chain after it. Jobs
    // only depend on jobs added before them, so one backward sweep does.
    for (int j = static_cast<int>(jobs_.size()) - 1; j >= 0; j--) {
        // A job of weight 5 whose dependents have priorities 3 and 7 gets 12.
        uint64_t after = 0;
        for (int d : jobs_[j].dependents)
            after = std::max(after, jobs_[d].priority);
        jobs_[j].priority = jobs_[j].weight + after;
    }
    // The queue puts the greatest on top; at equal priority the job added first counts as greater.
    auto lower = [this](int a, int b) {
        return jobs_[a].priority != jobs_[b].priority ? jobs_[a].priority < jobs_[b].priority : a > b;
    };
    std::priority_queue<int, std::vector<int>, decltype(lower)> ready(lower);
    for (int j = 0; j < static_cast<int>(jobs_.size()); j++)
        if (jobs_[j].waiting == 0)
            ready.push(j);
    size_t finished = 0;
    int running = 0;
    uint64_t inuse = 0;
    // The most urgent job ready, if the memory allows it now.
    auto startable = [&] {
        // A job larger than the whole limit may start when nothing else runs, otherwise the pool
        // would wait forever. A smaller job is not let past the top one.
        return !ready.empty() && (running == 0 || memorylimit == 0 || inuse + jobs_[ready.top()].memory <= memorylimit);
    };
    auto openloop = [this]() -> Loop* {
        for (Loop* l : loops_)
            if (l->next.load() < l->count)
                return l;
        return nullptr;
    };
    auto worker = [&] {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            Loop* loop = nullptr;
            wake_.wait(lock, [&] {
                loop = openloop();
                return loop || startable() || finished == jobs_.size();
            });
            if (loop) {
                // Counted before the mutex is released, so that parallelfor cannot return and
                // destroy the loop while this thread uses it.
                loop->helpers++;
                lock.unlock();
                work(loop);
                lock.lock();
                if (--loop->helpers == 0)
                    wake_.notify_all();
                continue;
            }
            // The wait ended with neither a loop nor a startable job, so every job has finished.
            if (!startable())
                return;
            int j = ready.top();
            ready.pop();
            running++;
            inuse += jobs_[j].memory;
            lock.unlock();
            // A cancelled job is skipped but still counted below, and its dependents are released,
            // so that the workers come to their end.
            if (!cancelled_.load())
                jobs_[j].run();
            lock.lock();
            running--;
            inuse -= jobs_[j].memory;
            finished++;
            for (int d : jobs_[j].dependents)
                if (--jobs_[d].waiting == 0)
                    ready.push(d);
            wake_.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, threads); t++)
        pool.emplace_back(worker);
    for (std::thread& t : pool)
        t.join();
}
