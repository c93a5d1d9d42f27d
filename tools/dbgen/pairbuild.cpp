// Settling the class pairs: the jobs of a pair's units, and a pair settled
// on its own within the memory a build may hold.
#include <algorithm>

#include "dbgen/build.h"
#include "dbgen/pairunits.h"
#include "dbgen/retrograde.h"
#include "dbgen/workfile.h"
#include "files/mappedfile.h"
#include "notation/shown.h"

namespace fs = std::filesystem;

namespace {

std::string gigabytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    return text;
}

}  // namespace

void Build::failure(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The first failure stops the build; what fails after it (the writes
    // already under way) says the same again.
    if (failures_.empty())
        failures_.push_back(message);
    // A write that failed fails again for the next class (no space, no
    // permission, a size limit): the build stops now.
    if (graph_)
        graph_->cancel();
}

bool Build::settled(const MaterialClass& c) const
{
    return table_.find(pairslices(c).front()) != nullptr;
}

bool Build::loadpair(const MaterialClass& c)
{
    std::string error;
    if (!loadworkfile((work_ / workfilename(c)).string(), c, &table_, &error)) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return false;
    }
    return true;
}

int Build::addpair(TaskGraph& graph, const MaterialClass& c, const std::map<std::string, int>& done,
                   std::function<void()> finish, bool gate)
{
    std::vector<Unit> units = pairunits(c);
    std::map<std::pair<int, int>, int> jobs;
    bool symmetric = sameclass(c, reverseclass(c));
    for (const Unit& u : units) {
        TaskGraph* pool = &graph;
        int job = graph.add(
            [this, u, pool] {
                progress_->label(unitname(u.key));
                solveunit(&table_, u.key, &progress_->done,
                          [pool](size_t n, const std::function<void(size_t)>& body) { pool->parallelfor(n, body); });
            },
            u.size, gate ? unitmemory(u.size) : 0);
        jobs[{u.key.bmrank, u.key.wmrank}] = job;
        for (const MaterialClass& d : dependencies(c)) {
            auto it = done.find(classname(d));
            if (it != done.end())
                graph.depend(job, it->second);
        }
        // A man reaching a further row leads into the unit one rank up.
        int br = u.key.bmrank, wr = u.key.wmrank;
        for (auto [b, w] : {std::pair{br + 1, wr}, std::pair{br, wr + 1}}) {
            if (b > highestrank(c.nbm) || w > highestrank(c.nwm))
                continue;
            if (symmetric && w > b)
                std::swap(b, w);
            graph.depend(job, jobs.at({b, w}));
        }
    }
    int end = graph.add(std::move(finish), 0);
    for (auto& [ranks, job] : jobs)
        graph.depend(end, job);
    return end;
}

bool Build::settlepair(const MaterialClass& c)
{
    for (const MaterialClass& d : dependencies(c))
        if (!settled(d) && !loadpair(d))
            return false;
    std::string path = (work_ / workfilename(c)).string();
    uint64_t values = workfilesize(c);
    // Never fill the disk: the file and a twentieth more must fit.
    int64_t free = freebytes(work_.string());
    if (free >= 0 && static_cast<uint64_t>(free) < values + values / 20) {
        failure("class " + classname(c) + " needs " + gigabytes(values) + " for its work file, " +
                shown(work_.string(), 200) + " has " + gigabytes(static_cast<uint64_t>(free)) + " free");
        return false;
    }
    // The values stay in memory when they fit there beside the largest
    // unit's counters; else they are a file the system pages in and out.
    bool inmemory = values + largestunitmemory(c) <= memory_;
    std::shared_ptr<MappedFile> mapped;
    if (!inmemory) {
        std::string error;
        mapped = createworkfile(path, c, &table_, &error);
        if (!mapped) {
            failure(error);
            return false;
        }
        progress_->say("class " + classname(c) + ": its values (" + gigabytes(values) + ") mapped from " +
                       shown(path + ".part", 200));
    }
    TaskGraph graph;
    graph_ = &graph;
    addpair(
        graph, c, {},
        [&] {
            std::string error;
            if (!(mapped ? commitworkfile(mapped.get(), path, &error) : saveworkfile(path, c, table_, &error)))
                failure(error);
        },
        true);
    graph.run(threads_, inmemory ? memory_ - values : memory_);
    graph_ = nullptr;
    return failures_.empty();
}
