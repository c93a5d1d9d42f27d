#include "selfplay/runstate.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "files/atomicwrite.h"
#include "files/fileopen.h"
#include "notation/shown.h"
#include "selfplay/positionfile.h"

namespace {

constexpr const char* TITLE = "tolm selfplay state 1";

// A state file is a few short lines.
constexpr size_t MAXSTATE = 1 << 16;

bool readcount(const std::string& line, const std::string& name, long* value)
{
    if (line.rfind(name + " ", 0) != 0)
        return false;
    std::istringstream in(line.substr(name.size() + 1));
    return static_cast<bool>(in >> *value) && *value >= 0 && in.eof();
}

}  // namespace

bool readrunstate(const std::string& path, RunState* state, std::string* error)
{
    std::string text, why;
    if (!readwholefile(path, MAXSTATE, &text, &why)) {
        *error = cannot("read", path, why);
        return false;
    }
    std::istringstream in(text);
    std::string title, settings, games, positions, bytes;
    std::getline(in, title);
    std::getline(in, settings);
    std::getline(in, games);
    std::getline(in, positions);
    std::getline(in, bytes);
    if (title != TITLE || settings.rfind("settings ", 0) != 0 || !readcount(games, "games", &state->games) ||
        !readcount(positions, "positions", &state->positions) || !readcount(bytes, "bytes", &state->bytes)) {
        *error = shown(path, 200) + " is not a self-play state file";
        return false;
    }
    state->settings = settings.substr(9);
    // Only a part of a longer run (tolm selfplay --range) names its first
    // game; a whole run's file reads as it always did.
    std::string first;
    state->first = 1;
    if (std::getline(in, first) && !first.empty() && (!readcount(first, "first", &state->first) || state->first < 1)) {
        *error = shown(path, 200) + " is not a self-play state file";
        return false;
    }
    // The output's length follows from its records: a state that says
    // otherwise has been damaged, and going on from it would cut games.
    long records = (state->bytes - static_cast<long>(POSITIONHEADERSIZE)) / static_cast<long>(POSITIONRECORDSIZE);
    if (state->bytes < static_cast<long>(POSITIONHEADERSIZE) || records != state->positions ||
        (state->bytes - static_cast<long>(POSITIONHEADERSIZE)) % static_cast<long>(POSITIONRECORDSIZE) != 0 ||
        state->positions < 0 || (state->games == 0 && state->positions > 0)) {
        *error = shown(path, 200) + " is damaged: its counts disagree (" + std::to_string(state->games) + " games, " +
                 std::to_string(state->positions) + " positions, " + std::to_string(state->bytes) + " bytes)";
        return false;
    }
    return true;
}

bool writerunstate(const std::string& path, const RunState& state, std::string* error)
{
    std::ostringstream text;
    text << TITLE << "\nsettings " << state.settings << "\ngames " << state.games << "\npositions " << state.positions
         << "\nbytes " << state.bytes << "\n";
    if (state.first != 1)
        text << "first " << state.first << "\n";
    std::string bytes = text.str();
    std::string why;
    if (!writeatomically(path, bytes.data(), bytes.size(), &why)) {
        *error = cannot("write", path, why);
        return false;
    }
    return true;
}

bool checkrunoutput(int fd, const std::string& out, const RunState& state, std::string* error)
{
    auto damaged = [&](const std::string& why) {
        *error = shown(out, 200) + " does not hold what its state file says (" + why +
                 "): it is not gone on with; remove it and its .state to start again";
        return false;
    };
    auto header = positionheader();
    unsigned char head[POSITIONHEADERSIZE];
    if (pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
        std::memcmp(head, header.data(), header.size()) != 0)
        return damaged("no position file header");
    // Games follow each other: a new game where the number changes or the
    // plies start again. The file keeps a game's number in 16 bits; a game
    // may end before it has a position to record, so a number may be
    // skipped, but none goes past the state's last game.
    long lastgame = state.first + state.games - 1;
    long number = state.first - 1;
    int previous = -1, lastply = -1;
    std::vector<unsigned char> block(POSITIONRECORDSIZE * 4096);
    for (long at = 0; at < state.positions;) {
        long n = std::min<long>(state.positions - at, 4096);
        size_t want = static_cast<size_t>(n) * POSITIONRECORDSIZE;
        off_t offset = static_cast<off_t>(POSITIONHEADERSIZE + static_cast<size_t>(at) * POSITIONRECORDSIZE);
        ssize_t got = pread(fd, block.data(), want, offset);
        if (got < 0)
            return damaged(std::string("it cannot be read: ") + std::strerror(errno));
        if (static_cast<size_t>(got) != want)
            return damaged("it is shorter");
        for (long i = 0; i < n; i++) {
            PositionRecord r;
            std::string record = "record " + std::to_string(at + i + 1);
            if (!decoderecord(block.data() + static_cast<size_t>(i) * POSITIONRECORDSIZE, &r))
                return damaged(record + " is not a valid record");
            if (r.game != previous || r.ply <= lastply) {
                number += 1 + ((r.game - (number + 1)) % 65536 + 65536) % 65536;
                if (number > lastgame)
                    return damaged(record + " is of a game past game " + std::to_string(lastgame));
                previous = r.game;
            }
            lastply = r.ply;
        }
        at += n;
    }
    // What a stopped run wrote past the state is of the games after: a
    // record there that goes on with the last game counted says that the
    // state cuts that game short.
    unsigned char after[POSITIONRECORDSIZE];
    PositionRecord r;
    off_t end = static_cast<off_t>(state.bytes);
    if (state.positions > 0 && pread(fd, after, sizeof after, end) == static_cast<ssize_t>(sizeof after) &&
        decoderecord(after, &r) && r.game == previous && r.ply > lastply)
        return damaged("record " + std::to_string(state.positions + 1) + " goes on with game " +
                       std::to_string(number) + ", which it counts as finished");
    return true;
}
