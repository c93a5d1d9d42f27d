#include "selfplay/runstate.h"

#include <fstream>
#include <sstream>

#include "files/atomicwrite.h"

namespace {

constexpr const char* TITLE = "tolm selfplay state 1";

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
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string title, settings, games, positions, bytes;
    std::getline(in, title);
    std::getline(in, settings);
    std::getline(in, games);
    std::getline(in, positions);
    std::getline(in, bytes);
    if (title != TITLE || settings.rfind("settings ", 0) != 0 || !readcount(games, "games", &state->games) ||
        !readcount(positions, "positions", &state->positions) || !readcount(bytes, "bytes", &state->bytes)) {
        *error = path + " is not a self-play state file";
        return false;
    }
    state->settings = settings.substr(9);
    // Only a part of a longer run (tolm selfplay --range) names its first
    // game; a whole run's file reads as it always did.
    std::string first;
    state->first = 1;
    if (std::getline(in, first) && !first.empty() && (!readcount(first, "first", &state->first) || state->first < 1)) {
        *error = path + " is not a self-play state file";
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
    return writeatomically(path, bytes.data(), bytes.size(), error);
}
