/*
 * Turns settled values into a coded file pair and later moves the staged pairs into the
 * installation. writeclassfile codes the slices as jobs of one graph, lays them out, writes the
 * data file, then maps that file and decodes it in a second graph before the index goes to disk.
 * What the stages share is the vector of coded slices, in the order of keys. publishclassfiles
 * starts from what such runs left in the work folder: it holds the block count against the
 * reader's limit, writes the digests, then renames.
 */
#include "dbgen/classfile.h"

#include <mutex>

#include "checksums/checksumlist.h"
#include "dbgen/dbreader.h"
#include "dbgen/setfiles.h"
#include "dbgen/slicecoder.h"
#include "dbgen/taskgraph.h"
#include "egdb/installation.h"
#include "files/atomicwrite.h"
#include "files/mappedfile.h"
#include "notation/shown.h"

namespace fs = std::filesystem;

namespace {

// The first failure of the jobs of a graph, which it stops.
class Failure {
public:
    // Keeps a bare pointer to the graph, so the graph must live as long as jobs may fail; both
    // users declare the graph first, in the same block.
    explicit Failure(TaskGraph* graph) : graph_(graph) {}
    void operator()(const std::string& why)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Jobs already running may fail after the first one; their reasons are dropped, so the
        // message names one cause.
        if (why_.empty())
            why_ = why;
        graph_->cancel();
    }
    // Takes no lock, so it is read after run has returned, as both callers do.
    const std::string& why() const { return why_; }

private:
    TaskGraph* graph_;
    std::mutex mutex_;
    std::string why_;
};

}  // namespace

bool writeclassfile(const SolvedTable& table, const DatabaseFile& f, const std::vector<SliceKey>& keys,
                    const fs::path& folder, const ClassFileOptions& options, FileFigures* figures, std::string* error)
{
    // Job s writes element s alone and the vector keeps its size, so the jobs need no lock.
    std::vector<CodedSlice> coded(keys.size());
    {
        TaskGraph graph;
        Failure failure(&graph);
        for (size_t s = 0; s < keys.size(); s++)
            graph.add(
                [&, s] {
                    if (options.progress)
                        options.progress->label("coding " + f.data());
                    ValueArray values =
                        filevalues(table, keys[s], [&graph](size_t n, const std::function<void(size_t)>& body) {
                            graph.parallelfor(n, body);
                        });
                    coded[s] = codeslice(values);
                    // Ties the coding to the table at once, while the values are at hand. The
                    // later check of the file can then compare with coded and leave the table
                    // alone.
                    if (!codedmatches(coded[s], values))
                        failure(f.stem + ": a slice does not decode to the values it was coded from");
                    if (options.progress)
                        options.progress->done.fetch_add(slicesize(keys[s]), std::memory_order_relaxed);
                },
                // The values, and the coder's choice a position.
                slicesize(keys[s]), slicesize(keys[s]) / 4 + slicesize(keys[s]));
        // Jobs run within options.memory by the bytes they declare: a slice of 4 million positions
        // counts 1 million for its values and 4 million for the choices, 5 million in all.
        graph.run(options.threads, options.memory);
        if (!failure.why().empty()) {
            *error = failure.why();
            return false;
        }
    }
    std::string index;
    std::vector<uint8_t> data;
    if (!layoutfiles(f.pieces, keys, coded, &index, &data, figures, error)) {
        *error = f.stem + ": " + *error;
        return false;
    }
    std::string datapath = (folder / f.data()).string(), indexpath = (folder / f.index()).string(), why;
    if (!writeatomically(datapath, data.data(), data.size(), &why)) {
        *error = cannot("write", datapath, why);
        return false;
    }
    data = {};
    // Read back as a reader will find it before the index vouches for it.
    std::vector<IndexedSlice> slices;
    std::shared_ptr<MappedFile> written = MappedFile::open(datapath, &why);
    // The index is parsed from the text in memory, before it is on disk, so a wrong block number
    // or offset in it is caught here too. A failed mapping is null and ends the condition first.
    bool ok = written && readindextext(index, f.index(), &slices, &why) && slices.size() == keys.size();
    if (ok) {
        TaskGraph check;
        Failure failure(&check);
        for (size_t s = 0; s < keys.size(); s++)
            check.add(
                [&, s] {
                    ValueArray fromfile;
                    std::string fault;
                    uint64_t size = slicesize(keys[s]);
                    if (!samekey(slices[s].key, keys[s]) ||
                        !decodeslice(slices[s], written->data(), written->size(), &fromfile, &fault)) {
                        failure(fault.empty() ? "its slices are out of order" : fault);
                        return;
                    }
                    // Both sides of the comparison are unpacked at the same time, a quarter byte a
                    // position each, hence the half byte a position declared for the job.
                    ValueArray want = decodedvalues(coded[s], size);
                    for (uint64_t i = 0; i < size; i++)
                        if (fromfile.get(i) != want.get(i)) {
                            failure("a slice decodes to other values than were coded");
                            return;
                        }
                },
                slicesize(keys[s]), slicesize(keys[s]) / 2);
        check.run(options.threads, options.memory);
        why = failure.why();
        ok = why.empty();
    }
    if (!ok) {
        // Passing an error code keeps a failed removal from throwing, so the reason for the
        // mismatch still reaches the caller.
        std::error_code ec;
        fs::remove(datapath, ec);
        *error = f.stem + ": the file written does not read back (" + why + ")";
        return false;
    }
    if (!writeatomically(indexpath, index.data(), index.size(), &why)) {
        *error = cannot("write", indexpath, why);
        return false;
    }
    return true;
}

int installationblocks(const fs::path& out, const fs::path& work)
{
    int blocks = 0;
    for (const DatabaseFile& f : installationfiles(8)) {
        std::string why;
        // The oneclass test comes first, so numbered files are counted from out and not looked for
        // in work.
        bool staged = f.oneclass && intactfile(work, f, nullptr, &why);
        blocks += fileblocks(staged ? work : out, f);
    }
    return blocks;
}

bool publishclassfiles(const fs::path& out, const fs::path& work, std::string* error)
{
    int blocks = installationblocks(out, work), limit = dblimits(8).maxblocks;
    // A set that needs exactly the limit passes.
    if (blocks > limit) {
        *error = "the files need " + std::to_string(blocks) + " blocks, " + std::to_string(blocks - limit) +
                 " more than a reader of 8 pieces addresses (" + std::to_string(limit) +
                 "): nothing published; the 8-piece files stay in " + shown(work.string(), 200);
        return false;
    }
    // The list is complete before the first rename, since a file that has left work no longer
    // counts as staged.
    std::vector<DatabaseFile> moving;
    for (const DatabaseFile& f : installationfiles(8)) {
        std::string why;
        if (f.oneclass && intactfile(work, f, nullptr, &why))
            moving.push_back(f);
    }
    // A run stopped between the renames finds the files listed and moves
    // the rest on its next start.
    if (!writechecksums(out, work)) {
        *error = "cannot write " + shown((out / CHECKSUMFILE).string(), 200);
        return false;
    }
    // The data file moves before its index, so a stop between the two leaves no newly moved index
    // without its data.
    for (const DatabaseFile& f : moving)
        for (const std::string& name : {f.data(), f.index()}) {
            std::error_code ec;
            fs::rename(work / name, out / name, ec);
            if (ec) {
                *error = cannot("write", (out / name).string(), ec.message());
                return false;
            }
        }
    return true;
}
