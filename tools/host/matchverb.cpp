// tolm match: two engines over the openings, with the runner as arbiter.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "files/atomicwrite.h"
#include "files/fileopen.h"
#include "host/common.h"
#include "host/enginelibrary.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "match/matchcounts.h"
#include "match/matchrunner.h"
#include "notation/shown.h"
#include "serve/matchserver.h"

namespace fs = std::filesystem;

namespace {

bool isfile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The first executable file of that name in the folders of PATH.
fs::path onpath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (isfile(candidate) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// A library or a program: a name without a folder is looked for here, then
// beside the command (where libtolm.so is built), and a program then on
// PATH, as a shell would. The engine runs in a folder of its own, so a
// program's arguments that name files here are passed as absolute paths.
bool readengine(const std::string& text, EngineSpec* spec, std::string* error)
{
    std::istringstream words(text);
    std::string path, word;
    words >> path;
    while (words >> word)
        spec->args.push_back(word);
    if (path.empty()) {
        *error = "an engine is a library or a program";
        return false;
    }
    std::string name = fs::path(path).filename().string();
    spec->library = name.size() > 3 && (name.rfind(".so") == name.size() - 3 || name.find(".so.") != std::string::npos);
    fs::path found = path;
    if (path.find('/') == std::string::npos && !isfile(found)) {
        fs::path beside = besidecommand(path);
        if (isfile(beside))
            found = beside;
        else if (!spec->library && !onpath(path).empty())
            found = onpath(path);
    }
    if (!isfile(found)) {
        *error = "no engine " + shown(path) +
                 (spec->library || path.find('/') != std::string::npos ? "" : " here, beside tolm or on PATH");
        // The checkout's engine of the last commit exists only once make
        // match (scripts/match) has built it.
        if (path.rfind("build-base/", 0) == 0)
            *error += " (make match builds the last commit's engine in build-base/)";
        return false;
    }
    std::error_code ec;
    spec->path = fs::absolute(found, ec).string();
    if (spec->library && !spec->args.empty()) {
        *error = "a library takes no arguments: " + shown(text);
        return false;
    }
    for (std::string& a : spec->args)
        if (!a.empty() && a[0] != '-' && a[0] != '/' && fs::exists(a, ec))
            a = fs::absolute(a, ec).string();
    return true;
}

bool readnumber(const std::string& text, double low, double high, double* value)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(v >= low && v <= high))
        return false;
    *value = v;
    return true;
}

// The options for one engine ("--a-hash"), or for both ("--hash"), as given.
struct EngineLine {
    std::vector<std::string> settings;  // NAME=VALUE
    int hash = 0;                       // 0: the engine's own
    std::string book, database, data, name;
};

CLI::Validator number(double low, double high, const std::string& reason)
{
    return CLI::Validator(
        [low, high, reason](std::string& text) {
            double v;
            return readnumber(text, low, high, &v) ? std::string() : "takes " + reason + ", not '" + shown(text) + "'";
        },
        "S");
}

void addengineline(VerbLine& line, const std::string& prefix, EngineLine* l)
{
    std::string whose = prefix.empty() ? "each engine's" : prefix == "a-" ? "engine A's" : "engine B's";
    std::string group = prefix.empty() ? "For both engines" : prefix == "a-" ? "For engine A" : "For engine B";
    line.app
        .add_option("--" + prefix + "option", l->settings,
                    "sent as set NAME VALUE after the greeting; give it once for each setting")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false)
        ->check(namevalue())
        ->option_text("NAME=VALUE")
        ->group(group);
    line.app.add_option("--" + prefix + "hash", l->hash, whose + " table size in MB, 1 to 2047 (default its own)")
        ->check(wholenumber(1, 2047))
        ->group(group);
    line.app.add_option("--" + prefix + "book", l->book, whose + " opening book (default its own setting)")
        ->check(CLI::IsMember({"on", "off"}))
        ->option_text("on|off")
        ->group(group);
    line.app
        .add_option("--" + prefix + "db", l->database,
                    "whether a library engine sees the endgame database (default on)")
        ->check(CLI::IsMember({"on", "off"}))
        ->option_text("on|off")
        ->group(group);
    // Both engines' data folder is the --data every verb takes.
    if (prefix.empty())
        return;
    line.app
        .add_option("--" + prefix + "data", l->data,
                    "the folder whose db/ and engines/ the library engine sees (default --data)")
        ->type_name("FOLDER")
        ->group(group);
    line.app.add_option("--" + prefix + "name", l->name, whose + " name in the PDN (default the one it gives)")
        ->type_name("NAME")
        ->group(group);
}

// Both engines' options first, so that one engine's own win.
void applyengineline(const EngineLine& l, EngineSpec* s)
{
    for (const std::string& setting : l.settings) {
        size_t eq = setting.find('=');
        s->options.push_back({setting.substr(0, eq), setting.substr(eq + 1)});
    }
    if (l.hash > 0)
        s->options.push_back({"hashsize", std::to_string(l.hash)});
    // On: the book's stored move, the engine's default.
    if (!l.book.empty())
        s->options.push_back({"book", l.book == "on" ? "3" : "0"});
    if (!l.database.empty())
        s->database = l.database == "on";
    std::error_code ec;
    if (!l.data.empty())
        s->datafolder = fs::absolute(l.data, ec).string();
    if (!l.name.empty())
        s->name = l.name;
}

// What the command line asks besides the match's own options.
struct Extras {
    int serveport = -1;     // the match's page; -1: none
    bool schedule = false;  // list the pairs, play nothing
    std::string counts;     // where the counts go at the end
};

// FIRST-LAST, both within low..high, FIRST at most LAST.
bool readrange(const std::string& text, int low, int high, int* first, int* last)
{
    size_t dash = text.find('-');
    return dash != std::string::npos && readint(text.substr(0, dash), low, high, first) &&
           readint(text.substr(dash + 1), *first, high, last);
}

void addsprt(VerbLine& line, std::vector<std::string>* sprt, const std::string& what)
{
    line.app.add_option("--sprt", *sprt, what)
        ->expected(4)
        ->allow_extra_args(false)
        ->option_text("ELO0 ELO1 ALPHA BETA");
}

// The --sprt words into o; false when they are not a test.
bool readsprt(const std::vector<std::string>& sprt, MatchOptions* o)
{
    if (sprt.empty())
        return true;
    if (!readnumber(sprt[0], -1000, 1000, &o->elo0) || !readnumber(sprt[1], -1000, 1000, &o->elo1) ||
        !readnumber(sprt[2], 1e-6, 0.5, &o->alpha) || !readnumber(sprt[3], 1e-6, 0.5, &o->beta) || o->elo0 >= o->elo1)
        return false;
    o->sprt = true;
    return true;
}

constexpr const char* SPRTWORDS = "--sprt takes ELO0 ELO1 ALPHA BETA, ELO0 below ELO1, ALPHA and BETA in (0, 0.5]";

// --pairs: only those pairs of the schedule, numbered as in the whole match.
bool pickpairs(const VerbLine& line, bool given, const std::string& pairs, MatchOptions* o, int* status)
{
    if (!given)
        return true;
    int first = 0, last = 0, total = static_cast<int>(o->openings.size());
    if (!readrange(pairs, 1, INT_MAX / 2, &first, &last)) {
        *status = line.refuse("--pairs takes FIRST-LAST, pairs counted from 1, not '" + shown(pairs) + "'");
        return false;
    }
    if (last > total) {
        *status = line.refuse("--pairs goes past the " + std::to_string(total) + " pairs of the schedule");
        return false;
    }
    o->openings = std::vector<Opening>(o->openings.begin() + (first - 1), o->openings.begin() + last);
    o->firstround = 2 * first - 1;
    return true;
}

// Reads the command line and the openings into o, and what else it asks
// into extras; false with *status set when the verb should not run.
bool parse(const Args& args, MatchOptions* options, Extras* extras, int* status)
{
    VerbLine line("match", "A match between two engines over the openings, each opening played twice with the colours "
                           "reversed, with this command as the arbiter.");
    line.app.footer("An engine is a library with the engine exports (a file ending in .so) or a program that "
                    "speaks the line protocol of docs/engine-protocol.md (quote it with its arguments); a name "
                    "without a folder is looked for here, then beside tolm.");
    MatchOptions& o = *options;
    std::array<std::string, 2> engines;
    std::string deck;
    int first = 1, last = 0, rounds = 1;
    line.app.add_option("ENGINE_A", engines[0], "the first engine, black in the first game of each pair")->required();
    line.app.add_option("ENGINE_B", engines[1], "the second engine")->required();
    line.app
        .add_option("--openings", deck,
                    "the openings: move lines, FEN lines or a PDN file (default openings/three-move.txt of the "
                    "data folder, else of the source tree)")
        ->type_name("FILE");
    std::string range, clock, pairs;
    std::vector<std::string> sprt;
    int shuffle = -1, maxmoves = o.maxplies / 2;
    line.app.add_option("--range", range, "play only these openings, counted from 1 (default all)")
        ->type_name("FIRST-LAST");
    line.app
        .add_option("--pairs", pairs,
                    "play only these pairs of the schedule (the openings after --range, --shuffle and --rounds), "
                    "counted from 1, with the rounds they have in the whole match: a part of it for another machine")
        ->type_name("FIRST-LAST");
    line.app.add_flag("--schedule", extras->schedule,
                      "print the pairs the match plays, one a line (number and opening), and play nothing");
    line.app
        .add_option("--counts", extras->counts,
                    "at the end, write the counts (games, pairs, faults) to this file for tolm match stats; only a "
                    "match that played all its games or was stopped by the SPRT writes it")
        ->type_name("FILE");
    line.app
        .add_option("--shuffle", shuffle,
                    "play the openings in an order shuffled by this seed (default in their order)")
        ->check(wholenumber(0, INT_MAX));
    line.app.add_option("--rounds", rounds, "play the openings this many times over (default 1)")
        ->check(wholenumber(1, 100000));
    CLI::Option* time = line.app.add_option("--time", o.movetime, "seconds a move (default 0.1)")->check(seconds(3600));
    line.app.add_option("--clock", clock, "a game clock instead: BASE seconds, INC more after each move")
        ->type_name("BASE+INC")
        ->excludes(time);
    line.app
        .add_option("--timemargin", o.timemargin,
                    "seconds past the budget or the clock that lose on time (default none; 0.1 on a clock)")
        ->check(number(0, 3600, "seconds from 0 to 3600"));
    line.app
        .add_option("--stall", o.stall,
                    "seconds without a reply that end a game (default ten times the move's time, plus 5)")
        ->check(seconds(86400));
    line.app.add_option("--concurrency", o.concurrency, "games played at once, 1 to 1024 (default 1)")
        ->check(wholenumber(1, 1024));
    bool nopin = false, quiet = false;
    line.app.add_flag("--no-pin", nopin, "leave the players' processes unbound to processors");
    line.app
        .add_option("--maxmoves", maxmoves,
                    "moves a side before a game is drawn, 0 for no limit (default " + std::to_string(maxmoves) + ")")
        ->check(wholenumber(0, 100000));
    line.app.add_flag("--adjudicate", o.adjudicate, "end a game once the endgame database covers its position");
    addsprt(line, &sprt, "stop when the sequential test decides between ELO0 and ELO1 at error rates ALPHA and BETA");
    line.app.add_option("--pdn", o.pdnpath, "where the games go (default " + o.pdnpath + ")")->type_name("FILE");
    line.app.add_option("--log", o.logpath, "where the faults and their positions go (default " + o.logpath + ")")
        ->type_name("FILE");
    line.app.add_flag("--quiet", quiet, "no status line on standard error");
    line.app.add_option("--serve", extras->serveport, "show the games in play on a page at http://127.0.0.1:PORT/")
        ->type_name("PORT")
        ->check(wholenumber(0, 65535));
    std::array<EngineLine, 3> enginelines;  // both, A, B
    addengineline(line, "", &enginelines[0]);
    addengineline(line, "a-", &enginelines[1]);
    addengineline(line, "b-", &enginelines[2]);
    if (!line.read(args, status))
        return false;
    // The protocol's budgets are in milliseconds at least: less would be
    // sent as 0 and cost every engine its game.
    if (line.app.count("--time") > 0 && o.movetime < 0.001) {
        *status = line.refuse("--time takes at least 0.001 seconds, not " + std::to_string(o.movetime));
        return false;
    }
    o.pin = !nopin;
    o.status = !quiet;
    o.maxplies = 2 * maxmoves;
    if (line.app.count("--range") > 0) {
        if (!readrange(range, 1, 1000000, &first, &last)) {
            *status = line.refuse("--range takes FIRST-LAST, openings counted from 1, not '" + shown(range) + "'");
            return false;
        }
    }
    if (line.app.count("--clock") > 0) {
        size_t plus = clock.find('+');
        if (plus == std::string::npos || !readseconds(clock.substr(0, plus), 86400, &o.clockbase) ||
            !readnumber(clock.substr(plus + 1), 0, 3600, &o.clockincrement)) {
            *status = line.refuse("--clock takes BASE+INC in seconds, such as 60+0.5, not '" + shown(clock) + "'");
            return false;
        }
        // On a clock the runner is the one to flag: 0.1 s unless set.
        if (o.timemargin < 0)
            o.timemargin = 0.1;
    }
    if (!readsprt(sprt, &o)) {
        *status = line.refuse(SPRTWORDS);
        return false;
    }
    std::string error;
    for (size_t e = 0; e < 2; e++) {
        applyengineline(enginelines[0], &o.engines[e]);
        applyengineline(enginelines[e + 1], &o.engines[e]);
        if (!readengine(engines[e], &o.engines[e], &error)) {
            *status = line.refuse(error);
            return false;
        }
        if (o.engines[e].datafolder.empty())
            o.engines[e].datafolder = datafolderpath();
    }
    // The data folders are refused as every verb refuses its own: one the
    // engines could not enter would leave them without book and database
    // without a word.
    std::vector<std::string> folders = {datafolderpath(), o.engines[0].datafolder, o.engines[1].datafolder};
    for (const std::string& f : folders) {
        std::error_code ec;
        if (!fs::is_directory(f, ec) || access(f.c_str(), X_OK) != 0) {
            *status = fail("cannot enter the data folder " + shown(f, 200));
            return false;
        }
    }
    if (o.adjudicate && !isfile(datafolderpath() + "/db/db2.idx")) {
        *status = line.refuse("--adjudicate needs an endgame database in " + shown(datafolderpath(), 200) + "/db");
        return false;
    }
    std::vector<Opening> all;
    if (deck.empty())
        deck = defaultdeck();
    if (!readopenings(deck, &all, &error)) {
        *status = fail(error);
        return false;
    }
    if (last == 0)
        last = static_cast<int>(all.size());
    if (last > static_cast<int>(all.size())) {
        *status = line.refuse("--range goes past the " + std::to_string(all.size()) + " openings of " + deck);
        return false;
    }
    o.openings.assign(all.begin() + (first - 1), all.begin() + last);
    if (shuffle >= 0) {
        std::mt19937 random(static_cast<unsigned>(shuffle));
        std::shuffle(o.openings.begin(), o.openings.end(), random);
    }
    // Each round plays the openings again, in the same order.
    std::vector<Opening> once = o.openings;
    for (int r = 1; r < rounds; r++)
        o.openings.insert(o.openings.end(), once.begin(), once.end());
    return pickpairs(line, line.app.count("--pairs") > 0, pairs, &o, status);
}

// The counts file of a match that played its whole schedule, or that the
// SPRT stopped; a match stopped by a signal writes none.
int writecounts(const std::string& path, const MatchResult& result, const MatchOptions& o)
{
    if (path.empty())
        return 0;
    bool whole = result.sprtstopped ||
                 std::all_of(result.games.begin(), result.games.end(), [](const MatchGame& g) { return g.played; });
    if (!whole) {
        std::fprintf(stderr, "tolm match: stopped before its end: no counts in %s\n", shown(path, 200).c_str());
        return 1;
    }
    int last = o.firstround + static_cast<int>(result.games.size()) - 1;
    std::string text = formatcounts(matchcounts(result, o.firstround, last)), why;
    if (!writeatomically(path, text.data(), text.size(), &why))
        return fail(cannot("write", path, why));
    return 0;
}

int playmatch(const Args& args)
{
    MatchOptions o;
    int status;
    Extras extras;
    if (!parse(args, &o, &extras, &status))
        return status;
    if (extras.schedule) {
        for (size_t i = 0; i < o.openings.size(); i++)
            std::printf("%d %s\n", (o.firstround + 1) / 2 + static_cast<int>(i), o.openings[i].name.c_str());
        return 0;
    }
    // A counts file from an earlier match must not pass for this one's.
    std::string why;
    if (!extras.counts.empty() && !replaceable(extras.counts, &why))
        return fail(cannot("write", extras.counts, why));
    std::error_code removed;
    if (!extras.counts.empty())
        fs::remove(extras.counts, removed);
    MatchWatch watch;
    MatchServer page;
    if (extras.serveport >= 0) {
        if (!page.start(extras.serveport, &watch, &why))
            return fail(why);
        o.watch = &watch;
        std::fprintf(stderr, "tolm match: the games are shown at http://127.0.0.1:%d/\n", page.port());
    }
    std::string error;
    o.command = commandpath();
    o.library = defaultlibrary();
    o.adjudicatordata = datafolderpath();
    char work[] = "/tmp/tolm-match-XXXXXX";
    if (mkdtemp(work) == nullptr)
        return fail("cannot make a work folder in /tmp");
    o.workfolder = work;
    MatchResult result;
    bool ok = runmatch(o, &result, &error);
    std::error_code ec;
    fs::remove_all(work, ec);
    if (!ok) {
        // A match ended by a file that could not be written still shows
        // what was played.
        if (!result.enginefailed && result.counts.wins + result.counts.draws + result.counts.losses > 0)
            std::printf("%s", resulttable(result, o).c_str());
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return result.enginefailed ? EXIT_NOENGINE : 1;
    }
    std::printf("%s", resulttable(result, o).c_str());
    std::printf("games in %s, faults and their positions in %s\n", shown(o.pdnpath, 200).c_str(),
                shown(o.logpath, 200).c_str());
    return writecounts(extras.counts, result, o);
}

// The PDN of a long match runs to a few hundred megabytes.
constexpr size_t LARGESTMATCHFILE = 1u << 30;

// Where a file's games lie in the whole match, to refuse counting a round
// twice.
struct Rounds {
    int first, last;
    std::string path;
};

int stats(const Args& args)
{
    VerbLine line("match stats", "The table of a match played in parts (on the machines of a cluster, say), from "
                                 "the counts files of tolm match --counts and from match PDN files, playing nothing.");
    line.app.footer("The games of the PDN files are paired by their rounds, 2k - 1 with 2k, and engine A is Black "
                    "in the odd rounds, as tolm match writes them. No round may be counted twice.");
    std::vector<std::string> files, sprt;
    line.app.add_option("FILE", files, "counts files and PDN files, in any order")->required();
    addsprt(line, &sprt, "add the sequential test's ratio between ELO0 and ELO1, at error rates ALPHA and BETA");
    int status;
    if (!line.read(args, &status))
        return status;
    MatchOptions o;
    if (!readsprt(sprt, &o))
        return line.refuse(SPRTWORDS);
    MatchCounts sum, c;
    std::vector<PdnGame> games;
    std::vector<Rounds> rounds;
    std::string text, why;
    for (const std::string& f : files) {
        if (!readwholefile(f, LARGESTMATCHFILE, &text, &why))
            return fail(cannot("read", f, why));
        std::vector<PdnGame> some;
        bool counts = text.rfind("tolm match counts", 0) == 0;
        if (counts ? !readcounts(text, &c, &why) : !parsepdn(text, &some, &why) || !pdncounts(some, &c, &why))
            return fail(shown(f, 200) + ": " + why);
        if (counts && !addcounts(&sum, c, &why))
            return fail(shown(f, 200) + " is " + why);
        games.insert(games.end(), some.begin(), some.end());
        if (c.lastround > 0)
            rounds.push_back({c.firstround, c.lastround, f});
    }
    // The PDN files' games together, so that a pair split between two is
    // still a pair.
    if (!games.empty() && (!pdncounts(games, &c, &why) || !addcounts(&sum, c, &why)))
        return fail("the PDN files: " + why);
    std::sort(rounds.begin(), rounds.end(), [](const Rounds& a, const Rounds& b) { return a.first < b.first; });
    for (size_t i = 1; i < rounds.size(); i++)
        if (rounds[i].first <= rounds[i - 1].last)
            return fail(shown(rounds[i - 1].path, 200) + " and " + shown(rounds[i].path, 200) + " both count round " +
                        std::to_string(rounds[i].first));
    if (sum.names[0].empty())
        return fail("the files hold no games");
    long played = sum.games.wins + sum.games.draws + sum.games.losses;
    std::printf("%s against %s: %ld games\n%s", sum.names[0].c_str(), sum.names[1].c_str(), played,
                resultcounts(countsresult(sum), o).c_str());
    return 0;
}

}  // namespace

int matchverb(const Args& args)
{
    // Every file operation of the runner reports its errors; this is the
    // last guard, so that one missed still ends in a line, not an abort.
    try {
        if (!args.empty() && args[0] == "stats")
            return stats(Args(args.begin() + 1, args.end()));
        return playmatch(args);
    } catch (const fs::filesystem_error& e) {
        return fail(shown(e.what(), 300));
    }
}
