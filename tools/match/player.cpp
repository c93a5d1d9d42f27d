#include "match/player.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "notation/shown.h"

namespace fs = std::filesystem;

namespace {

// The library engine's view of the data folder: links to what it may see,
// in a folder of its own where its settings file and logs live apart from
// every other engine's.
bool makeview(const EngineSpec& spec, const std::string& folder, std::string* error)
{
    std::error_code ec;
    fs::create_directories(folder + "/config", ec);
    if (ec) {
        *error = cannot("make", folder, ec.message());
        return false;
    }
    // Every call with an error code: a folder that cannot be read is one
    // without files to see, never an exception.
    std::string data = spec.datafolder.empty() ? fs::current_path(ec).string() : spec.datafolder;
    for (const char* sub : {"engines", "db"}) {
        fs::path link = fs::path(folder) / sub;
        fs::remove(link, ec);
        if (std::string(sub) == "db" && !spec.database)
            continue;
        fs::path target = fs::absolute(fs::path(data) / sub, ec);
        if (!ec && fs::exists(target, ec))
            fs::create_directory_symlink(target, link, ec);
    }
    return true;
}

// The last line an engine wrote to its standard error since offset start, as
// a short printable text: why it would not start (a library the loader
// refused, say).
std::string lastwords(const std::string& path, std::streamoff start)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size <= start)
        return "";
    std::streamoff from = std::max<std::streamoff>(start, size - 4096);
    in.seekg(from);
    std::string tail(static_cast<size_t>(size - from), '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<size_t>(in.gcount()));
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        tail.pop_back();
    size_t newline = tail.rfind('\n');
    std::string line = newline == std::string::npos ? tail : tail.substr(newline + 1);
    return shown(line, 300);
}

}  // namespace

bool Player::start(const EngineSpec& spec, const PlayerPlace& place, double limit, std::string* error)
{
    ChildSpawn s;
    s.cpus = place.cpus;
    s.stderrfile = place.folder + "/stderr.log";
    // Every engine runs in its own folder: what it writes there stays
    // apart from the other engines' and from the folder of the match.
    s.folder = place.folder;
    std::error_code ec;
    fs::create_directories(place.folder, ec);
    if (ec) {
        *error = "cannot make " + shown(place.folder) + ": " + ec.message();
        return false;
    }
    if (spec.library) {
        if (!makeview(spec, place.folder, error))
            return false;
        s.argv = {place.command, "--engine", spec.path, "--data", place.folder, "adapter"};
        s.env = {"XDG_CONFIG_HOME=" + place.folder + "/config"};
    } else {
        s.argv = {spec.path};
        s.argv.insert(s.argv.end(), spec.args.begin(), spec.args.end());
    }
    // The file gathers every run of this player; only this run's words count.
    std::streamoff written = static_cast<std::streamoff>(fs::file_size(s.stderrfile, ec));
    if (ec)
        written = 0;
    if (!child_.start(s, error))
        return false;
    Reply r = ask("hello", limit);
    if (r.kind != ReplyKind::Move || r.text.rfind("hello", 0) != 0) {
        std::string how = r.kind == ReplyKind::Move ? "it answered '" + shown(r.text) + "'" : r.text;
        std::string ended = child_.stop();
        if (r.kind == ReplyKind::Stall)
            how += ", " + ended;
        std::string said = lastwords(s.stderrfile, written);
        *error = "the engine did not greet (" + how + ")" + (said.empty() ? "" : ": " + said);
        return false;
    }
    name_ = spec.name.empty() ? (r.text.size() > 6 ? r.text.substr(6) : spec.path) : spec.name;
    for (const auto& [option, value] : spec.options) {
        Reply o = ask("set " + option + " " + value, limit);
        if (o.kind != ReplyKind::Move || o.text != "ok") {
            *error = "the engine refused set " + shown(option) + " " + shown(value) + ": " + shown(o.text);
            child_.stop();
            return false;
        }
    }
    return true;
}

std::string Player::stray()
{
    std::string line;
    while (child_.running() && child_.readline(0, &line) == ReadStatus::Line)
        if (line.rfind("info", 0) != 0)
            return line.empty() ? std::string("(an empty line)") : line;
    return "";
}

Reply Player::ask(const std::string& command, double limit)
{
    auto begin = std::chrono::steady_clock::now();
    Reply r;
    // A line already waiting belongs to no request of ours: the last reply
    // had more than one line, and this one would be misread.
    std::string early = stray();
    if (!early.empty()) {
        r.kind = ReplyKind::Stray;
        r.text = early;
        return r;
    }
    if (!child_.send(command)) {
        r.kind = ReplyKind::Crash;
        r.text = child_.stop();
        return r;
    }
    for (;;) {
        double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::string line;
        ReadStatus status = child_.readline(limit - spent, &line);
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (status == ReadStatus::Timeout) {
            r.kind = ReplyKind::Stall;
            r.text = "no reply to '" + command + "' within " + std::to_string(limit) + " s";
            return r;
        }
        if (status == ReadStatus::Closed) {
            r.kind = ReplyKind::Crash;
            r.text = child_.stop();
            return r;
        }
        if (line.rfind("info", 0) == 0)
            continue;
        r.kind = ReplyKind::Move;
        r.text = line;
        return r;
    }
}

Reply Player::newgame(double limit)
{
    Reply r = ask("newgame", limit);
    if (r.kind == ReplyKind::Move && r.text != "ok")
        r.kind = ReplyKind::Protocol;
    return r;
}

namespace {

// "move MOVE [VERDICT] [value V]": the move, and the value when there is one.
void readmove(Reply* r)
{
    if (r->kind != ReplyKind::Move)
        return;
    std::istringstream words(r->text);
    std::string word, move;
    words >> word >> move;
    if (word != "move" || move.empty()) {
        r->kind = ReplyKind::Protocol;
        return;
    }
    while (words >> word) {
        long value;
        if (word == "value" && words >> value && value >= -32768 && value <= 32767) {
            r->valued = true;
            r->value = static_cast<int>(value);
        }
    }
    r->text = move;
}

}  // namespace

Reply Player::go(const std::string& fen, double seconds, double limit)
{
    Reply r = ask("go " + fen + " " + std::to_string(seconds), limit);
    readmove(&r);
    return r;
}

Reply Player::godepth(const std::string& fen, int depth, double limit)
{
    Reply r = ask("go " + fen + " depth " + std::to_string(depth), limit);
    readmove(&r);
    if (r.kind == ReplyKind::Move && !r.valued) {
        r.kind = ReplyKind::Protocol;
        r.text = "move without a value: " + r.text;
    }
    return r;
}

bool Player::values(const std::string& fen, int depth, double limit, std::vector<std::pair<std::string, int>>* moves,
                    std::string* error)
{
    Reply r = ask("values " + fen + " depth " + std::to_string(depth), limit);
    moves->clear();
    if (r.kind != ReplyKind::Move || r.text.rfind("values ", 0) != 0) {
        *error = r.kind == ReplyKind::Move ? "the engine replied '" + shown(r.text) + "'" : r.text;
        return false;
    }
    std::istringstream words(r.text.substr(7));
    std::string move, value;
    while (words >> move) {
        int v = 0;
        bool read = static_cast<bool>(words >> value);
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (!read || ec != std::errc() || end != value.data() + value.size()) {
            *error = "the engine replied '" + shown(r.text) + "'";
            return false;
        }
        moves->push_back({move, v});
    }
    if (moves->empty()) {
        *error = "the engine gave no move values";
        return false;
    }
    return true;
}

bool Player::lookup(const std::string& fen, double limit, std::string* value)
{
    Reply r = ask("lookup " + fen, limit);
    if (r.kind != ReplyKind::Move || r.text.rfind("value ", 0) != 0)
        return false;
    *value = r.text.substr(6);
    return true;
}

void Player::quit()
{
    if (!child_.running())
        return;
    child_.send("quit");
    child_.finish(2.0);
}
