#include "selfplay/selfplayrunner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "files/fileopen.h"
#include "match/slotpool.h"
#include "notation/fen.h"
#include "notation/shown.h"
#include "process/childlimits.h"
#include "progress/progress.h"
#include "selfplay/runstate.h"

namespace fs = std::filesystem;

namespace {

// Raised by a signal, and with it stop, which ends the games in play at
// their next move and the run once the finished games are written.
std::atomic<bool> interrupted{false};
std::atomic<bool> stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler stores to these");

extern "C" void onsignal(int)
{
    interrupted = true;
    stop = true;
}

// The engine empties its table by itself at every 100000th analysis; a
// process is started afresh before it gets there, so that no game's
// searches depend on the games before it.
constexpr int ANALYSESPERPROCESS = 100000;

// FNV-1a over the openings' positions: the deck's identity whatever file
// or folder it came from.
std::string deckdigest(const std::vector<Opening>& openings)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const Opening& o : openings)
        for (char c : formatfen(o.position, o.colour) + "\n") {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ull;
        }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

class Slot {
public:
    Slot(const SelfplayOptions& o, int index) : o_(o), index_(index) {}

    bool start(std::string* error)
    {
        if (player_.running())
            return true;
        PlayerPlace place{o_.command, o_.workfolder + "/slot" + std::to_string(index_), {}};
        searches_ = 0;
        return player_.start(o_.engine, place, o_.rules.limit, error);
    }
    const std::string& name() const { return player_.name(); }

    // Plays game number; an engine that fails gets one more try on a fresh
    // process. False with the reason, or with it empty when stopped.
    bool play(long number, const std::atomic<bool>& stopped, GameOutcome* outcome, std::string* error)
    {
        GameSetup setup = gamesetup(o_.openings, o_.seed, number, o_.randomplies, o_.variation);
        const Opening& opening = o_.openings[static_cast<size_t>(setup.opening)];
        std::string first;
        for (int attempt = 0; attempt < 2; attempt++) {
            if (player_.running() && searches_ + o_.rules.maxplies + 1 >= ANALYSESPERPROCESS)
                player_.quit();
            if (!start(error))
                return false;
            bool ok = playselfplaygame(player_, opening, setup, number, o_.rules, stopped, outcome, error);
            searches_ += outcome->searches;
            if (ok || error->empty())
                return ok;
            first = *error;
            player_.kill();
        }
        *error = "game " + std::to_string(number) + ": " + first + "; and again on a fresh process: " + *error;
        return false;
    }
    void quit() { player_.quit(); }

private:
    const SelfplayOptions& o_;
    int index_;
    Player player_;
    long searches_ = 0;
};

// Opens the output for appending after the games it already holds, or
// makes it; false with the reason when it is not this run's or another
// run is writing it. The file stays locked while it is open.
std::FILE* openoutput(const SelfplayOptions& o, const std::string& settings, RunState* state, std::string* error)
{
    std::string statepath = o.out + ".state";
    std::error_code ec;
    bool existed = fs::exists(o.out, ec);
    // Not waiting on a FIFO, and nothing but a file.
    std::string notfile;
    if (existed && !isregularfile(o.out, &notfile)) {
        *error = cannot("write", o.out, notfile);
        return nullptr;
    }
    int fd = open(o.out.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        *error = cannot("write", o.out, std::strerror(errno));
        return nullptr;
    }
    auto refuse = [&](const std::string& why) -> std::FILE* {
        close(fd);
        if (!existed)
            fs::remove(o.out, ec);
        *error = why;
        return nullptr;
    };
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse("another run is writing " + o.out);
    if (existed) {
        if (!fs::exists(statepath))
            return refuse(o.out + " exists and has no " + statepath +
                          ": it is not a run to go on with; remove it or choose another --out");
        if (!readrunstate(statepath, state, error))
            return refuse(*error);
        if (state->first != o.first)
            return refuse(o.out + " holds games from " + std::to_string(state->first) + " on, not from " +
                          std::to_string(o.first) + "; remove it and " + statepath + " or choose another --out");
        if (state->settings != settings)
            return refuse(o.out + " was made with other settings (" + state->settings + "); remove it and " +
                          statepath + " or choose another --out");
        long size = lseek(fd, 0, SEEK_END);
        if (size < state->bytes)
            return refuse(o.out + " is shorter than " + statepath + " says (" + std::to_string(size) + " bytes, not " +
                          std::to_string(state->bytes) + ")");
        // The state is not taken on trust: cutting the output where it
        // says would lose games if it said wrong.
        if (!checkrunoutput(fd, o.out, *state, error))
            return refuse(*error);
        // Records past the last finished game, from a run stopped while it
        // wrote, go.
        if (ftruncate(fd, state->bytes) != 0 || lseek(fd, state->bytes, SEEK_SET) != state->bytes)
            return refuse(cannot("write", o.out, std::strerror(errno)));
    } else {
        auto header = positionheader();
        if (write(fd, header.data(), header.size()) != static_cast<ssize_t>(header.size()))
            return refuse(cannot("write", o.out, std::strerror(errno)));
        *state = RunState{settings, 0, 0, static_cast<long>(POSITIONHEADERSIZE), o.first};
        if (!writerunstate(statepath, *state, error))
            return refuse(*error);
    }
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "r+b");
    if (f == nullptr)
        return refuse(cannot("write", o.out, std::strerror(errno)));
    if (std::fseek(f, state->bytes, SEEK_SET) != 0) {
        *error = cannot("write", o.out, std::strerror(errno));
        std::fclose(f);
        return nullptr;
    }
    return f;
}

bool reached(const SelfplayOptions& o, const RunState& s)
{
    return o.games > 0 ? s.first + s.games > o.games : s.positions >= o.positions;
}

// The number of the game that follows the file's last.
long nextgame(const RunState& s)
{
    return s.first + s.games;
}

std::string progressline(const SelfplayOptions& o, const RunState& s, long newpositions, long newgames, double elapsed)
{
    double rate = elapsed > 0 ? newpositions / elapsed : 0;
    std::ostringstream line;
    line << "games " << s.games;
    if (o.games > 0)
        line << "/" << o.games - o.first + 1;
    line << "  positions " << s.positions;
    if (o.games == 0)
        line << "/" << o.positions;
    char figures[64];
    std::snprintf(figures, sizeof figures, "  %.0f positions/s", rate);
    line << figures;
    double left = -1;
    if (o.games > 0 && newgames > 0)
        left = (o.games - nextgame(s) + 1) * elapsed / newgames;
    else if (o.games == 0 && rate > 0)
        left = (o.positions - s.positions) / rate;
    if (left >= 0)
        line << "  " << formatduration(left) << " left";
    return line.str();
}

}  // namespace

std::string selfplaysettings(const SelfplayOptions& o, const std::string& engine)
{
    std::ostringstream s;
    s << "engine " << engine << " " << o.identity << ", depth " << o.rules.depth << ", random plies " << o.randomplies
      << ", seed " << o.seed << ", max plies " << o.rules.maxplies << ", adjudicate "
      << (o.rules.adjudicate ? "on" : "off") << ", db " << (o.engine.database ? "on" : "off") << ", openings "
      << o.openings.size() << " " << deckdigest(o.openings);
    // Said only when in use, so that the runs made before it go on.
    if (o.variation.plies > 0)
        s << ", varied plies " << o.variation.plies << " within " << o.variation.within << " margin "
          << o.variation.margin;
    s << ", options";
    for (const auto& [name, value] : o.engine.options)
        s << " " << name << "=" << value;
    return s.str();
}

bool runselfplay(const SelfplayOptions& o, SelfplaySummary* summary, std::string* error)
{
    auto begin = std::chrono::steady_clock::now();
    *summary = SelfplaySummary{};
    interrupted = false;
    stop = false;
    if (o.openings.empty()) {
        *error = "no openings to play from";
        return false;
    }
    std::error_code ec;
    fs::create_directories(o.workfolder, ec);
    int slots = std::max(1, o.concurrency);
    if (o.games > 0)
        slots = static_cast<int>(std::min<long>(slots, o.games - o.first + 1));
    if (!roomforchildren(slots, error))
        return false;
    std::vector<std::unique_ptr<Slot>> slotlist;
    for (int s = 0; s < slots; s++)
        slotlist.push_back(std::make_unique<Slot>(o, s));
    // One engine first: a bad engine or a refused setting fails before
    // anything is written, and its greeting names it in the settings.
    if (!slotlist[0]->start(error))
        return false;
    summary->engine = slotlist[0]->name();
    summary->slots = slots;
    std::string settings = selfplaysettings(o, summary->engine);
    RunState state;
    std::FILE* out = openoutput(o, settings, &state, error);
    if (out == nullptr) {
        slotlist[0]->quit();
        return false;
    }
    if (reached(o, state)) {
        slotlist[0]->quit();
        std::fclose(out);
        summary->games = state.games;
        summary->positions = state.positions;
        summary->complete = true;
        return true;
    }

    struct sigaction action {
    }, oldint{}, oldterm{}, oldhup{};
    action.sa_handler = onsignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldint);
    sigaction(SIGTERM, &action, &oldterm);
    sigaction(SIGHUP, &action, &oldhup);

    std::map<long, GameOutcome> finished;  // played, not yet written
    std::string failure;
    SlotPool pool(stop);
    pool.start(
        slots, nextgame(state), o.games > 0 ? o.games + 1 : LONG_MAX,
        [&](int s, long number) {
            GameOutcome outcome;
            std::string why;
            bool ok = slotlist[static_cast<size_t>(s)]->play(number, stop, &outcome, &why);
            std::lock_guard<std::mutex> lock(pool.mutex());
            if (!ok) {
                if (!why.empty() && failure.empty())
                    failure = why;
                if (!why.empty())
                    stop = true;
                return false;
            }
            finished[number] = std::move(outcome);
            return true;
        },
        [&](int s) { slotlist[static_cast<size_t>(s)]->quit(); });

    bool tty = isatty(STDERR_FILENO);
    auto lastline = begin;
    bool writefault = false;
    std::string writewhy;  // what failed, with the system's reason
    {
        std::unique_lock<std::mutex> lock(pool.mutex());
        for (;;) {
            bool done = pool.wait(lock, std::chrono::milliseconds(500));
            // The games that follow the file's last, in order.
            bool wrote = false;
            while (!writefault && !reached(o, state) && !finished.empty() &&
                   finished.begin()->first == nextgame(state)) {
                GameOutcome& g = finished.begin()->second;
                for (const PositionRecord& r : g.records) {
                    RecordBytes b = encoderecord(r);
                    if (!writefault && std::fwrite(b.data(), 1, b.size(), out) != b.size()) {
                        writefault = true;
                        writewhy = cannot("write", o.out, std::strerror(errno));
                    }
                }
                state.games++;
                state.positions += static_cast<long>(g.records.size());
                state.bytes += static_cast<long>(g.records.size() * POSITIONRECORDSIZE);
                summary->newgames++;
                summary->newpositions += static_cast<long>(g.records.size());
                finished.erase(finished.begin());
                wrote = true;
            }
            if (wrote && !writefault) {
                // The records reach the disk before the state that counts them.
                writefault = std::fflush(out) != 0 || fsync(fileno(out)) != 0;
                if (writefault)
                    writewhy = cannot("write", o.out, std::strerror(errno));
                else if (!writerunstate(o.out + ".state", state, &writewhy))
                    writefault = true;
            }
            if (writefault || reached(o, state))
                stop = true;
            auto now = std::chrono::steady_clock::now();
            double elapsed = std::chrono::duration<double>(now - begin).count();
            if (o.progress && (tty || done || now - lastline >= std::chrono::seconds(10))) {
                showstatus(stderr, tty, progressline(o, state, summary->newpositions, summary->newgames, elapsed));
                lastline = now;
            }
            if (done)
                break;
        }
    }
    pool.join();
    if (o.progress && tty)
        std::fprintf(stderr, "\n");
    sigaction(SIGINT, &oldint, nullptr);
    sigaction(SIGTERM, &oldterm, nullptr);
    sigaction(SIGHUP, &oldhup, nullptr);
    std::fclose(out);
    summary->games = state.games;
    summary->positions = state.positions;
    summary->complete = reached(o, state);
    summary->interrupted = interrupted && !summary->complete;
    summary->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (writefault) {
        *error = writewhy;
        return false;
    }
    if (!failure.empty() && !summary->complete) {
        *error = failure;
        return false;
    }
    return true;
}
