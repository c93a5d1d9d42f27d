/*
 * Runs the whole build from the command's options: run checks them, then either prints a plan,
 * settles one class pair, or builds the set. The numbered files go through a single task graph in
 * which pairs are settled, slices coded, files laid out and, last, all of them written. Jobs meet
 * in table_, which holds the settled values, and in laidout_, which holds finished files until the
 * write job. Pairs saved in the work folder let a later run go on where an earlier one stopped.
 * Failures are collected and printed once the progress display has ended.
 */
#include "dbgen/dbgen.h"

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
#include "dbgen/blockestimate.h"
#include "dbgen/build.h"
#include "dbgen/databasefile.h"
#include "dbgen/dbreader.h"
#include "dbgen/materialclass.h"
#include "dbgen/pairunits.h"
#include "dbgen/retrograde.h"
#include "dbgen/setfiles.h"
#include "dbgen/slicecoder.h"
#include "dbgen/solvedtable.h"
#include "dbgen/taskgraph.h"
#include "dbgen/workfile.h"
#include "egdb/installation.h"
#include "files/atomicwrite.h"
#include "notation/shown.h"
#include "process/memory.h"
#include "process/processors.h"
#include "progress/progress.h"

namespace fs = std::filesystem;

namespace {

// The peak resident memory of the process, in bytes, or 0 where the system
// does not tell.
uint64_t peakmemory()
{
    // Where this file does not exist the stream fails to open, the loop does not run and 0 is
    // returned.
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            uint64_t kb = 0;
            status >> kb;
            // The kernel reports this figure in units of 1024 bytes, while megabytes divides by a
            // million.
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

}  // namespace

// Prints its table even when the set would not fit, then returns 1 with the reason on stderr. run
// calls it before making the work folder or taking the lock.
int Build::plan(const std::vector<MaterialClass>& classes)
{
    // A class settled in the work folder is sampled from its values. One
    // whose captures lead into settled classes is sampled from likely
    // values, scaled by what its analogues of one piece fewer a side,
    // settled, show: their real over their likely blocks. The others have no
    // estimate yet.
    size_t count = classes.size();
    // Both are filled before the graph starts. Elements of a vector<bool> share bytes, so jobs
    // could not set them side by side without a lock.
    std::vector<bool> real(count, false), likely(count, false);
    // Gives -1 for a class outside the set, as an analogue may be; the callers test for it before
    // indexing.
    auto at = [&](const MaterialClass& c) {
        for (size_t i = 0; i < count; i++)
            if (sameclass(classes[i], c))
                return static_cast<int>(i);
        return -1;
    };
    for (size_t i = 0; i < count; i++) {
        std::string error;
        // A work file that does not load counts as not settled, and its error is dropped: the plan
        // goes on with a likely estimate or none.
        if (fs::exists(work_ / workfilename(classes[i])) &&
            loadworkfile((work_ / workfilename(classes[i])).string(), classes[i], &table_, &error))
            real[i] = true;
    }
    for (size_t i = 0; i < count; i++) {
        std::vector<MaterialClass> needs = dependencies(classes[i]);
        // Captures that lead to another class of the same piece count do not hold a class back;
        // the others must be settled. A class with its own values needs no likely estimate for
        // itself.
        if (real[i] || !std::all_of(needs.begin(), needs.end(), [&](const MaterialClass& d) {
                return pieces(d) == pieces(classes[i]) || settled(d);
            }))
            continue;
        likely[i] = true;
        // A settled analogue is sampled a second time, from likely values, because its ratio needs
        // both figures.
        for (const MaterialClass& a : analogues(classes[i]))
            if (int j = at(a); j >= 0 && real[j])
                likely[j] = true;
    }
    std::vector<BlockEstimate> fromvalues(count), fromlikely(count);
    TaskGraph graph;
    // Loops inside an estimate run on the same graph as the estimates themselves, so they share
    // its threads.
    ParallelFor pool = [&graph](size_t n, const std::function<void(size_t)>& body) { graph.parallelfor(n, body); };
    for (size_t i = 0; i < count; i++) {
        if (real[i])
            graph.add([&, i] { fromvalues[i] = estimateblocks(table_, classes[i], true, pool); }, pairsize(classes[i]));
        if (likely[i])
            graph.add([&, i] { fromlikely[i] = estimateblocks(table_, classes[i], false, pool); },
                      pairsize(classes[i]));
    }
    graph.run(threads_);
    std::vector<BlockEstimate> estimates(count);
    double lowest = 0, highest = 0;
    for (size_t i = 0; i < count; i++) {
        // A settled class uses its own values unscaled, even if it was also sampled as an
        // analogue. A class with neither keeps the zero estimate and is printed as '-'.
        if (real[i] || !likely[i]) {
            estimates[i] = fromvalues[i];
            continue;
        }
        std::vector<double> ratios;
        // An analogue with zero blocks on either side is left out: it would divide by zero or give
        // a ratio of 0, which a geometric mean cannot absorb.
        for (const MaterialClass& a : analogues(classes[i]))
            if (int j = at(a); j >= 0 && real[j] && fromlikely[j].blocks > 0 && fromvalues[j].blocks > 0)
                ratios.push_back(fromvalues[j].blocks / fromlikely[j].blocks);
        // An analogue with 300 real and 100 likely blocks gives the ratio 3; if it is the only
        // one, 50 likely blocks become 150. Ratios 2 and 8 together give 4.
        double factor = calibrate(ratios);
        // 0 stands for no factor so far, so the first one replaces it instead of losing to it in
        // min.
        lowest = lowest == 0 ? factor : std::min(lowest, factor);
        highest = std::max(highest, factor);
        estimates[i] = fromlikely[i];
        // Blocks and largest slice are scaled; sampled is not, since it counts positions really
        // coded.
        estimates[i].blocks *= factor;
        estimates[i].largestslice *= factor;
    }

    std::fprintf(out_, "%-6s %6s %14s %8s %9s  %s\n", "class", "pieces", "positions", "memory", "blocks", "needs");
    double blocks = 0;
    uint64_t sampled = 0;
    int without = 0;
    // Holds one reason: the first class with too long a slice, replaced further down if the whole
    // set needs too many blocks.
    std::string refusal;
    for (size_t i = 0; i < classes.size(); i++) {
        const MaterialClass& c = classes[i];
        std::string needs;
        for (const MaterialClass& d : dependencies(c)) {
            if (!needs.empty())
                needs += ' ';
            needs += classname(d);
        }
        char memory[32], estimate[32] = "-";
        // Work file plus largest unit, rounded up to whole megabytes: 1200000 bytes show as 2MB.
        std::snprintf(memory, sizeof memory, "%lluMB",
                      static_cast<unsigned long long>((workfilesize(c) + largestunitmemory(c) + 999999) / 1000000));
        if (real[i] || likely[i]) {
            std::snprintf(estimate, sizeof estimate, "%.0f", estimates[i].blocks);
            blocks += estimates[i].blocks;
            sampled += estimates[i].sampled;
            // The same bound layoutfiles applies, so the plan refuses beforehand what the layout
            // would refuse after the work is done.
            int most = dblimits(pieces(c)).maxidx - 1;
            if (estimates[i].largestslice > most && refusal.empty())
                refusal = "class " + classname(c) + " would have a slice of about " +
                          std::to_string(static_cast<long>(estimates[i].largestslice)) + " blocks, " +
                          std::to_string(static_cast<long>(estimates[i].largestslice) - most) +
                          " more than a reader accepts (" + std::to_string(most) + ")";
        } else {
            without++;
        }
        std::fprintf(out_, "%-6s %6d %14llu %8s %9s  %s\n", classname(c).c_str(), pieces(c),
                     static_cast<unsigned long long>(pairsize(c)), memory, estimate,
                     needs.empty() ? "-" : needs.c_str());
    }
    int limit = dblimits(options_.pieces).maxblocks;
    std::fprintf(out_, "blocks in all: about %.0f of %d, from %llu positions coded", blocks, limit,
                 static_cast<unsigned long long>(sampled));
    // highest stays 0 when no likely estimate was scaled, and the range is then left out.
    if (highest > 0)
        std::fprintf(out_, "; likely codings scaled by %.2f to %.2f", lowest, highest);
    if (without > 0)
        std::fprintf(out_, "; %d classes without an estimate until the classes their captures reach are settled in %s",
                     without, shown(work_.string(), 200).c_str());
    std::fprintf(out_, "\n");
    if (blocks > limit)
        refusal = "the set would need about " + std::to_string(static_cast<long>(blocks)) + " blocks, " +
                  std::to_string(static_cast<long>(blocks) - limit) + " more than a reader of " +
                  std::to_string(options_.pieces) + " pieces addresses (" + std::to_string(limit) + ")";
    if (!refusal.empty()) {
        std::fprintf(stderr, "tolm: %s\n", refusal.c_str());
        return 1;
    }
    return 0;
}

// Adds one job a slice and a layout job behind them, and returns the layout job so that addwrite
// can wait for it. Nothing is coded until the graph runs.
int Build::addfile(TaskGraph& graph, int pieces, const std::map<std::string, int>& done)
{
    // Shared pointers, because the jobs run after this method has returned and its locals are
    // gone.
    auto keys = std::make_shared<std::vector<SliceKey>>(storedslices(pieces, maxperside_));
    auto coded = std::make_shared<std::vector<CodedSlice>>(keys->size());
    std::vector<int> parts;
    for (size_t s = 0; s < keys->size(); s++) {
        SliceKey k = (*keys)[s];
        TaskGraph* pool = &graph;
        int job = graph.add(
            [this, keys, coded, s, pool, pieces] {
                const SliceKey& key = (*keys)[s];
                progress_->label("coding " + datafilename(pieces));
                (*coded)[s] =
                    codeslice(filevalues(table_, key, [pool](size_t n, const std::function<void(size_t)>& body) {
                        pool->parallelfor(n, body);
                    }));
                progress_->done.fetch_add(slicesize(key), std::memory_order_relaxed);
            },
            slicesize(k));
        // done lists the pairs settled in this graph, under the name of their naming class. A pair
        // that is missing was loaded from its work file before, so the slice has nothing to wait
        // for.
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
            // The bytes now stand in file.data; dropping the coded slices keeps them from being
            // held twice until the write.
            coded->clear();
            // Layout jobs of different files may end at the same time, and all insert into the one
            // map.
            std::lock_guard<std::mutex> lock(mutex_);
            laidout_[pieces] = std::move(file);
        },
        0);
    for (int p : parts)
        graph.depend(job, p);
    return job;
}

// The job depends on every layout, so it reads laidout_ without the lock: no layout job is left to
// change it.
int Build::addwrite(TaskGraph& graph, const std::vector<int>& layouts)
{
    int job = graph.add(
        [this] {
            // Every file is laid out before any is written: a set that does
            // not fit the reader's block table is refused whole.
            // The numbered files of an 8-piece set are a 7-piece set of
            // their own until the 8-piece files are in place.
            int last = std::min(options_.pieces, 7);
            int blocks = 0;
            for (const DatabaseFile& f : installationfiles(last)) {
                // A file not built in this run is counted from the one on disk, so the sum covers
                // the whole set.
                auto it = laidout_.find(f.pieces);
                blocks += it != laidout_.end() ? it->second.figures.blocks : fileblocks(options_.out, f);
            }
            int limit = dblimits(last).maxblocks;
            if (blocks > limit) {
                failure("the files need " + std::to_string(blocks) + " blocks, " + std::to_string(blocks - limit) +
                        " more than a reader of " + std::to_string(last) + " pieces addresses (" +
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
                // Figures are recorded once both files are on disk, so the report lists what was
                // really written.
                written_["db" + std::to_string(pieces)] = file.figures;
                // Gives the bytes back before the next file is written; the map entry itself
                // stays, as the loop is still walking the map.
                file = LaidOut{};
            }
        },
        0);
    for (int l : layouts)
        graph.depend(job, l);
    return job;
}

void Build::report(double seconds)
{
    // A file whose slices all have one value has no data bytes; the rate is then printed as 0.0
    // instead of dividing by zero.
    for (auto& [stem, f] : written_) {
        std::fprintf(out_,
                     "%s.cpr: %d slices (%d of one value), %llu positions, %d blocks, %.1f positions a byte, "
                     "largest slice %d blocks\n",
                     stem.c_str(), f.slices, f.singlevalue, static_cast<unsigned long long>(f.positions), f.blocks,
                     f.bytes ? static_cast<double>(f.positions) / static_cast<double>(f.bytes) : 0.0, f.largestslice);
    }
    // A run for a single class does not complete a set, so a sum over the installation is left out
    // there.
    if (options_.only.empty()) {
        int blocks = 0;
        for (const DatabaseFile& f : installationfiles(options_.pieces))
            blocks += fileblocks(options_.out, f);
        std::fprintf(out_, "blocks in all: %d of %d\n", blocks, dblimits(options_.pieces).maxblocks);
    }
    // Zero means this run settled no pair, though it may have coded files; without settled
    // positions there is no speed to report.
    if (positions_ == 0) {
        std::fprintf(out_, "every class was settled in an earlier run; peak memory %s\n",
                     megabytes(peakmemory()).c_str());
        return;
    }
    // For example, 60 million positions in 20 seconds on 4 threads print as 3.00 M positions/s and
    // 0.75 M a thread.
    double rate = seconds > 0 ? static_cast<double>(positions_) / seconds : 0;
    std::fprintf(out_,
                 "settled %llu positions in %s: %.2f M positions/s, %.2f M a thread (%d threads); peak memory %s\n",
                 static_cast<unsigned long long>(positions_), formatduration(seconds).c_str(), rate / 1e6,
                 rate / 1e6 / threads_, threads_, megabytes(peakmemory()).c_str());
}

// Settles one pair from the work files of the pairs it needs, so those must have been settled by
// earlier runs. The work folder stays, since later runs depend on it.
int Build::only(const MaterialClass& c)
{
    positions_ = pairsize(c);
    uint64_t total = positions_;
    // An 8-piece pair is counted twice over, once for settling and once for coding its file, so
    // that the progress reaches its total.
    if (pieces(c) == 8)
        for (const SliceKey& k : fileslices(fileofpair(c)))
            total += slicesize(k);
    progress_ = std::make_unique<Progress>(out_, total);
    auto start = std::chrono::steady_clock::now();
    // An 8-piece pair codes its own file too, so that the jobs of a cluster
    // share that work; the last job only puts the files in place.
    bool ok = settlepair(c) && (pieces(c) < 8 || codeclassfile(fileofpair(c)));
    // Ends the progress display before failures or figures are printed.
    progress_->finish();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& f : failures_)
        std::fprintf(stderr, "tolm: %s\n", f.c_str());
    if (!ok)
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
    // A stored slice may have the colours the other way round from c, so the reversed class is
    // matched as well.
    for (const SliceKey& k : storedslices(pieces(c), maxperside_))
        if (sameclass(classof(k), c) || sameclass(classof(k), reverseclass(c)))
            keys.push_back(k);
    std::vector<uint64_t> bytes(keys.size());
    TaskGraph graph;
    for (size_t s = 0; s < keys.size(); s++)
        graph.add(
            [&, s] {
                // Just the length is kept; the coded bytes go as soon as the job ends.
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
    // Block counts are rounded up as if the class began at a block boundary: 1025 bytes count as 2
    // blocks. In the real file slices follow on inside a block, hence "about".
    std::fprintf(out_,
                 "class %s in its file: %llu positions in %llu bytes, %.1f positions a byte, about %llu blocks, "
                 "largest slice %llu blocks\n",
                 classname(c).c_str(), static_cast<unsigned long long>(positions),
                 static_cast<unsigned long long>(total), total ? static_cast<double>(positions) / total : 0.0,
                 static_cast<unsigned long long>((total + 1023) / 1024),
                 static_cast<unsigned long long>((largest + 1023) / 1024));
}

// alllower asks for every pair up to 7 pieces to be settled even when no numbered file is missing,
// because the 8-piece pairs start from their work files. Returns 0 on success or when nothing is
// to be done.
int Build::buildnumbered(const std::vector<MaterialClass>& classes, bool alllower)
{
    // Files an earlier run completed stay, if they are still what it wrote;
    // the pairs they need are settled again only if a later file needs them.
    int lower = std::min(options_.pieces, 7);
    std::vector<int> files;
    std::map<std::string, std::string> sums = readchecksums(options_.out);
    for (const DatabaseFile& f : installationfiles(lower)) {
        std::string why;
        if (intactfile(options_.out, f, &sums, &why))
            continue;
        // A file that fails the test without a reason is built without a message.
        if (!why.empty())
            std::fprintf(out_, "%s: %s: built again\n", f.index().c_str(), why.c_str());
        files.push_back(f.pieces);
    }
    // Files are listed by rising piece count, so the last one is the largest. If db5 alone is to
    // be built, top is 5 and pairs of 6 and 7 pieces are neither loaded nor settled.
    int top = alllower ? lower : files.empty() ? 0 : files.back();
    std::vector<MaterialClass> tosettle, earlier;
    // The work file's presence alone decides here; whether it can be read shows in loadpair, which
    // ends the build if it fails.
    for (const MaterialClass& c : classes)
        if (pieces(c) <= top)
            (fs::exists(work_ / workfilename(c)) ? earlier : tosettle).push_back(c);
    if (files.empty() && tosettle.empty())
        return 0;
    // Loaded before the graph starts, since its jobs expect these values in table_ and have no job
    // to wait for.
    for (const MaterialClass& c : earlier) {
        if (!loadpair(c))
            return 1;
        std::fprintf(out_, "class %s: settled in an earlier run\n", classname(c).c_str());
    }
    TaskGraph graph;
    std::map<std::string, int> done;
    for (const MaterialClass& c : tosettle) {
        std::string path = (work_ / workfilename(c)).string();
        // In C++17 the right side is evaluated first, so addpair sees the pairs added before c and
        // not c itself. The order of classes therefore has to put a pair after those it needs. c
        // and path are captured by value because the job outlives this turn of the loop.
        done[classname(c)] = addpair(
            graph, c, done,
            [this, c, path] {
                std::string error;
                if (!saveworkfile(path, c, table_, &error))
                    failure(error);
            },
            false);
        positions_ += pairsize(c);
    }
    // Progress counts a position once when settled and again for each file slice coded: 10 million
    // settled and 12 million coded make 22 million.
    uint64_t total = positions_;
    std::vector<int> layouts;
    for (int n : files) {
        for (const SliceKey& k : storedslices(n, maxperside_))
            total += slicesize(k);
        layouts.push_back(addfile(graph, n, done));
    }
    if (!layouts.empty())
        addwrite(graph, layouts);
    // Must exist before run, as the coding jobs use progress_ without a test.
    progress_ = std::make_unique<Progress>(out_, total);
    // Set just while the graph runs, so that a failure can stop it; cleared afterwards because the
    // graph is a local.
    graph_ = &graph;
    graph.run(threads_);
    graph_ = nullptr;
    progress_->finish();
    if (!failures_.empty())
        return 1;
    // Digests are renewed when files were written; a run that only settled pairs leaves the list
    // as it is.
    return files.empty() || writechecksums(options_.out) ? 0 : 1;
}

// Returns 2 for options that make no sense, 1 for a build that failed and 0 for success. The order
// matters: limits and classes are worked out first, the plan leaves before anything is created,
// and the lock is taken before the first pair is settled.
int Build::run()
{
    if (options_.pieces < 2 || options_.pieces > 8) {
        std::fprintf(stderr, "tolm: --pieces must be 2..8\n");
        return 2;
    }
    threads_ = options_.threads > 0 ? options_.threads : usableprocessors();
    // The option is in units of 1e9 bytes. Without it, three quarters of the usable memory are
    // taken: 16 GB give 12 GB.
    memory_ = options_.memory > 0 ? static_cast<uint64_t>(options_.memory * 1e9) : usablememory() / 4 * 3;
    maxperside_ = dblimits(options_.pieces).maxperside;
    std::vector<MaterialClass> classes = buildorder(options_.pieces, maxperside_);
    work_ = fs::path(options_.out) / WORKFOLDER;
    if (options_.plan)
        return plan(classes);
    MaterialClass single{};
    // A name that parses is still refused if the set has no such class, for instance one with too
    // many pieces a side.
    if (!options_.only.empty() &&
        (!parseclassname(options_.only, &single) ||
         std::none_of(classes.begin(), classes.end(), [&](const MaterialClass& x) { return sameclass(x, single); }))) {
        std::fprintf(stderr, "tolm: '%s' is not a class of the %d-piece set (see --plan)\n",
                     shown(options_.only).c_str(), options_.pieces);
        return 2;
    }
    std::error_code ec;
    fs::create_directories(work_, ec);
    if (ec) {
        std::fprintf(stderr, "tolm: %s\n", cannot("make", work_.string(), ec.message()).c_str());
        return 1;
    }
    // A nonzero status is passed on as the exit code, with nothing built. The flag tells the lock
    // whether this run settles a single class.
    if (int status = lock_.take(options_.out, !options_.only.empty()))
        return status;
    if (!options_.only.empty())
        return only(single);

    auto start = std::chrono::steady_clock::now();
    bool eight = options_.pieces == 8;
    // classfilespending is asked for an 8-piece set alone; if none of its files is pending, lower
    // pairs are settled just as far as missing numbered files need them.
    int status = buildnumbered(classes, eight && classfilespending());
    if (status == 0 && eight) {
        // The numbered pairs are in their work files now.
        table_ = SolvedTable();
        status = buildclassfiles(classes);
    }
    // Printed before the status is tested, so the reasons appear whichever stage failed.
    for (const std::string& f : failures_)
        std::fprintf(stderr, "tolm: %s\n", f.c_str());
    if (status != 0)
        return status;
    // Written even when every file was already in place, so a missing list is made again.
    if (!eight && !writechecksums(options_.out))
        return 1;
    report(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Reached after success alone: a failed run keeps its work files, which the next one loads
    // instead of settling those pairs again. A failed removal does not change the result.
    if (!options_.keepwork)
        fs::remove_all(work_, ec);
    return 0;
}

int rundbgen(const DbgenOptions& options, FILE* out)
{
    // A file-size limit then fails the write with its reason instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Build keeps a reference to options, not a copy; the caller's object outlives it because
    // build ends with this function.
    Build build(options, out);
    return build.run();
}
