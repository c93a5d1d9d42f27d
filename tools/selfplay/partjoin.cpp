#include "selfplay/partjoin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "notation/shown.h"
#include "selfplay/positionfile.h"
#include "selfplay/runstate.h"

namespace fs = std::filesystem;

namespace {

// A path as a message shows it.
std::string named(const std::string& path)
{
    return shown(path, 200);
}

struct Part {
    std::string path;
    RunState state;
    int fd = -1;
};

// Closes the parts' files (and with them their locks) however the join ends.
struct OpenParts {
    std::vector<Part> parts;
    ~OpenParts()
    {
        for (Part& p : parts)
            if (p.fd >= 0)
                close(p.fd);
    }
};

std::string range(long first, long last)
{
    return first == last ? "game " + std::to_string(first)
                         : "games " + std::to_string(first) + " to " + std::to_string(last);
}

// Opens a part under a shared lock, with its state, and checks that the
// file holds what its state says.
bool openpart(const std::string& path, Part* p, std::string* error)
{
    p->path = path;
    if (!readrunstate(path + ".state", &p->state, error)) {
        *error += ": " + named(path) + " is not a part of a self-play run";
        return false;
    }
    p->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (p->fd < 0) {
        *error = cannot("read", path, std::strerror(errno));
        return false;
    }
    // The runner holds its output under an exclusive lock while it plays.
    if (flock(p->fd, LOCK_SH | LOCK_NB) != 0) {
        *error = "a run is still writing " + named(path);
        return false;
    }
    auto expected = positionheader();
    unsigned char header[POSITIONHEADERSIZE];
    if (read(p->fd, header, sizeof header) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, expected.data(), expected.size()) != 0) {
        *error = named(path) + " is not a self-play position file of this version";
        return false;
    }
    const RunState& s = p->state;
    long size = lseek(p->fd, 0, SEEK_END);
    if (s.bytes != static_cast<long>(POSITIONHEADERSIZE + POSITIONRECORDSIZE * s.positions) || size < s.bytes) {
        *error = named(path) + " does not hold what its state file says (" + std::to_string(size) + " bytes, " +
                 std::to_string(s.positions) + " positions)";
        return false;
    }
    return lseek(p->fd, static_cast<long>(POSITIONHEADERSIZE), SEEK_SET) == static_cast<long>(POSITIONHEADERSIZE);
}

// The parts in the order of their games, each taking up where the one
// before it ends; false with the first game no part holds, or one that two
// parts hold. last is the number of the last game they hold.
bool inorder(std::vector<Part>& parts, long* last, std::string* error)
{
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Part& a, const Part& b) { return a.state.first < b.state.first; });
    long next = 1;
    const Part* before = nullptr;
    for (const Part& p : parts) {
        if (p.state.settings != parts[0].state.settings) {
            *error = named(p.path) + " is a part of another run than " + named(parts[0].path) + " (" +
                     p.state.settings + ")";
            return false;
        }
        if (p.state.first > next) {
            *error = "no part holds " + range(next, p.state.first - 1) +
                     (before ? " (" + named(before->path) + " stops after game " + std::to_string(next - 1) + ")" : "");
            return false;
        }
        if (p.state.first < next) {
            *error = named(before->path) + " and " + named(p.path) + " both hold game " + std::to_string(p.state.first);
            return false;
        }
        next = p.state.first + p.state.games;
        before = &p;
    }
    *last = next - 1;
    return true;
}

// Copies the parts' records into out until the target is met. A record
// names its game by the number's low 16 bits: a new game begins where they
// change, and its number is the first one after the last game's with those
// bits.
class Copier {
public:
    Copier(std::FILE* out, const JoinTarget& target) : out_(out), target_(target) {}

    // False with the reason on a damaged part or a failed write.
    bool copy(const Part& p, std::string* error)
    {
        long game = p.state.first - 1, lastgame = p.state.first + p.state.games - 1;
        bool started = false;
        RecordBytes b;
        for (long i = 0; i < p.state.positions && !done_; i++) {
            PositionRecord r;
            if (read(p.fd, b.data(), b.size()) != static_cast<ssize_t>(b.size()) || !decoderecord(b.data(), &r)) {
                *error =
                    named(p.path) + ": record " + std::to_string(i + 1) + " cannot be read or is not a valid record";
                return false;
            }
            if (!started || (game & 0xFFFF) != r.game) {
                long from = game + 1;
                game = from + ((r.game - from) % 0x10000 + 0x10000) % 0x10000;
                if (game > lastgame) {
                    *error = named(p.path) + ": record " + std::to_string(i + 1) + " is of game " +
                             std::to_string(game) + ", past the part's last game " + std::to_string(lastgame);
                    return false;
                }
                if (endsbefore(game))
                    break;
                started = true;
            }
            if (std::fwrite(b.data(), 1, b.size(), out_) != b.size()) {
                *error = std::string("cannot write the joined file: ") + std::strerror(errno);
                return false;
            }
            positions_++;
            last_ = game;
        }
        if (!done_ && target_.positions == 0)
            last_ = lastgame;
        return true;
    }
    // The joined file ends before this game: the target was met by the games
    // before it.
    bool endsbefore(long game)
    {
        done_ = done_ || (target_.games > 0 && game > target_.games) ||
                (target_.positions > 0 && positions_ >= target_.positions);
        return done_;
    }
    bool done() const { return done_; }
    long positions() const { return positions_; }
    long lastgame() const { return last_; }

private:
    std::FILE* out_;
    JoinTarget target_;
    long positions_ = 0, last_ = 0;
    bool done_ = false;
};

// An earlier file at out may be replaced only by a join of its own run, and
// not while a run goes on with it; *games is the number of games it holds.
bool mayreplace(const std::string& out, const std::string& settings, long* games, std::string* error)
{
    std::error_code ec;
    *games = 0;
    if (!fs::exists(out, ec))
        return true;
    RunState old;
    if (!fs::is_regular_file(out, ec) || !readrunstate(out + ".state", &old, error) || old.settings != settings) {
        *error = named(out) + " is there and is not a file of this run; remove it or choose another --out";
        return false;
    }
    int fd = open(out.c_str(), O_RDONLY | O_CLOEXEC);
    bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        close(fd);
    if (!free)
        *error = "a run is writing " + named(out);
    *games = old.games;
    return free;
}

// A new file under a temporary name beside path, with the permissions a file
// made by open would have; null with the reason.
std::FILE* maketemporary(const std::string& path, std::string* temporary, std::string* error)
{
    *temporary = path + ".join-XXXXXX";
    int fd = mkstemp(temporary->data());
    if (fd < 0) {
        *error = cannot("write", path, std::strerror(errno));
        return nullptr;
    }
    mode_t mask = umask(0);
    umask(mask);
    std::FILE* file = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        *error = cannot("write", path, std::strerror(errno));
        close(fd);
        unlink(temporary->c_str());
    }
    return file;
}

}  // namespace

bool joinparts(const std::vector<std::string>& paths, const JoinTarget& target, const std::string& out,
               JoinSummary* summary, std::string* error)
{
    *summary = JoinSummary{};
    if (paths.empty()) {
        *error = "no parts to join";
        return false;
    }
    OpenParts open;
    open.parts.resize(paths.size());
    for (size_t i = 0; i < paths.size(); i++)
        if (!openpart(paths[i], &open.parts[i], error))
            return false;
    std::vector<Part>& parts = open.parts;
    long last = 0;
    if (!inorder(parts, &last, error))
        return false;
    if (target.games > last) {
        *error = "the parts hold games 1 to " + std::to_string(last) + ", not " + std::to_string(target.games) + " (" +
                 named(parts.back().path) + " stops after game " + std::to_string(last) + ")";
        return false;
    }
    const std::string& settings = parts[0].state.settings;
    long before = 0;
    if (!mayreplace(out, settings, &before, error))
        return false;

    std::string temporary;
    std::FILE* file = maketemporary(out, &temporary, error);
    if (file == nullptr)
        return false;
    auto header = positionheader();
    Copier copier(file, target);
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    if (!ok)
        *error = cannot("write", out, std::strerror(errno));
    for (const Part& p : parts) {
        if (!ok || copier.done())
            break;
        ok = copier.copy(p, error);
        summary->parts++;
    }
    // The game that met the count of positions is the file's last.
    if (ok && target.positions > 0 && !copier.endsbefore(last + 1)) {
        *error = "the parts' games 1 to " + std::to_string(last) + " hold " + std::to_string(copier.positions()) +
                 " positions, fewer than " + std::to_string(target.positions);
        ok = false;
    }
    if (ok && (std::fflush(file) != 0 || fsync(fileno(file)) != 0)) {
        *error = cannot("write", out, std::strerror(errno));
        ok = false;
    }
    std::fclose(file);
    long games = target.games > 0 ? target.games : copier.lastgame();
    if (ok && games < before) {
        *error = named(out) + " holds " + std::to_string(before) + " games of this run, more than the " +
                 std::to_string(games) + " joined; it is kept";
        ok = false;
    }
    // The old state goes first: a stop between the two renames leaves a
    // file without a state, which no run goes on with.
    std::error_code ec;
    if (ok) {
        fs::remove(out + ".state", ec);
        fs::rename(temporary, out, ec);
        if (ec) {
            *error = cannot("write", out, ec.message());
            ok = false;
        }
    }
    if (!ok) {
        fs::remove(temporary, ec);
        return false;
    }
    summary->games = games;
    summary->positions = copier.positions();
    RunState state{settings, summary->games, summary->positions,
                   static_cast<long>(POSITIONHEADERSIZE + POSITIONRECORDSIZE * summary->positions), 1};
    return writerunstate(out + ".state", state, error);
}
