#include "dbgen/dbgen.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "checksums/sha256.h"
#include "dbgen/databasefile.h"
#include "dbgen/dbreader.h"
#include "dbgen/materialclass.h"
#include "dbgen/retrograde.h"
#include "dbgen/slicecoder.h"
#include "dbgen/solvedtable.h"
#include "dbgen/taskgraph.h"
#include "dbgen/workfile.h"
#include "egdb/installation.h"
#include "files/atomicwrite.h"
#include "notation/shown.h"
#include "process/processors.h"
#include "progress/progress.h"

namespace fs = std::filesystem;

namespace {

// The peak resident memory of the process, in bytes, or 0 where the system
// does not tell.
uint64_t peakmemory()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            uint64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
    return 0;
}

std::string megabytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// The units of a pair: one per pair of ranks; a pair whose classes are
// each other's reverse has the unit (a, b) once, as (max, min).
struct Unit {
    SliceKey key;  // black to move, in the naming class
    uint64_t size;
};

std::vector<Unit> pairunits(const MaterialClass& c)
{
    bool symmetric = sameclass(c, reverseclass(c));
    std::vector<Unit> out;
    for (int br = highestrank(c.nbm); br >= 0; br--)
        for (int wr = highestrank(c.nwm); wr >= 0; wr--) {
            if (symmetric && wr > br)
                continue;
            SliceKey a{c.nbm, c.nbk, c.nwm, c.nwk, br, wr, 0};
            SliceKey b = partnerslice(a);
            out.push_back({a, slicesize(a) + (samekey(a, b) ? 0 : slicesize(b))});
        }
    return out;
}

std::string unitname(const SliceKey& k)
{
    return classname(classof(k)) + " ranks " + std::to_string(k.bmrank) + "/" + std::to_string(k.wmrank);
}

// The digests of the last complete build, by file name. Empty when there
// is none; a line that does not read, or a name listed twice, gives its
// file no digest, so that the file is built again.
std::map<std::string, std::string> readchecksums(const fs::path& folder)
{
    ChecksumList list;
    std::string why;
    if (!readchecksumlist(folder.string(), &list, &why))
        return {};
    for (const std::string& name : list.twice)
        list.digests.erase(name);
    return list.digests;
}

// Whether a file pair left by an earlier run is the one that run wrote: a
// regular data file as long as its index says and both files with the
// digests the checksum list gives them. Otherwise says why in *why.
bool intactpair(const fs::path& folder, int pieces, const std::map<std::string, std::string>& sums, std::string* why)
{
    fs::path index = folder / indexfilename(pieces), data = folder / datafilename(pieces);
    std::error_code ec;
    if (!fs::exists(index, ec) && !fs::exists(data, ec)) {
        *why = "";
        return false;
    }
    for (const fs::path& p : {index, data})
        if (!fs::is_regular_file(p, ec)) {
            *why = p.filename().string() + " is missing or not a regular file";
            return false;
        }
    std::vector<IndexedSlice> slices;
    std::string error;
    if (!readindexfile(index.string(), &slices, &error)) {
        *why = error;
        return false;
    }
    uint64_t blocks = 0;
    for (const IndexedSlice& s : slices)
        if (!s.single)
            blocks = std::max<uint64_t>(blocks, static_cast<uint64_t>(s.firstblock) + s.index.size());
    uint64_t size = fs::file_size(data, ec);
    if (ec || size > blocks * 1024 || (blocks > 0 && size <= (blocks - 1) * 1024)) {
        *why = data.filename().string() + " holds " + std::to_string(size) + " bytes, its index " +
               std::to_string(blocks) + " blocks";
        return false;
    }
    for (const fs::path& p : {index, data}) {
        auto it = sums.find(p.filename().string());
        if (it == sums.end()) {
            *why = p.filename().string() + " has no checksum in " + CHECKSUMFILE;
            return false;
        }
        if (sha256file(p.string()) != it->second) {
            *why = p.filename().string() + " does not match its checksum";
            return false;
        }
    }
    return true;
}

// One build at a time in an output folder: a whole build holds the lock
// alone, builds of single classes (one per job of a cluster) share it.
// The holder's process number is in the file, for the message of the one
// refused.
class FolderLock {
public:
    ~FolderLock()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // Returns 0, or the exit status after saying why.
    int take(const fs::path& folder, bool shared)
    {
        fs::path path = folder / LOCKFILE;
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            std::fprintf(stderr, "tolm: %s\n", cannot("open", path.string(), std::strerror(errno)).c_str());
            return 1;
        }
        if (flock(fd_, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
            char text[32] = {0};
            ssize_t n = pread(fd_, text, sizeof text - 1, 0);
            long holder = n > 0 ? std::strtol(text, nullptr, 10) : 0;
            std::fprintf(stderr, "tolm: %s is being built by process %ld (it holds %s)\n",
                         shown(folder.string(), 200).c_str(), holder, shown(path.string(), 200).c_str());
            return 2;
        }
        std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
            std::fprintf(stderr, "tolm: %s\n", cannot("write", path.string(), std::strerror(errno)).c_str());
        return 0;
    }

private:
    int fd_ = -1;
};

class Build {
public:
    Build(const DbgenOptions& o, FILE* out) : options_(o), out_(out) {}
    int run();

private:
    int plan(const std::vector<MaterialClass>& classes);
    int only(const MaterialClass& c);
    // Prints the bytes the settled class takes in its file.
    void measure(const MaterialClass& c);
    bool loadpair(const MaterialClass& c);
    // Adds the jobs that settle pair c; returns the job that ends it.
    int addpair(TaskGraph& graph, const MaterialClass& c, const std::map<std::string, int>& done);
    // Codes and lays out one file; returns the job that ends it.
    int addfile(TaskGraph& graph, int pieces, const std::map<std::string, int>& done);
    // Writes the laid-out files once all are there and fit.
    int addwrite(TaskGraph& graph, const std::vector<int>& layouts);
    void failure(const std::string& message);
    bool writechecksums();
    void report(double seconds);

    const DbgenOptions& options_;
    FILE* out_;
    int threads_ = 1;
    int maxperside_ = 3;
    fs::path work_;
    SolvedTable table_;
    std::unique_ptr<Progress> progress_;
    TaskGraph* graph_ = nullptr;  // the one running, stopped by the first failure
    FolderLock lock_;
    std::mutex mutex_;
    std::vector<std::string> failures_;
    uint64_t positions_ = 0;  // settled in this run
    struct LaidOut {
        std::string index;
        std::vector<uint8_t> data;
        FileFigures figures;
    };
    std::map<int, LaidOut> laidout_;  // under the mutex
    std::map<int, FileFigures> written_;
};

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

int Build::plan(const std::vector<MaterialClass>& classes)
{
    std::fprintf(out_, "%-6s %6s %14s  %s\n", "class", "pieces", "positions", "needs");
    for (const MaterialClass& c : classes) {
        std::string needs;
        for (const MaterialClass& d : dependencies(c)) {
            if (!needs.empty())
                needs += ' ';
            needs += classname(d);
        }
        std::fprintf(out_, "%-6s %6d %14llu  %s\n", classname(c).c_str(), pieces(c),
                     static_cast<unsigned long long>(pairsize(c)), needs.empty() ? "-" : needs.c_str());
    }
    return 0;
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

int Build::addpair(TaskGraph& graph, const MaterialClass& c, const std::map<std::string, int>& done)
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
            u.size);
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
    int end = graph.add(
        [this, c] {
            std::string error;
            if (!saveworkfile((work_ / workfilename(c)).string(), c, table_, &error))
                failure(error);
        },
        0);
    for (auto& [ranks, job] : jobs)
        graph.depend(end, job);
    return end;
}

int Build::addfile(TaskGraph& graph, int pieces, const std::map<std::string, int>& done)
{
    auto keys = std::make_shared<std::vector<SliceKey>>(storedslices(pieces, maxperside_));
    auto coded = std::make_shared<std::vector<CodedSlice>>(keys->size());
    std::vector<int> parts;
    for (size_t s = 0; s < keys->size(); s++) {
        SliceKey k = (*keys)[s];
        TaskGraph* pool = &graph;
        int job = graph.add(
            [this, keys, coded, s, pool, pieces] {
                const SliceKey& k = (*keys)[s];
                progress_->label("coding " + datafilename(pieces));
                (*coded)[s] =
                    codeslice(filevalues(table_, k, [pool](size_t n, const std::function<void(size_t)>& body) {
                        pool->parallelfor(n, body);
                    }));
                progress_->done.fetch_add(slicesize(k), std::memory_order_relaxed);
            },
            slicesize(k));
        auto it = done.find(classname(namingclass(classof(k))));
        if (it != done.end())
            graph.depend(job, it->second);
        parts.push_back(job);
    }
    int job = graph.add(
        [this, pieces, keys, coded] {
            LaidOut file;
            std::string error;
            if (!layoutfiles(pieces, *keys, *coded, &file.index, &file.data, &file.figures, &error)) {
                failure(error);
                return;
            }
            coded->clear();
            std::lock_guard<std::mutex> lock(mutex_);
            laidout_[pieces] = std::move(file);
        },
        0);
    for (int p : parts)
        graph.depend(job, p);
    return job;
}

int Build::addwrite(TaskGraph& graph, const std::vector<int>& layouts)
{
    int job = graph.add(
        [this] {
            // Every file is laid out before any is written: a set that does
            // not fit the reader's block table is refused whole.
            int blocks = 0;
            for (int n = 2; n <= options_.pieces; n++) {
                auto it = laidout_.find(n);
                if (it != laidout_.end()) {
                    blocks += it->second.figures.blocks;
                    continue;
                }
                std::error_code ec;
                auto size = fs::file_size(fs::path(options_.out) / datafilename(n), ec);
                if (!ec)
                    blocks += static_cast<int>((size + 1023) / 1024);
            }
            int limit = dblimits(options_.pieces).maxblocks;
            if (blocks > limit) {
                failure("the files need " + std::to_string(blocks) + " blocks, " + std::to_string(blocks - limit) +
                        " more than a reader of " + std::to_string(options_.pieces) + " pieces addresses (" +
                        std::to_string(limit) + "): nothing written");
                return;
            }
            for (auto& [pieces, file] : laidout_) {
                std::string error;
                // The data file first: an index names a complete data file.
                std::string datapath = (fs::path(options_.out) / datafilename(pieces)).string();
                std::string indexpath = (fs::path(options_.out) / indexfilename(pieces)).string();
                if (!writeatomically(datapath, file.data.data(), file.data.size(), &error)) {
                    failure(cannot("write", datapath, error));
                    return;
                }
                if (!writeatomically(indexpath, file.index.data(), file.index.size(), &error)) {
                    failure(cannot("write", indexpath, error));
                    return;
                }
                written_[pieces] = file.figures;
                file = LaidOut{};
            }
        },
        0);
    for (int l : layouts)
        graph.depend(job, l);
    return job;
}

bool Build::writechecksums()
{
    std::string list;
    for (int n = 2; n <= 8; n++)
        for (const std::string& name : {indexfilename(n), datafilename(n)}) {
            fs::path path = fs::path(options_.out) / name;
            if (!fs::exists(path))
                continue;
            std::string digest = sha256file(path.string());
            if (digest.empty()) {
                std::fprintf(stderr, "tolm: cannot read %s\n", shown(path.string(), 200).c_str());
                return false;
            }
            list += checksumline(digest, name);
        }
    std::string error;
    std::string listpath = (fs::path(options_.out) / CHECKSUMFILE).string();
    if (!writeatomically(listpath, list.data(), list.size(), &error)) {
        std::fprintf(stderr, "tolm: %s\n", cannot("write", listpath, error).c_str());
        return false;
    }
    return true;
}

void Build::report(double seconds)
{
    int blocks = 0;
    for (auto& [n, f] : written_) {
        std::fprintf(out_,
                     "%s: %d slices (%d of one value), %llu positions, %d blocks, %.1f positions a byte, "
                     "largest slice %d blocks\n",
                     datafilename(n).c_str(), f.slices, f.singlevalue, static_cast<unsigned long long>(f.positions),
                     f.blocks, f.bytes ? static_cast<double>(f.positions) / static_cast<double>(f.bytes) : 0.0,
                     f.largestslice);
    }
    for (int n = 2; n <= options_.pieces; n++) {
        std::error_code ec;
        auto size = fs::file_size(fs::path(options_.out) / datafilename(n), ec);
        if (!ec)
            blocks += static_cast<int>((size + 1023) / 1024);
    }
    if (options_.only.empty())
        std::fprintf(out_, "blocks in all: %d of %d\n", blocks, dblimits(options_.pieces).maxblocks);
    if (positions_ == 0) {
        std::fprintf(out_, "every class was settled in an earlier run; peak memory %s\n",
                     megabytes(peakmemory()).c_str());
        return;
    }
    double rate = seconds > 0 ? static_cast<double>(positions_) / seconds : 0;
    std::fprintf(out_,
                 "settled %llu positions in %s: %.2f M positions/s, %.2f M a thread (%d threads); peak memory %s\n",
                 static_cast<unsigned long long>(positions_), formatduration(seconds).c_str(), rate / 1e6,
                 rate / 1e6 / threads_, threads_, megabytes(peakmemory()).c_str());
}

int Build::only(const MaterialClass& c)
{
    for (const MaterialClass& d : dependencies(c))
        if (!loadpair(d))
            return 1;
    TaskGraph graph;
    graph_ = &graph;
    positions_ = pairsize(c);
    progress_ = std::make_unique<Progress>(out_, positions_);
    addpair(graph, c, {});
    auto start = std::chrono::steady_clock::now();
    graph.run(threads_);
    progress_->finish();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& f : failures_)
        std::fprintf(stderr, "tolm: %s\n", f.c_str());
    if (!failures_.empty())
        return 1;
    report(seconds);
    measure(c);
    return 0;
}

void Build::measure(const MaterialClass& c)
{
    // What the class will take in its file: its stored slices coded as the
    // file will hold them (either side to move), nothing written.
    std::vector<SliceKey> keys;
    for (const SliceKey& k : storedslices(pieces(c), maxperside_))
        if (sameclass(classof(k), c) || sameclass(classof(k), reverseclass(c)))
            keys.push_back(k);
    std::vector<uint64_t> bytes(keys.size());
    TaskGraph graph;
    for (size_t s = 0; s < keys.size(); s++)
        graph.add(
            [&, s] {
                bytes[s] =
                    codeslice(filevalues(table_, keys[s], [&graph](size_t n, const std::function<void(size_t)>& body) {
                        graph.parallelfor(n, body);
                    })).bytes.size();
            },
            slicesize(keys[s]));
    graph.run(threads_);
    uint64_t positions = 0, total = 0, largest = 0;
    for (size_t s = 0; s < keys.size(); s++) {
        positions += slicesize(keys[s]);
        total += bytes[s];
        largest = std::max(largest, bytes[s]);
    }
    std::fprintf(out_,
                 "class %s in its file: %llu positions in %llu bytes, %.1f positions a byte, about %llu blocks, "
                 "largest slice %llu blocks\n",
                 classname(c).c_str(), static_cast<unsigned long long>(positions),
                 static_cast<unsigned long long>(total), total ? static_cast<double>(positions) / total : 0.0,
                 static_cast<unsigned long long>((total + 1023) / 1024),
                 static_cast<unsigned long long>((largest + 1023) / 1024));
}

int Build::run()
{
    if (options_.pieces < 2 || options_.pieces > 7) {
        std::fprintf(stderr, "tolm: --pieces must be 2..7\n");
        return 2;
    }
    threads_ = options_.threads > 0 ? options_.threads : usableprocessors();
    maxperside_ = dblimits(options_.pieces).maxperside;
    std::vector<MaterialClass> classes = buildorder(options_.pieces, maxperside_);
    if (options_.plan)
        return plan(classes);
    MaterialClass single{};
    if (!options_.only.empty() &&
        (!parseclassname(options_.only, &single) ||
         std::none_of(classes.begin(), classes.end(), [&](const MaterialClass& x) { return sameclass(x, single); }))) {
        std::fprintf(stderr, "tolm: '%s' is not a class of the %d-piece set (see --plan)\n",
                     shown(options_.only).c_str(), options_.pieces);
        return 2;
    }
    work_ = fs::path(options_.out) / WORKFOLDER;
    std::error_code ec;
    fs::create_directories(work_, ec);
    if (ec) {
        std::fprintf(stderr, "tolm: %s\n", cannot("make", work_.string(), ec.message()).c_str());
        return 1;
    }
    if (int status = lock_.take(options_.out, !options_.only.empty()))
        return status;
    if (!options_.only.empty())
        return only(single);

    // Files an earlier run completed stay, if they are still what it wrote;
    // the pairs they need are settled again only if a later file needs them.
    std::vector<int> files;
    std::map<std::string, std::string> sums = readchecksums(options_.out);
    for (int n = 2; n <= options_.pieces; n++) {
        std::string why;
        if (intactpair(options_.out, n, sums, &why))
            continue;
        if (!why.empty())
            std::fprintf(out_, "%s: %s: built again\n", indexfilename(n).c_str(), why.c_str());
        files.push_back(n);
    }
    int top = files.empty() ? 0 : files.back();
    TaskGraph graph;
    std::map<std::string, int> done;
    uint64_t total = 0;
    for (const MaterialClass& c : classes) {
        if (pieces(c) > top)
            break;
        if (fs::exists(work_ / workfilename(c))) {
            if (!loadpair(c))
                return 1;
            std::fprintf(out_, "class %s: settled in an earlier run\n", classname(c).c_str());
            continue;
        }
        done[classname(c)] = addpair(graph, c, done);
        positions_ += pairsize(c);
    }
    total = positions_;
    std::vector<int> layouts;
    for (int n : files) {
        for (const SliceKey& k : storedslices(n, maxperside_))
            total += slicesize(k);
        layouts.push_back(addfile(graph, n, done));
    }
    if (!layouts.empty())
        addwrite(graph, layouts);
    progress_ = std::make_unique<Progress>(out_, total);
    graph_ = &graph;
    auto start = std::chrono::steady_clock::now();
    graph.run(threads_);
    progress_->finish();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& f : failures_)
        std::fprintf(stderr, "tolm: %s\n", f.c_str());
    if (!failures_.empty())
        return 1;
    if (!writechecksums())
        return 1;
    report(seconds);
    if (!options_.keepwork)
        fs::remove_all(work_, ec);
    return 0;
}

}  // namespace

int rundbgen(const DbgenOptions& options, FILE* out)
{
    // A file-size limit then fails the write with its reason instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    Build build(options, out);
    return build.run();
}
