#include "match/matchrunner.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "files/fileopen.h"
#include "match/gamepdn.h"
#include "match/slotpool.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "notation/pdn.h"
#include "notation/shown.h"
#include "progress/progress.h"

namespace {

std::atomic<bool> interrupted{false};

extern "C" void oninterrupt(int)
{
    interrupted = true;
    // A second Ctrl-C ends the runner at once.
    std::signal(SIGINT, SIG_DFL);
}

// The threads an engine is asked to search with, 1 unless an option says.
size_t searchthreads(const EngineSpec& spec)
{
    size_t threads = 1;
    for (const auto& [option, value] : spec.options)
        if (option == "threads")
            threads = static_cast<size_t>(std::max(1, std::atoi(value.c_str())));
    return threads;
}

// The processors this process may use, in order.
std::vector<int> allowedcpus()
{
    cpu_set_t set;
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; c++)
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
    return cpus;
}

// "cannot write FILE: the reason", from errno just after the failed write.
std::string writefailure(const std::string& path)
{
    int code = errno;
    return "cannot write " + shown(path, 200) + (code ? std::string(": ") + std::strerror(code) : std::string());
}

// Writes text to a new file in the first folder that takes it (first, the
// folder the match was started from, then the temporary folder); the file's
// path, or empty when none would.
std::string keepelsewhere(const std::string& text, const std::string& suffix, const std::string& first)
{
    const char* tmp = std::getenv("TMPDIR");
    for (std::string folder : {first, std::string(tmp && *tmp ? tmp : "/tmp")}) {
        std::string name = folder + "/tolm-match-XXXXXX" + suffix;
        int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
        if (fd < 0)
            continue;
        close(fd);
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (out) {
            std::error_code ec;
            std::string full = std::filesystem::absolute(name, ec).lexically_normal().string();
            return ec ? name : full;
        }
        unlink(name.c_str());
    }
    return "";
}

// What every slot shares: the options, the log, the adjudicator.
struct Shared {
    const MatchOptions& options;
    std::mutex logmutex;
    std::ofstream log;
    std::string logpath;
    std::vector<std::string> loglines;  // every line, to keep elsewhere when the log fails
    std::string logfailure;             // why the log could not be written; empty while it can
    std::mutex adjudicatormutex;
    Player adjudicator;
    bool adjudicating = false;

    explicit Shared(const MatchOptions& o) : options(o) {}

    void note(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(logmutex);
        loglines.push_back(line);
        if (!logfailure.empty())
            return;
        log << line << '\n';
        log.flush();
        if (!log)
            logfailure = writefailure(logpath);
    }
    std::string failure()
    {
        std::lock_guard<std::mutex> lock(logmutex);
        return logfailure;
    }

    // The database's verdict on the position, Ending::None when it has none.
    Verdict lookup(const GameState& g)
    {
        if (!adjudicating)
            return {};
        std::string value;
        std::lock_guard<std::mutex> lock(adjudicatormutex);
        if (!adjudicator.lookup(formatfen(g.position(), g.tomove()), 10.0, &value))
            return {};
        if (value == "win")
            return {Ending::Database, g.tomove()};
        if (value == "loss")
            return {Ending::Database, g.tomove() ^ 3};
        if (value == "draw")
            return {Ending::Database, 0};
        return {};
    }
};

class Slot {
public:
    Slot(Shared& shared, int index, std::vector<int> cpus) : shared_(shared), index_(index), cpus_(std::move(cpus)) {}

    // Plays one game into record; false when an engine cannot be started
    // at all, which ends the match.
    bool play(MatchGame* record, std::string* error);
    std::string name(int engine) const { return players_[engine].name(); }
    bool startboth(std::string* error);
    void quit()
    {
        for (Player& p : players_)
            p.quit();
    }

private:
    Shared& shared_;
    int index_;
    std::vector<int> cpus_;
    std::array<Player, 2> players_;

    double limitfor(double budget) const
    {
        const MatchOptions& o = shared_.options;
        return o.stall > 0 ? o.stall : 10 * budget + 5;
    }
    void fault(MatchGame* r, const GameState& g, int engine, Ending e, const std::string& detail);
    // The fault a reply that is not a move shows.
    void fault(MatchGame* r, const GameState& g, int engine, const Reply& reply, const std::string& what = "");
    // The game as the watcher sees it, when there is one.
    void show(const MatchGame& r, const GameState& g, const std::vector<std::string>& moves, const std::string& ending);
};

void Slot::show(const MatchGame& r, const GameState& g, const std::vector<std::string>& moves,
                const std::string& ending)
{
    MatchWatch* w = shared_.options.watch;
    if (w == nullptr)
        return;
    LiveGame live;
    live.round = r.round;
    live.black = players_[r.ablack ? 0 : 1].name();
    live.white = players_[r.ablack ? 1 : 0].name();
    live.start = formatfen(g.start(), g.startcolour());
    live.fen = formatfen(g.position(), g.tomove());
    live.moves = moves;
    live.ending = ending;
    w->game(index_, live);
}

bool Slot::startboth(std::string* error)
{
    const MatchOptions& o = shared_.options;
    for (int e = 0; e < 2; e++) {
        if (players_[e].running())
            continue;
        PlayerPlace place{o.command, o.workfolder + "/slot" + std::to_string(index_) + (e == 0 ? "-a" : "-b"), cpus_};
        std::string why;
        if (!players_[e].start(o.engines[e], place, o.stall > 0 ? o.stall : 30.0, &why)) {
            *error = "engine " + std::string(e == 0 ? "A" : "B") + " (" + o.engines[e].path + "): " + why;
            return false;
        }
    }
    return true;
}

void Slot::fault(MatchGame* r, const GameState& g, int engine, Ending e, const std::string& detail)
{
    int side = g.tomove();
    r->verdict = {e, side ^ 3};
    r->faulty = engine;
    r->detail = detail;
    shared_.note("round " + std::to_string(r->round) + ": " + endingname(e) + " by " + players_[engine].name() +
                 " at " + formatfen(g.position(), side) + ": " + detail);
    // Whatever state a faulty engine is in (a reply half read, a search
    // still running), the next game gets a fresh process.
    players_[engine].kill();
}

void Slot::fault(MatchGame* r, const GameState& g, int engine, const Reply& reply, const std::string& what)
{
    switch (reply.kind) {
    case ReplyKind::Crash:
        fault(r, g, engine, Ending::Crash, what + "the process ended (" + shown(reply.text) + ")");
        break;
    case ReplyKind::Stall:
        fault(r, g, engine, Ending::Stall, what + reply.text);
        break;
    case ReplyKind::Stray:
        fault(r, g, engine, Ending::BadReply, what + "wrote '" + shown(reply.text) + "' before it was asked");
        break;
    default:
        fault(r, g, engine, Ending::Illegal, what + "replied '" + shown(reply.text) + "'");
        break;
    }
}

bool Slot::play(MatchGame* r, std::string* error)
{
    const MatchOptions& o = shared_.options;
    if (!startboth(error))
        return false;
    const Opening& opening = o.openings[static_cast<size_t>(r->opening)];
    GameState g(opening.position, opening.colour, o.maxplies);
    r->start = opening.position;
    r->colour = opening.colour;
    // engine of each colour: index by colour (WHITE 1, BLACK 2)
    int engineof[3] = {0, r->ablack ? 1 : 0, r->ablack ? 0 : 1};
    bool clocked = o.clockbase > 0;
    double clock[3] = {0, o.clockbase, o.clockbase};
    for (int e = 0; e < 2; e++) {
        Reply reply = players_[e].newgame(limitfor(o.movetime));
        if (reply.kind == ReplyKind::Move)
            continue;
        // Blame goes to the side that failed, as if on its move, and the
        // fault is the one it made.
        int colour = (e == engineof[BLACK]) ? BLACK : WHITE;
        GameState asif(g.position(), colour, 0);
        if (reply.kind == ReplyKind::Protocol)
            fault(r, asif, e, Ending::BadReply, "answered newgame with '" + shown(reply.text) + "'");
        else
            fault(r, asif, e, reply, "did not start a new game: ");
        r->played = true;
        return true;
    }
    std::vector<std::string> notation;
    show(*r, g, notation, "");
    double used[2] = {0, 0};
    for (;;) {
        Verdict v = g.verdict();
        if (v.ending == Ending::None)
            v = shared_.lookup(g);
        if (v.ending != Ending::None) {
            r->verdict = v;
            break;
        }
        if (interrupted) {
            r->played = false;
            return true;
        }
        int side = g.tomove();
        int e = engineof[side];
        double budget = o.movetime;
        if (clocked)
            budget = std::max(0.01, std::min(clock[side] / 30 + o.clockincrement, clock[side] / 2));
        std::string fen = formatfen(g.position(), side);
        Reply reply = players_[e].go(fen, budget, limitfor(budget));
        if (reply.kind != ReplyKind::Move) {
            fault(r, g, e, reply);
            break;
        }
        std::vector<Move> legal = g.legal();
        std::string why;
        int i = readenginemove(g.position(), side, legal, reply.text, &why);
        if (i < 0) {
            fault(r, g, e, Ending::Illegal, "played " + shown(reply.text) + ": " + why);
            break;
        }
        if (clocked) {
            clock[side] -= reply.seconds;
            if (o.timemargin >= 0 && clock[side] < -o.timemargin) {
                fault(r, g, e, Ending::Time, "the clock fell to " + std::to_string(clock[side]) + " s");
                break;
            }
            clock[side] += o.clockincrement;
        } else if (o.timemargin >= 0 && reply.seconds > budget + o.timemargin) {
            fault(r, g, e, Ending::Time,
                  "took " + std::to_string(reply.seconds) + " s of " + std::to_string(budget) + " s");
            break;
        }
        notation.push_back(movenotation(g.position(), side, legal[static_cast<size_t>(i)]));
        g.play(legal[static_cast<size_t>(i)]);
        used[e] += reply.seconds;
        r->time[static_cast<size_t>(e)].moves++;
        show(*r, g, notation, "");
    }
    for (size_t e = 0; e < 2; e++)
        r->time[e].centiseconds = std::lround(used[e] * 100);
    r->moves = g.moves();
    r->played = true;
    // A line left unread after the game's last reply would be taken for the
    // answer to the next request: such an engine is started afresh.
    for (int e = 0; e < 2; e++) {
        std::string extra = players_[e].stray();
        if (!extra.empty()) {
            shared_.note("round " + std::to_string(r->round) + ": " + players_[e].name() + " wrote '" + shown(extra) +
                         "' after its last reply; it is started afresh");
            players_[e].kill();
        }
    }
    show(*r, g, notation, endingname(r->verdict.ending));
    return true;
}

// Writes the games in schedule order as far as every earlier one is done,
// so the file grows as the match goes and reads the same whatever the order
// in which games finished.
class PdnWriter {
public:
    bool open(const std::string& path, std::string* error)
    {
        // Only a file, a terminal or a pipe someone reads: never a FIFO
        // that waits for ever or a device.
        path_ = path;
        std::string why;
        int fd = openforwriting(path, O_TRUNC, true, &why);
        if (fd < 0) {
            *error = cannot("write", path, why);
            return false;
        }
        // Opened again by name while fd holds it, so that a FIFO's reader
        // never sees its writer go.
        out_.open(path, std::ios::binary | std::ios::app);
        close(fd);
        if (!out_) {
            *error = writefailure(path);
            return false;
        }
        return true;
    }
    // At the end (all), a match stopped early leaves gaps: the games after
    // one that was not played are written too. Once a write has failed,
    // nothing more is written there.
    void flush(const std::vector<MatchGame>& games, const std::array<std::string, 2>& names,
               const MatchOptions& options, bool all = false)
    {
        if (!failure_.empty())
            return;
        for (; next_ < games.size() && (games[next_].played || all); next_++)
            if (games[next_].played)
                out_ << formatpdn(gamepdn(games[next_], names, options));
        out_.flush();
        if (!out_)
            failure_ = writefailure(path_);
    }
    const std::string& failure() const { return failure_; }

private:
    std::ofstream out_;
    std::string path_;
    std::string failure_;
    size_t next_ = 0;
};

// Every game played, in schedule order, as one PDN text.
std::string allgames(const MatchResult& r, const MatchOptions& o)
{
    std::string text;
    for (const MatchGame& g : r.games)
        if (g.played)
            text += formatpdn(gamepdn(g, r.names, o));
    return text;
}

// The match's set-up: the log, the games file, the adjudicator, the
// schedule and the slots, the first of them started so that a bad engine
// fails before anything is scheduled and the names are known.
bool setupmatch(const MatchOptions& o, Shared& shared, PdnWriter& pdn, std::vector<std::unique_ptr<Slot>>* slotlist,
                MatchResult* result, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(o.workfolder, ec);
    shared.logpath = o.logpath;
    std::string why;
    int logfd = openforwriting(o.logpath, O_APPEND, true, &why);
    if (logfd < 0) {
        *error = cannot("write", o.logpath, why);
        return false;
    }
    shared.log.open(o.logpath, std::ios::app);
    close(logfd);
    if (!shared.log) {
        *error = writefailure(o.logpath);
        return false;
    }
    if (!pdn.open(o.pdnpath, error))
        return false;
    if (o.adjudicate) {
        EngineSpec own;
        own.path =
            o.library.empty() ? std::filesystem::path(o.command).parent_path().string() + "/libtolm.so" : o.library;
        own.library = true;
        own.datafolder = o.adjudicatordata;
        PlayerPlace place{o.command, o.workfolder + "/adjudicator", {}};
        if (!shared.adjudicator.start(own, place, 30, error)) {
            result->enginefailed = true;
            return false;
        }
        shared.adjudicating = true;
    }

    size_t total = o.openings.size() * 2;
    result->games.assign(total, MatchGame{});
    for (size_t i = 0; i < total; i++) {
        result->games[i].round = o.firstround + static_cast<int>(i);
        result->games[i].opening = static_cast<int>(i / 2);
        result->games[i].ablack = i % 2 == 0;
    }
    std::vector<int> cpus = allowedcpus();
    int slots = std::max(1, std::min<int>(o.concurrency, static_cast<int>(total)));
    // A slot's engines take turns, so it needs as many processors as the
    // one searching with the most threads.
    size_t width = std::max(searchthreads(o.engines[0]), searchthreads(o.engines[1]));
    if (o.watch)
        o.watch->slots(slots);
    for (int s = 0; s < slots; s++) {
        std::vector<int> own;
        for (size_t k = 0; o.pin && !cpus.empty() && k < std::min(width, cpus.size()); k++)
            own.push_back(cpus[(static_cast<size_t>(s) * width + k) % cpus.size()]);
        slotlist->push_back(std::make_unique<Slot>(shared, s, own));
    }
    // The names come from the engines' greetings.
    if (!(*slotlist)[0]->startboth(error)) {
        result->enginefailed = true;
        return false;
    }
    result->names = {(*slotlist)[0]->name(0), (*slotlist)[0]->name(1)};
    if (result->names[0] == result->names[1]) {
        result->names[0] += " A";
        result->names[1] += " B";
    }
    return true;
}

// Plays the schedule on the slots, the status line, the watcher and the
// games file brought up to date as games end, until every game is played
// or the match is stopped (an engine that will not start, the SPRT, a file
// that fails, Ctrl-C). The reason an engine stopped it, or empty.
std::string playgames(const MatchOptions& o, Shared& shared, PdnWriter& pdn,
                      std::vector<std::unique_ptr<Slot>>& slotlist, MatchResult* result,
                      std::chrono::steady_clock::time_point begin)
{
    size_t total = result->games.size();
    auto previous = std::signal(SIGINT, oninterrupt);
    std::atomic<bool> stop{false};
    std::string failure;
    auto sprtdone = [&] {
        if (!o.sprt)
            return false;
        MatchResult copy;
        copy.games = result->games;
        tally(&copy);
        double llr = sprtllr(copy.pairs, o.elo0, o.elo1);
        return sprtstate(llr, sprtbounds(o.alpha, o.beta)) != SprtState::Continue;
    };
    SlotPool pool(stop);
    pool.start(
        static_cast<int>(slotlist.size()), 0, static_cast<long>(total),
        [&](int s, long number) {
            if (interrupted)
                return false;
            size_t i = static_cast<size_t>(number);
            MatchGame record;
            {
                std::lock_guard<std::mutex> lock(pool.mutex());
                record = result->games[i];
            }
            std::string why;
            bool ok = slotlist[static_cast<size_t>(s)]->play(&record, &why);
            std::lock_guard<std::mutex> lock(pool.mutex());
            if (!ok) {
                failure = why;
                result->enginefailed = true;
                stop = true;
                return false;
            }
            result->games[i] = record;
            if (sprtdone()) {
                result->sprtstopped = true;
                stop = true;
            }
            return true;
        },
        [&](int s) { slotlist[static_cast<size_t>(s)]->quit(); });
    bool tty = isatty(STDERR_FILENO);
    long shown = -1;
    {
        std::unique_lock<std::mutex> lock(pool.mutex());
        for (;;) {
            pool.wait(lock, std::chrono::milliseconds(tty ? 500 : 2000));
            bool finished = true;
            for (size_t i = 0; i < total && finished; i++)
                finished = result->games[i].played;
            if (!finished && (stop || interrupted)) {
                // The games in play end first.
                lock.unlock();
                pool.join();
                lock.lock();
                finished = true;
            }
            pdn.flush(result->games, result->names, o);
            // A file that cannot take the games or the faults ends the
            // match: the games in play finish, and what there is goes
            // elsewhere afterwards.
            if (!pdn.failure().empty() || !shared.failure().empty())
                stop = true;
            tally(result);
            long done = result->counts.wins + result->counts.draws + result->counts.losses;
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            if (o.watch)
                o.watch->status(statusline(*result, o, static_cast<int>(total), elapsed), finished);
            if (o.status && (tty || done != shown)) {
                showstatus(stderr, tty, statusline(*result, o, static_cast<int>(total), elapsed));
                shown = done;
            }
            if (finished)
                break;
        }
    }
    pool.join();
    if (o.status && tty)
        std::fprintf(stderr, "\n");
    std::signal(SIGINT, previous);
    return failure;
}

// What a file that failed would have held goes to a file elsewhere: the
// reasons, each saying where.
std::vector<std::string> salvage(const MatchOptions& o, Shared& shared, const PdnWriter& pdn, const MatchResult& result)
{
    std::vector<std::string> reasons;
    if (!pdn.failure().empty()) {
        std::string kept = keepelsewhere(allgames(result, o), ".pdn", o.keepfolder);
        reasons.push_back(pdn.failure() + (kept.empty() ? "; the games could not be kept anywhere"
                                                        : "; the games played are kept in " + kept));
    }
    if (!shared.failure().empty()) {
        std::string lines;
        for (const std::string& line : shared.loglines)
            lines += line + "\n";
        std::string kept = keepelsewhere(lines, ".log", o.keepfolder);
        reasons.push_back(shared.failure() +
                          (kept.empty() ? "; the log could not be kept anywhere" : "; the log is kept in " + kept));
    }
    return reasons;
}

}  // namespace

bool runmatch(const MatchOptions& o, MatchResult* result, std::string* error)
{
    auto begin = std::chrono::steady_clock::now();
    interrupted = false;
    Shared shared(o);
    PdnWriter pdn;
    std::vector<std::unique_ptr<Slot>> slotlist;
    if (!setupmatch(o, shared, pdn, &slotlist, result, error))
        return false;
    std::string failure = playgames(o, shared, pdn, slotlist, result, begin);
    if (shared.adjudicating)
        shared.adjudicator.quit();
    tally(result);
    pdn.flush(result->games, result->names, o, true);
    result->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::vector<std::string> reasons = salvage(o, shared, pdn, *result);
    if (!failure.empty())
        reasons.insert(reasons.begin(), failure);
    for (size_t i = 0; i < reasons.size(); i++)
        *error += (i ? "; " : "") + reasons[i];
    return reasons.empty();
}
