#include "dbgen/dbverify.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "board/captures.h"
#include "board/quietmoves.h"
#include "checksums/sha256.h"
#include "dbgen/databasefile.h"
#include "dbgen/dbgen.h"
#include "dbgen/dbreader.h"
#include "dbgen/materialclass.h"
#include "egdb/blockcoding.h"
#include "egdb/dbresults.h"
#include "egdb/installation.h"
#include "files/fileopen.h"
#include "files/mappedfile.h"
#include "notation/fen.h"
#include "notation/shown.h"
#include "process/processors.h"
#include "progress/progress.h"

namespace fs = std::filesystem;

namespace {

constexpr int UNRESOLVED = 0;

// After a quiet move the opponent may have no capture while the mover has
// one: such a position is kept in no file, and the checker follows its
// moves this many times before it leaves the value open.
constexpr int THREATPLIES = 4;
// A move whose value is still open after that is searched again this deep:
// few are, and a threat that takes longer to play out is rare.
constexpr int DEEPPLIES = 12;

// Values of positions searched for their capture threats, with the plies
// they were searched to.
struct MemoKey {
    uint64_t black, white;
    int colour;
    bool operator==(const MemoKey&) const = default;
};
struct MemoHash {
    size_t operator()(const MemoKey& k) const
    {
        return (k.black * 0x9E3779B97F4A7C15ULL) ^ (k.white + (k.white >> 29)) ^ static_cast<size_t>(k.colour);
    }
};
using Memo = std::unordered_map<MemoKey, int, MemoHash>;

class Checker {
public:
    Checker(const DbverifyOptions& o, FILE* out) : options_(o), out_(out) {}
    int run();

private:
    bool checksums();
    bool load(const DatabaseFile& f);
    void checkslice(size_t s, std::atomic<uint64_t>* done);
    // Whether the slice is one of the classes asked for.
    bool wanted(const IndexedSlice& s) const;
    int value(size_t s, uint64_t i) const;
    int stored(const Position& p, int colour) const;
    int resolve(const Position& p, int colour, int plies, Memo* memo) const;
    void fault(const std::string& message);

    const DbverifyOptions& options_;
    FILE* out_;
    DbLimits limits_{};
    std::map<int, int> slicenumber_;  // orientation-free slice number -> entry of slices_
    std::vector<IndexedSlice> slices_;
    // The numbered files are decoded whole; the 8-piece set is too large
    // for that: its slices are read from the blocks of their files, mapped.
    std::vector<ValueArray> values_;
    std::vector<const MappedFile*> blocks_;  // per slice, its data file where values_ is empty
    std::vector<MaterialClass> only_;
    int threads_ = 1;
    std::vector<std::shared_ptr<MappedFile>> mapped_;
    std::mutex mutex_;
    std::vector<std::string> faults_;
    std::atomic<uint64_t> checked_{0}, unresolved_{0}, inconsistent_{0};
};

int flatkey(const SliceKey& k)
{
    return ((((((k.nbm * 5 + k.nbk) * 5 + k.nwm) * 5 + k.nwk) * 7 + k.bmrank) * 7 + k.wmrank) * 2 + k.side);
}

void Checker::fault(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(message);
}

bool Checker::checksums()
{
    fs::path listpath = fs::path(options_.folder) / CHECKSUMFILE;
    ChecksumList list;
    std::string why;
    if (!readchecksumlist(options_.folder, &list, &why)) {
        fault("no checksum list " + shown(listpath.string(), 200) + " (" + why + ")");
        return false;
    }
    std::string listfault = checksumlistfault(list);
    if (!listfault.empty()) {
        fault(shown(listpath.string(), 200) + ": " + listfault);
        return false;
    }
    std::map<std::string, std::string>& want = list.digests;
    bool ok = true;
    for (const DatabaseFile& f : installationfiles(8))
        for (const std::string& name : {f.index(), f.data()}) {
            fs::path path = fs::path(options_.folder) / name;
            bool listed = want.count(name) > 0;
            if (!fs::exists(path)) {
                if (listed) {
                    fault(name + " is listed in " + CHECKSUMFILE + " but missing");
                    ok = false;
                }
                continue;
            }
            if (!listed) {
                fault(name + " is not in " + CHECKSUMFILE);
                ok = false;
            } else if (sha256file(path.string()) != want[name]) {
                fault(name + " does not match its checksum: the file is damaged");
                ok = false;
            }
        }
    return ok;
}

bool Checker::load(const DatabaseFile& f)
{
    fs::path folder(options_.folder);
    std::vector<IndexedSlice> slices;
    std::string error;
    std::string datapath = (folder / f.data()).string();
    if (!readindexfile((folder / f.index()).string(), &slices, &error)) {
        fault(error);
        return false;
    }
    std::shared_ptr<MappedFile> data = MappedFile::open(datapath, &error);
    if (!data) {
        fault(cannot("read", datapath, error));
        return false;
    }
    // Every slice decodes to check its layout; only the numbered files keep
    // what they decode.
    std::vector<ValueArray> decoded(slices.size());
    std::vector<std::string> errors(slices.size());
    std::vector<char> decodes(slices.size(), 0);
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads_; t++)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < slices.size();) {
                ValueArray v;
                decodes[i] = decodeslice(slices[i], data->data(), data->size(), &v, &errors[i]);
                if (!f.oneclass)
                    decoded[i] = std::move(v);
            }
        });
    for (std::thread& t : pool)
        t.join();
    bool ok = true;
    int lastblocks = 0;
    std::vector<SliceKey> belong = fileslices(f);
    for (size_t i = 0; i < slices.size(); i++) {
        IndexedSlice& s = slices[i];
        std::string where = f.index() + ":" + std::to_string(s.line);
        if (std::none_of(belong.begin(), belong.end(), [&](const SliceKey& k) { return samekey(k, s.key); })) {
            fault(where + ": a slice that does not belong in this file");
            ok = false;
            continue;
        }
        if (slicenumber_.count(flatkey(s.key))) {
            fault(where + ": the slice is listed twice");
            ok = false;
            continue;
        }
        if (!s.single && static_cast<int>(s.index.size()) >= limits_.maxidx) {
            fault(where + ": more blocks than a reader accepts");
            ok = false;
        }
        if (!decodes[i]) {
            fault(f.index() + " " + errors[i]);
            ok = false;
            continue;
        }
        if (!s.single)
            lastblocks = s.firstblock + static_cast<int>(s.index.size());
        slicenumber_[flatkey(s.key)] = static_cast<int>(slices_.size());
        slices_.push_back(std::move(s));
        values_.push_back(std::move(decoded[i]));
        blocks_.push_back(f.oneclass ? data.get() : nullptr);
    }
    mapped_.push_back(data);
    // A reader numbers the next file's blocks from the count the index
    // gives; the data file must hold exactly that many.
    int fileblocks = static_cast<int>((data->size() + DBBLOCKSIZE - 1) / DBBLOCKSIZE);
    if (ok && fileblocks != lastblocks) {
        fault(f.data() + " holds " + std::to_string(fileblocks) + " blocks where its index counts " +
              std::to_string(lastblocks));
        ok = false;
    }
    for (const SliceKey& k : belong)
        if (!slicenumber_.count(flatkey(k))) {
            fault(f.index() + ": slice " + std::to_string(k.nbm) + std::to_string(k.nbk) + std::to_string(k.nwm) +
                  std::to_string(k.nwk) + " ranks " + std::to_string(k.bmrank) + "/" + std::to_string(k.wmrank) +
                  (k.side ? " w" : " b") + " is missing");
            ok = false;
        }
    return ok;
}

int Checker::value(size_t s, uint64_t i) const
{
    return blocks_[s] ? blockvalue(slices_[s], blocks_[s]->data(), i) : values_[s].get(i);
}

bool Checker::wanted(const IndexedSlice& s) const
{
    if (only_.empty())
        return true;
    MaterialClass c = namingclass(classof(s.key));
    return std::any_of(only_.begin(), only_.end(),
                       [&](const MaterialClass& x) { return sameclass(namingclass(x), c); });
}

// The value a lookup finds for p, colour to move, neither side able to
// capture.
int Checker::stored(const Position& p, int colour) const
{
    if ((colour == BLACK ? p.bm | p.bk : p.wm | p.wk) == 0)
        return DB_LOSS;
    if ((colour == BLACK ? p.wm | p.wk : p.bm | p.bk) == 0)
        return DB_WIN;
    SliceKey k = slicekey(p, colour == BLACK ? 0 : 1);
    Position q = p;
    if (orientationkey(k) > 0) {
        q = reversecolours(p);
        k = reversekey(k);
    }
    auto it = slicenumber_.find(flatkey(k));
    if (it == slicenumber_.end())
        return UNRESOLVED;
    return value(it->second, positionindex(q, k));
}

// Best of the children's values, each for the opponent: any loss is a win,
// all wins a loss.
int combine(int lossseen, int drawseen, int openseen)
{
    if (lossseen)
        return DB_WIN;
    if (openseen)
        return UNRESOLVED;
    return drawseen ? DB_DRAW : DB_LOSS;
}

// The value of any position: captures are followed (they are compulsory and
// take material), a position where only the side not to move could capture
// is searched a few plies, the rest is read from the files.
int Checker::resolve(const Position& p, int colour, int plies, Memo* memo) const
{
    if ((colour == BLACK ? p.bm | p.bk : p.wm | p.wk) == 0)
        return DB_LOSS;
    if ((colour == BLACK ? p.wm | p.wk : p.bm | p.bk) == 0)
        return DB_WIN;
    bool capture = testcapture(p, colour);
    if (!capture && !testcapture(p, colour ^ 3))
        return stored(p, colour);
    if (!capture && plies == 0)
        return UNRESOLVED;
    MemoKey key{uint64_t(p.bm) << 32 | p.bk, uint64_t(p.wm) << 32 | p.wk, colour};
    if (!capture) {
        auto it = memo->find(key);
        if (it != memo->end() && (it->second >> 4) >= plies)
            return it->second & 15;
    }
    Move moves[MAXMOVES];
    int scores[MAXMOVES];
    int n = capture ? generatecaptures(p, moves, scores, colour, NOMOVE) : listquietmoves(p, moves, colour);
    int loss = 0, draw = 0, open = 0;
    for (int m = 0; m < n && !loss; m++) {
        Position q = p;
        domove(q, moves[m]);
        int v = resolve(q, colour ^ 3, capture ? plies : plies - 1, memo);
        loss |= v == DB_LOSS;
        draw |= v == DB_DRAW;
        open |= v == UNRESOLVED;
    }
    int v = combine(loss, draw, open);
    if (!capture) {
        if (memo->size() > (1u << 20))
            memo->clear();
        // A settled value holds at any depth.
        (*memo)[key] = v | (v == UNRESOLVED ? plies : 15) << 4;
    }
    return v;
}

const char* valuename(int v)
{
    static const char* names[] = {"unresolved", "win", "loss", "draw"};
    return names[v & 3];
}

void Checker::checkslice(size_t s, std::atomic<uint64_t>* done)
{
    const IndexedSlice& slice = slices_[s];
    uint64_t size = slicesize(slice.key);
    if (!wanted(slice))
        return;
    // A slice checked whole is decoded whole, once.
    ValueArray whole;
    if (blocks_[s] && options_.sample == 1) {
        std::string error;
        decodeslice(slice, blocks_[s]->data(), blocks_[s]->size(), &whole, &error);
    }
    const ValueArray* values = blocks_[s] ? (options_.sample == 1 ? &whole : nullptr) : &values_[s];
    int colour = slice.key.side == 0 ? BLACK : WHITE;
    Memo memo;
    Move moves[MAXMOVES];
    uint64_t checked = 0, open = 0, bad = 0;
    // A sample starts at a different place in each slice, so that it does
    // not always meet the same squares.
    uint64_t step = static_cast<uint64_t>(std::max(1, options_.sample));
    // A large slice checked whole takes minutes: its progress is told as
    // it goes.
    uint64_t told = 0;
    for (uint64_t i = step > 1 ? s % step : 0; i < size; i += step) {
        if (i - told >= (uint64_t{1} << 20)) {
            done->fetch_add(i - told, std::memory_order_relaxed);
            told = i;
        }
        Position p;
        if (!indexposition(static_cast<uint32_t>(i), slice.key, &p) || testcapture(p, BLACK) || testcapture(p, WHITE))
            continue;
        int v = values ? values->get(i) : value(s, i);
        int n = listquietmoves(p, moves, colour);
        int loss = 0, draw = 0, win = 0, unresolved = 0;
        for (int m = 0; m < n; m++) {
            Position q = p;
            domove(q, moves[m]);
            int c = resolve(q, colour ^ 3, THREATPLIES, &memo);
            if (c == UNRESOLVED)
                c = resolve(q, colour ^ 3, DEEPPLIES, &memo);
            loss += c == DB_LOSS;
            draw += c == DB_DRAW;
            win += c == DB_WIN;
            unresolved += c == UNRESOLVED;
        }
        checked++;
        // What the moves prove: a win needs a move to a lost position, a
        // loss needs every move to reach a won one, a draw neither.
        bool consistent = v == DB_WIN    ? loss > 0 || unresolved > 0
                          : v == DB_LOSS ? loss == 0 && draw == 0
                          : v == DB_DRAW ? loss == 0 && (draw > 0 || unresolved > 0)
                                         : false;
        if (!consistent) {
            bad++;
            std::lock_guard<std::mutex> lock(mutex_);
            if (faults_.size() < 50)
                faults_.push_back(formatfen(p, colour) + " is stored as a " + valuename(v) + " but its moves give " +
                                  std::to_string(loss) + " lost, " + std::to_string(draw) + " drawn, " +
                                  std::to_string(win) + " won and " + std::to_string(unresolved) +
                                  " open positions for the opponent");
            else if (faults_.size() == 50)
                faults_.push_back("... (further inconsistencies are counted, not listed)");
        } else if (unresolved > 0 && !(v == DB_WIN && loss > 0)) {
            open++;
        }
    }
    done->fetch_add(size - told, std::memory_order_relaxed);
    checked_ += checked;
    unresolved_ += open;
    inconsistent_ += bad;
}

int Checker::run()
{
    if (!fs::is_directory(options_.folder)) {
        std::fprintf(stderr, "tolm: no database folder %s\n", shown(options_.folder, 200).c_str());
        return 1;
    }
    int last = 1;
    while (last < 7 && fs::exists(fs::path(options_.folder) / indexfilename(last + 1)))
        last++;
    if (last < 2) {
        std::fprintf(stderr, "tolm: no %s in %s\n", indexfilename(2).c_str(), shown(options_.folder, 200).c_str());
        return 1;
    }
    // The 8-piece files, as the engine finds them: after all the numbered
    // ones, marked by the first of them.
    if (last == 7 && fs::exists(fs::path(options_.folder) / installationfiles(8)[6].index()))
        last = 8;
    for (const std::string& name : options_.only) {
        MaterialClass c;
        std::vector<MaterialClass> classes = buildorder(last, dblimits(last).maxperside);
        if (!parseclassname(name, &c) || std::none_of(classes.begin(), classes.end(), [&](const MaterialClass& x) {
                return sameclass(x, namingclass(c));
            })) {
            std::fprintf(stderr, "tolm: '%s' is not a class of the %d-piece set in %s\n", shown(name).c_str(), last,
                         shown(options_.folder, 200).c_str());
            return 2;
        }
        only_.push_back(c);
    }
    limits_ = dblimits(last);
    threads_ = options_.threads > 0 ? options_.threads : usableprocessors();
    auto start = std::chrono::steady_clock::now();
    bool ok = checksums();
    for (const DatabaseFile& f : installationfiles(last))
        ok = load(f) && ok;
    // The values of every slice that could be read are checked even when
    // another file has a fault: one fault must not hide the next.
    {
        uint64_t total = 0;
        // Only what is checked counts: with --only, the slices passed over
        // would bring the bar near its end at once.
        for (const IndexedSlice& s : slices_)
            if (wanted(s))
                total += slicesize(s.key);
        Progress progress(out_, total);
        std::atomic<size_t> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads_; t++)
            pool.emplace_back([&] {
                for (size_t s; (s = next++) < slices_.size();)
                    checkslice(s, &progress.done);
            });
        for (std::thread& t : pool)
            t.join();
        progress.finish();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& f : faults_)
        std::fprintf(stderr, "tolm: %s\n", f.c_str());
    std::fprintf(out_,
                 "%d-piece set in %s: %zu slices, %llu positions checked, %llu inconsistent, %llu with a move whose "
                 "value stays open after %d plies of capture threats; %s\n",
                 last, shown(options_.folder, 200).c_str(), slices_.size(),
                 static_cast<unsigned long long>(checked_.load()),
                 static_cast<unsigned long long>(inconsistent_.load()),
                 static_cast<unsigned long long>(unresolved_.load()), DEEPPLIES, formatduration(seconds).c_str());
    return ok && faults_.empty() && inconsistent_ == 0 ? 0 : 1;
}

}  // namespace

int rundbverify(const DbverifyOptions& options, FILE* out)
{
    Checker checker(options, out);
    return checker.run();
}
