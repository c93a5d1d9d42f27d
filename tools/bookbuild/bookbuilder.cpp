/*
 * Searches positions ply by ply from the roots and turns the results into book records. buildbook
 * shares each level out among threads, each with a Worker of its own, a child process that takes
 * and answers lines of text. Finished results go into BookWork at once, and a position found there
 * is not searched again. children makes the next level from a ply's results, while a set of seen
 * positions keeps one reached by several paths from being searched twice. The book itself is laid
 * out and written only after the last ply.
 */
#include "bookbuild/bookbuilder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "book/bookformat.h"
#include "bookbuild/bookresult.h"
#include "files/atomicwrite.h"
#include "files/fileopen.h"
#include "notation/fen.h"
#include "notation/shown.h"
#include "process/childprocess.h"
#include "progress/progress.h"

namespace fs = std::filesystem;

namespace {

// The last line a worker wrote on its standard error, as a reason: ": WHY",
// or "" when it wrote none.
std::string lastwords(const std::string& path)
{
    std::string text, why;
    if (!readwholefile(path, 1u << 20, &text, &why))
        return "";
    // Trailing blank lines are passed over first, so that the line found holds words: of "a\nb
    // c\n\n" the end is the 'c', the newline before it is at 1, and the result is ": b c".
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return "";
    size_t start = text.rfind('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return ": " + shown(text.substr(start, end + 1 - start), 300);
}

// One worker process: the engine behind `tolm book worker`.
class Worker {
public:
    bool start(const BookBuildOptions& o, const std::string& folder, std::string* error)
    {
        std::error_code ec;
        fs::create_directories(folder + "/config", ec);
        // The worker sees a database only when asked: its values must not
        // depend on what happens to be installed.
        fs::remove(folder + "/db", ec);
        // The link's target is made absolute because a relative one would be looked up from the
        // worker's folder, not from the current one.
        if (o.database)
            fs::create_directory_symlink(fs::absolute(fs::path(o.datafolder) / "db"), folder + "/db", ec);
        ChildSpawn s;
        s.argv = {o.command, "--engine", o.engine, "--data", folder, "book", "worker"};
        s.env = {"XDG_CONFIG_HOME=" + folder + "/config"};
        s.stderrfile = folder + "/stderr.log";
        stderrfile_ = s.stderrfile;
        return child_.start(s, error);
    }

    // The values of every move of the position; false with the reason.
    bool search(const BookBuildOptions& o, const std::string& fen, BookResult* r, std::string* error)
    {
        std::ostringstream request;
        request << "bookgen " << fen << " " << o.mode << " " << o.depth << " " << o.seconds;
        if (!child_.send(request.str())) {
            *error = "the worker has gone (" + child_.stop() + ")" + lastwords(stderrfile_);
            return false;
        }
        std::string line;
        // Mode 0 gets a generous limit that grows with the time a position, 160 s for 1 s; in mode
        // 1 the time depends on the depth, so the limit is in effect none.
        double limit = o.mode == 0 ? 100 * o.seconds + 60 : 1e9;
        ReadStatus status = child_.readline(limit, &line);
        if (status != ReadStatus::Line) {
            *error = status == ReadStatus::Timeout ? "the worker gave no answer"
                                                   : "the worker died (" + child_.stop() + ")" + lastwords(stderrfile_);
            child_.stop();
            return false;
        }
        // The answer does not repeat the position, so it is put back in front. Dropping six
        // characters of "result " leaves the space: for the position F, "result 12 9 2 12 -5" is
        // parsed as "F 12 9 2 12 -5".
        if (line.rfind("result ", 0) != 0 || !parseresult(fen + line.substr(6), r)) {
            *error = "the worker answered '" + shown(line) + "'";
            return false;
        }
        return true;
    }

    // Passes over a worker that is not running, so it may be called on all of them, started or
    // not.
    void quit()
    {
        if (child_.running()) {
            child_.send("quit");
            child_.finish(5);
        }
    }
    bool running() const { return child_.running(); }

private:
    ChildProcess child_;
    std::string stderrfile_;
};

struct Candidate {
    std::string fen;
    int gap;  // how far below its parent's best value the move leading here was
};

// The children a result expands: the moves within the window of the best.
std::vector<Candidate> children(const BookResult& r, int window)
{
    // values[i] belongs to the i-th move of legalmoves, so the two are walked side by side. With a
    // best of 20 and a window of 10, a move worth 10 is kept with gap 10 and one worth 9 is not. A
    // position that cannot be parsed has no children.
    Position p;
    int colour;
    std::string error;
    std::vector<Candidate> out;
    if (!parsefen(r.fen, &p, &colour, &error))
        return out;
    Move list[MAXMOVES];
    int n = legalmoves(p, colour, list);
    for (int i = 0; i < n && i < static_cast<int>(r.values.size()); i++) {
        if (r.values[static_cast<size_t>(i)] < r.best - window)
            continue;
        Position q = p;
        domove(q, list[i]);
        // The other side is to move after the move: colour ^ 3 swaps 1 and 2.
        out.push_back({formatfen(q, colour ^ 3), r.best - r.values[static_cast<size_t>(i)]});
    }
    return out;
}

}  // namespace

// BookWork compares this line word for word, so changing its text shuts out existing work files.
// Only what bears on a position's values is named; roots, window, plies and size may differ
// between builds that share a work file. The engine counts by file name, without its folder.
std::string buildsettings(const BookBuildOptions& o)
{
    std::ostringstream s;
    s << "tolm book work: engine " << fs::path(o.engine).filename().string() << ", mode " << o.mode;
    if (o.mode == 1)
        s << ", depth " << o.depth;
    else
        s << ", " << o.seconds << " s";
    s << ", database " << (o.database ? "on" : "off");
    return s.str();
}

bool buildbook(const BookBuildOptions& o, BookBuildSummary* summary, std::string* error)
{
    auto begin = std::chrono::steady_clock::now();
    std::error_code ec;
    // A bare file name has an empty parent path, hence absolute first.
    fs::create_directories(fs::absolute(o.out).parent_path(), ec);
    BookWork work;
    if (!work.open(o.work, buildsettings(o), error))
        return false;
    std::string folder = o.work + ".workers";
    // None is started here: a thread starts its worker at the first position the work file lacks.
    // There is at least one, even for a count of 0 or less.
    std::vector<Worker> workers(static_cast<size_t>(std::max(1, o.workers)));
    std::map<std::string, BookResult> done;

    std::set<std::string> seen;
    std::vector<Candidate> level;
    for (const Opening& r : o.roots) {
        std::string fen = formatfen(r.position, r.colour);
        if (seen.insert(fen).second)
            level.push_back({fen, 0});
    }
    // Each level is kept in FEN order, so that the order of the roots has no effect on the build.
    std::sort(level.begin(), level.end(), [](const Candidate& a, const Candidate& b) { return a.fen < b.fen; });
    long total = 0;
    for (int ply = 0; ply < o.plies && !level.empty(); ply++) {
        // Best lines first: when the size is short, the moves closest to
        // their parent's best value are kept.
        if (o.size > 0 && total + static_cast<long>(level.size()) > o.size) {
            // The level comes in FEN order and the sort is stable, so equal gaps are cut in FEN
            // order too. With size 100, total 90 and 25 candidates, 10 stay. The total never
            // passes the size, so the subtraction cannot go below 0; once they are equal, the next
            // level is cut to nothing and the loop ends.
            std::stable_sort(level.begin(), level.end(),
                             [](const Candidate& a, const Candidate& b) { return a.gap < b.gap; });
            level.resize(static_cast<size_t>(o.size - total));
            std::sort(level.begin(), level.end(), [](const Candidate& a, const Candidate& b) { return a.fen < b.fen; });
        }
        std::vector<BookResult> results(level.size());
        std::atomic<size_t> next{0};
        // Guards failure, work and progress.done. results needs no guard of its own, as each index
        // is handed out once by next, nor does workers[w], used by thread w alone.
        std::mutex mutex;
        std::string failure;
        {
            // With progress off the display is drawn to /dev/null, or to stderr after all if that
            // cannot be opened. The stream is opened once and kept for later plies.
            static FILE* nowhere = std::fopen("/dev/null", "w");
            Progress progress(o.progress || nowhere == nullptr ? stderr : nowhere, level.size());
            progress.label("ply " + std::to_string(ply));
            std::vector<std::thread> threads;
            for (size_t w = 0; w < workers.size(); w++) {
                threads.emplace_back([&, w] {
                    for (;;) {
                        size_t i = next++;
                        if (i >= level.size())
                            return;
                        {
                            std::lock_guard<std::mutex> lock(mutex);
                            // After a failure the other threads finish the search they are in and
                            // take no further position.
                            if (!failure.empty())
                                return;
                            if (const BookResult* known = work.find(level[i].fen)) {
                                results[i] = *known;
                                progress.done++;
                                continue;
                            }
                        }
                        // The search runs outside the lock; holding it here would make the workers
                        // take turns.
                        BookResult r;
                        std::string why;
                        bool ok = false;
                        // A worker that died is started again, once a position.
                        for (int attempt = 0; attempt < 2 && !ok; attempt++) {
                            // A worker that cannot be started ends the attempts at once, with the
                            // reason in why.
                            if (!workers[w].running() &&
                                !workers[w].start(o, folder + "/worker" + std::to_string(w), &why))
                                break;
                            ok = workers[w].search(o, level[i].fen, &r, &why);
                        }
                        std::lock_guard<std::mutex> lock(mutex);
                        if (!ok) {
                            failure = level[i].fen + ": " + why;
                            return;
                        }
                        results[i] = r;
                        work.add(r);
                        progress.done++;
                    }
                });
            }
            for (std::thread& t : threads)
                t.join();
            progress.finish();
            if (failure.empty())
                progress.say("ply " + std::to_string(ply) + ": " + std::to_string(level.size()) + " positions");
        }
        // The work file stays, so the next build with the same settings goes on from the results
        // already in it.
        if (!failure.empty()) {
            for (Worker& w : workers)
                w.quit();
            *error = failure;
            return false;
        }
        summary->perply.push_back(static_cast<long>(level.size()));
        total += static_cast<long>(level.size());
        std::vector<Candidate> nextlevel;
        // Results are in FEN order whichever thread finished first. A child of several parents
        // therefore takes its gap from the first of them in that order, and the same values give
        // the same next level.
        for (const BookResult& r : results) {
            done[r.fen] = r;
            // The children of the last ply would not be searched, so they are not made.
            if (ply + 1 < o.plies)
                for (const Candidate& c : children(r, o.window))
                    if (seen.insert(c.fen).second)
                        nextlevel.push_back(c);
        }
        std::sort(nextlevel.begin(), nextlevel.end(),
                  [](const Candidate& a, const Candidate& b) { return a.fen < b.fen; });
        level = nextlevel;
    }
    for (Worker& w : workers)
        w.quit();
    work.close();

    // The records: the keys from the engine's own key computation, the
    // move index in its generation order.
    std::vector<BookRecord> records;
    for (const auto& [fen, r] : done) {
        Position p;
        int colour;
        if (!parsefen(fen, &p, &colour, error))
            return false;
        Move list[MAXMOVES];
        int n = legalmoves(p, colour, list);
        if (n == 0)
            continue;
        // The record names its move by index alone, so a differing count would make the index
        // point at another move.
        if (n != static_cast<int>(r.values.size())) {
            *error = fen + ": the engine gave " + std::to_string(r.values.size()) + " values for " + std::to_string(n) +
                     " moves";
            return false;
        }
        // Of equal best values the first counts: 3, 7, 7 gives index 1.
        int best = static_cast<int>(std::max_element(r.values.begin(), r.values.end()) - r.values.begin());
        // The record below takes hashkey and hashlock as this call leaves them for p, so nothing
        // that computes other keys may come between.
        computehashkeys(p);
        int value = std::clamp(r.best, BOOKVALUEMIN, BOOKVALUEMAX);
        records.push_back(
            {hashkey, {hashlock, bookinfo(best, value, booksideof(colour), std::clamp(r.depth, 0, BOOKDEPTHMAX))}});
    }
    std::string bytes;
    if (!layoutbook(records, &bytes, &summary->slots, error))
        return false;
    std::string why;
    if (!writeatomically(o.out, bytes.data(), bytes.size(), &why)) {
        *error = cannot("write", o.out, why);
        return false;
    }
    summary->positions = total;
    summary->records = static_cast<long>(records.size());
    // Removed only now that the book is written: until then it is what a failed build would go on
    // from.
    if (!o.keepwork) {
        fs::remove(o.work, ec);
    }
    // The db links in the workers' folders are removed as links; the database they point at is not
    // touched.
    fs::remove_all(folder, ec);
    summary->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return true;
}
