/*
 * Carries a match's totals apart from its games. The totals come from a result, from a counts
 * file's text or from PDN games; addcounts sums the parts and countsresult turns the sum back into
 * a result for the table. Index 0 is engine A and 1 is engine B throughout. The two readers clear
 * *c first and may leave it partly filled when they return false, so it is to be used only after
 * true.
 */
#include "match/matchcounts.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>

#include "match/gamepdn.h"

namespace {

// The title tells readcounts which lines to expect: timed, timea and timeb stand only under this
// one.
constexpr const char* TITLE = "tolm match counts 2";
// The first version, without the engines' times.
constexpr const char* UNTIMEDTITLE = "tolm match counts 1";

// The whole numbers of a line "name n1 n2 ...", as many as values holds.
bool readline(std::istringstream& in, const std::string& name, std::vector<long>* values)
{
    std::string line;
    if (!std::getline(in, line) || line.rfind(name + " ", 0) != 0)
        return false;
    std::istringstream words(line.substr(name.size() + 1));
    // The vector's size is the count required: with three places, "games 5 2" fails here for want
    // of a number, and "games 5 2 1 0" fails below for the word left over.
    for (long& v : *values)
        if (!(words >> v) || v < 0)
            return false;
    std::string more;
    return !(words >> more);
}

// The rest of a line "name text", not empty.
bool readtext(std::istringstream& in, const std::string& name, std::string* value)
{
    std::string line;
    if (!std::getline(in, line) || line.rfind(name + " ", 0) != 0 || line.size() == name.size() + 1)
        return false;
    *value = line.substr(name.size() + 1);
    return true;
}

// The engine whose fault ended the game names it: "crash by NAME: ...".
int faultkind(const std::string& termination)
{
    // Kind k is the ending k places after Crash, the first index of the faults table: "stall by
    // NAME: ..." gives 1. An ending by a rule of play matches no prefix and gives -1.
    for (int k = 0; k < FAULTKINDS; k++) {
        std::string prefix = std::string(endingname(static_cast<Ending>(static_cast<int>(Ending::Crash) + k))) + " by ";
        if (termination.rfind(prefix, 0) == 0)
            return k;
    }
    return -1;
}

// "timea MOVES SECONDS": an engine's moves and the seconds they took.
bool readtime(std::istringstream& in, const std::string& name, EngineTime* time)
{
    std::string text;
    if (!readtext(in, name, &text))
        return false;
    std::istringstream words(text);
    std::string moves, seconds, more;
    char* end = nullptr;
    // Exactly two words, and the moves in digits only, since strtol would also take a sign.
    if (!(words >> moves >> seconds) || (words >> more) || moves.find_first_not_of("0123456789") != std::string::npos)
        return false;
    time->moves = std::strtol(moves.c_str(), &end, 10);
    return *end == '\0' && time->moves >= 0 && readtimetag(seconds, &time->centiseconds);
}

// A game's moves by each colour, from its side to move at the start.
void colourmoves(const PdnGame& g, long* black, long* white)
{
    // The side that starts has the extra move when the number is odd: of five moves with Black
    // first, Black made 3 and White 2. White starts only when the FEN begins with W and SetUp is
    // not "0".
    long n = static_cast<long>(g.moves.size());
    bool blackfirst = g.tag("SetUp") == "0" || g.tag("FEN").rfind("W", 0) != 0;
    *black = blackfirst ? (n + 1) / 2 : n / 2;
    *white = n - *black;
}

}  // namespace

MatchCounts matchcounts(const MatchResult& r, int firstround, int lastround)
{
    // The totals are copied as they stand, so tally must have brought them up to date; the games
    // themselves are left behind.
    MatchCounts c;
    c.names = r.names;
    c.firstround = firstround;
    c.lastround = lastround;
    c.games = r.counts;
    c.pairs = r.pairs;
    c.faults = r.faults;
    c.time = r.time;
    c.timedgames = r.timedgames;
    c.seconds = r.seconds;
    return c;
}

std::string formatcounts(const MatchCounts& c)
{
    std::ostringstream t;
    // readcounts takes the lines one after another in this very order, so a line added or moved
    // here needs the same change there, and a title of its own.
    t << TITLE << "\na " << c.names[0] << "\nb " << c.names[1] << "\nrounds " << c.firstround << " " << c.lastround
      << "\ngames " << c.games.wins << " " << c.games.draws << " " << c.games.losses << "\npairs";
    for (long p : c.pairs.pairs)
        t << " " << p;
    // The table is [kind][engine], but each line holds one engine's faults over all kinds.
    for (size_t e = 0; e < 2; e++) {
        t << "\nfaults" << (e == 0 ? "a" : "b");
        for (size_t k = 0; k < FAULTKINDS; k++)
            t << " " << c.faults[k][e];
    }
    t << "\ntimed " << c.timedgames;
    for (size_t e = 0; e < 2; e++)
        t << "\ntime" << (e == 0 ? "a " : "b ") << c.time[e].moves << " " << timetag(c.time[e].centiseconds);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", c.seconds);
    t << "\nseconds " << seconds << "\n";
    return t.str();
}

bool readcounts(const std::string& text, MatchCounts* c, std::string* error)
{
    std::istringstream in(text);
    std::string title, seconds;
    // The sizes set how many numbers readline demands from each line.
    std::vector<long> rounds(2), games(3), pairs(5), timed(1),
        faults[2] = {std::vector<long>(FAULTKINDS), std::vector<long>(FAULTKINDS)};
    *c = MatchCounts{};
    // The chain stops at the first line that does not fit. Under the older title the three time
    // lines are not looked for, so timed stays 0 and the times stay zero, which marks them as not
    // known.
    bool ok =
        std::getline(in, title) && (title == TITLE || title == UNTIMEDTITLE) && readtext(in, "a", &c->names[0]) &&
        readtext(in, "b", &c->names[1]) && readline(in, "rounds", &rounds) && readline(in, "games", &games) &&
        readline(in, "pairs", &pairs) && readline(in, "faultsa", &faults[0]) && readline(in, "faultsb", &faults[1]) &&
        (title == UNTIMEDTITLE ||
         (readline(in, "timed", &timed) && readtime(in, "timea", &c->time[0]) && readtime(in, "timeb", &c->time[1]))) &&
        readtext(in, "seconds", &seconds);
    char* end = nullptr;
    c->seconds = ok ? std::strtod(seconds.c_str(), &end) : 0;
    // end is set only when ok holds, so !ok has to be tested before *end. Writing !(seconds >= 0)
    // also refuses NaN, which strtod can read from text.
    if (!ok || *end != '\0' || !(c->seconds >= 0) || rounds[0] > rounds[1] || rounds[1] > INT32_MAX) {
        *error = "not a match counts file";
        return false;
    }
    c->firstround = static_cast<int>(rounds[0]);
    c->lastround = static_cast<int>(rounds[1]);
    c->timedgames = timed[0];
    c->games = {games[0], games[1], games[2]};
    for (size_t k = 0; k < 5; k++)
        c->pairs.pairs[k] = pairs[k];
    for (size_t e = 0; e < 2; e++)
        for (size_t k = 0; k < FAULTKINDS; k++)
            c->faults[k][e] = static_cast<int>(faults[e][k]);
    return true;
}

bool pdncounts(const std::vector<PdnGame>& games, MatchCounts* c, std::string* error)
{
    *c = MatchCounts{};
    // Engine A's points in each round, for the pairs.
    std::map<long, double> points;
    // Each game is checked and counted in one pass; the pairs have to wait until all the rounds
    // are known.
    for (size_t i = 0; i < games.size(); i++) {
        const PdnGame& g = games[i];
        std::string which = "game " + std::to_string(i + 1);
        char* end = nullptr;
        std::string roundtag = g.tag("Round");
        long round = std::strtol(roundtag.c_str(), &end, 10);
        // The upper limit lets the round fit the int fields it is stored in at the end.
        if (roundtag.empty() || *end != '\0' || round < 1 || round > INT32_MAX) {
            *error = which + " has no round: not a game of tolm match";
            return false;
        }
        which += " (round " + roundtag + ")";
        // A has Black in the odd rounds.
        bool ablack = round % 2 == 1;
        std::string a = g.tag(ablack ? "Black" : "White"), b = g.tag(ablack ? "White" : "Black");
        // The first game fixes the names. As the colours swap between odd and even rounds, a and b
        // must then come out the same in every later game.
        if (c->names[0].empty())
            c->names = {a, b};
        if (a != c->names[0] || b != c->names[1]) {
            *error = which + " is between " + g.tag("Black") + " and " + g.tag("White") + ", not " + c->names[0] +
                     " and " + c->names[1];
            return false;
        }
        // A's points, while the result is written with Black first: "0-1" in round 4, where A has
        // White, gives 1.
        double p;
        if (g.result == "1-0" || g.result == "2-0")
            p = ablack ? 1 : 0;
        else if (g.result == "0-1" || g.result == "0-2")
            p = ablack ? 0 : 1;
        else if (g.result == "1/2-1/2" || g.result == "1-1")
            p = 0.5;
        else {
            *error = which + " has no result";
            return false;
        }
        // emplace refuses a round already in the map, before the game reaches any of the counts.
        if (!points.emplace(round, p).second) {
            *error = which + ": the round is there twice";
            return false;
        }
        (p == 1 ? c->games.wins : p == 0 ? c->games.losses : c->games.draws)++;
        int kind = faultkind(g.tag("Termination"));
        // The fault is charged to the loser: 1 point for A means that B, index 1, was at fault. A
        // drawn game adds no fault.
        if (kind >= 0 && p != 0.5)
            c->faults[static_cast<size_t>(kind)][p == 1 ? 1 : 0]++;
        // Only a game with neither tag counts as untimed. With just one of them, the empty one
        // fails in readtimetag below and the games are refused.
        std::string blacktime = g.tag("BlackTime"), whitetime = g.tag("WhiteTime");
        if (blacktime.empty() && whitetime.empty())
            continue;
        long centis[2];  // Black's and White's
        for (int side = 0; side < 2; side++) {
            const char* tag = side == 0 ? "BlackTime" : "WhiteTime";
            if (!readtimetag(g.tag(tag), &centis[side])) {
                *error = which + " has a " + tag + " that is not seconds: '" + g.tag(tag) + "'";
                return false;
            }
        }
        long moves[2];
        colourmoves(g, &moves[0], &moves[1]);
        // A is Black in the odd rounds.
        for (int side = 0; side < 2; side++)
            c->time[ablack == (side == 0) ? 0 : 1] += EngineTime{moves[side], centis[side]};
        c->timedgames++;
    }
    // Games may come in any order, so partners are looked up here. Rounds 3 and 4 make a pair, 4
    // and 5 do not, and a round without its partner counts as a game only. Points of 1 and 0.5 go
    // to place 3, twice their sum.
    for (const auto& [round, p] : points) {
        auto second = points.find(round + 1);
        if (round % 2 == 1 && second != points.end())
            c->pairs.pairs[static_cast<size_t>(std::lround(2 * (p + second->second)))]++;
    }
    // The map is sorted by round, so its ends are the lowest and highest rounds, whatever gaps lie
    // between.
    if (!points.empty()) {
        c->firstround = static_cast<int>(points.begin()->first);
        c->lastround = static_cast<int>(points.rbegin()->first);
    }
    return true;
}

bool addcounts(MatchCounts* a, const MatchCounts& b, std::string* error)
{
    // Empty names mark a fresh total, which takes its engines from the first part added.
    if (a->names[0].empty())
        a->names = b.names;
    if (a->names != b.names) {
        *error = "a match of " + b.names[0] + " against " + b.names[1] + ", not of " + a->names[0] + " against " +
                 a->names[1];
        return false;
    }
    a->games.wins += b.games.wins;
    a->games.draws += b.games.draws;
    a->games.losses += b.games.losses;
    for (size_t k = 0; k < 5; k++)
        a->pairs.pairs[k] += b.pairs.pairs[k];
    for (size_t k = 0; k < FAULTKINDS; k++)
        for (size_t e = 0; e < 2; e++)
            a->faults[k][e] += b.faults[k][e];
    for (size_t e = 0; e < 2; e++)
        a->time[e] += b.time[e];
    a->timedgames += b.timedgames;
    a->seconds += b.seconds;
    return true;
}

MatchResult countsresult(const MatchCounts& c)
{
    // r.games stays empty, so tally must not be run on this result: it would set every count to
    // zero.
    MatchResult r;
    r.names = c.names;
    r.counts = c.games;
    r.pairs = c.pairs;
    r.faults = c.faults;
    r.time = c.time;
    r.timedgames = c.timedgames;
    r.seconds = c.seconds;
    return r;
}
