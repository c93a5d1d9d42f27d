// tolm match: two engines over the openings, with the runner as arbiter.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "host/common.h"
#include "host/engine.h"
#include "host/verbs.h"
#include "match/matchrunner.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* USAGE =
    "usage: tolm match ENGINE_A ENGINE_B [--openings FILE] [--range FIRST-LAST] [--shuffle SEED] [--rounds N]\n"
    "         [--time S | --clock BASE+INC] [--timemargin S] [--stall S] [--concurrency N] [--no-pin]\n"
    "         [--maxmoves N] [--adjudicate] [--sprt ELO0 ELO1 ALPHA BETA] [--pdn FILE] [--log FILE]\n"
    "         [--quiet] [--[a-|b-]option NAME=VALUE] [--[a-|b-]hash MB] [--[a-|b-]book on|off]\n"
    "         [--[a-|b-]db on|off] [--[a-|b-]data FOLDER] [--a-name NAME] [--b-name NAME]\n"
    "an engine is a library with the engine exports (a file ending in .so) or a program that speaks\n"
    "the line protocol of docs/engine-protocol.md (quote it with its arguments)";

// A library or a program: a name without a folder is looked for here, then
// beside the command (where libtolm.so is built).
bool readengine(const std::string& text, EngineSpec* spec, std::string* error)
{
    // The text is split at whitespace: the first word is the path and the rest are a program's
    // arguments, so a path with a space in it cannot be given.
    std::istringstream words(text);
    std::string path, word;
    words >> path;
    while (words >> word)
        spec->args.push_back(word);
    if (path.empty()) {
        *error = "an engine is a library or a program";
        return false;
    }
    fs::path found = path;
    // Just a bare name that is not in the current directory gets a second look beside the command;
    // a name with a slash is taken as it stands.
    if (path.find('/') == std::string::npos && !fs::exists(found)) {
        fs::path beside = besidecommand(path);
        if (fs::exists(beside))
            found = beside;
    }
    if (!fs::exists(found)) {
        *error = "no engine " + path;
        return false;
    }
    spec->path = fs::absolute(found).string();
    std::string name = found.filename().string();
    // "libtolm.so" has 10 characters and ".so" at 7, so it ends in it; "libtolm.so.1" passes by
    // the ".so." test. The size test must come first: for a name of two characters size() - 3
    // wraps round to npos, which is also what rfind returns when it finds nothing, and the two
    // would compare equal.
    spec->library = name.size() > 3 && (name.rfind(".so") == name.size() - 3 || name.find(".so.") != std::string::npos);
    if (spec->library && !spec->args.empty()) {
        *error = "a library takes no arguments: " + text;
        return false;
    }
    return true;
}

// Anything but the two exact words returns false and leaves value as it was.
bool onoff(const std::string& text, bool* value)
{
    if (text == "on" || text == "off") {
        *value = text == "on";
        return true;
    }
    return false;
}

bool readnumber(const std::string& text, double low, double high, double* value)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number: an empty one leaves end at the start, and "5x" leaves it at
    // the x. The range is tested as "not inside" because a NaN fails both comparisons and is
    // refused that way too.
    if (end == text.c_str() || *end != '\0' || !(v >= low && v <= high))
        return false;
    *value = v;
    return true;
}

// The deck: the data folder's openings/, else the one in the source tree.
std::string defaultdeck()
{
    fs::path here = fs::path(datafolderpath()) / "openings/three-move.txt";
    if (fs::exists(here))
        return here.string();
#ifdef TOLM_SOURCE_DIR
    return std::string(TOLM_SOURCE_DIR) + "/openings/three-move.txt";
#else
    return here.string();
#endif
}

// What the command line gave, beyond the options the runner takes directly. first and last count
// openings from 1 with both ends included; a last of 0 means up to the end of the deck, and an
// empty deck means the default one. matchverb turns these into the final list of openings.
struct Parsed {
    MatchOptions options;
    std::string deck;
    int first = 1, last = 0;
    int rounds = 1;
    bool shuffle = false;
    unsigned seed = 0;
};

// Options for one engine or both: "--a-hash", "--b-hash", "--hash".
bool engineoption(const std::string& name, const std::string& value, Parsed* p, std::string* error)
{
    std::vector<int> which;
    std::string base = name;
    // "--a-hash" gives engine 0 and the base "--hash", since substr(4) drops "--a-"; a plain
    // "--hash" keeps its name and goes to both engines. Messages use the full name as typed.
    if (name.rfind("--a-", 0) == 0 || name.rfind("--b-", 0) == 0) {
        which = {name[2] == 'a' ? 0 : 1};
        base = "--" + name.substr(4);
    } else {
        which = {0, 1};
    }
    for (int e : which) {
        EngineSpec& s = p->options.engines[static_cast<size_t>(e)];
        if (base == "--option") {
            // The first '=' divides the two parts, so "x=1=2" is the name x with the value "1=2".
            // An empty name, an empty value and any blank, tab or line break are refused.
            size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == value.size() ||
                value.find_first_of(" \t\n") != std::string::npos) {
                *error = name + " takes NAME=VALUE";
                return false;
            }
            s.options.push_back({value.substr(0, eq), value.substr(eq + 1)});
        } else if (base == "--hash") {
            // mb serves the range check alone; the engine option keeps the text as typed. Options
            // are appended, so giving one twice leaves two entries in the list.
            int mb;
            if (!readint(value, 1, 2047, &mb)) {
                *error = name + " takes a table size in MB from 1 to 2047";
                return false;
            }
            s.options.push_back({"hashsize", value});
        } else if (base == "--book") {
            bool on;
            if (!onoff(value, &on)) {
                *error = name + " takes on or off";
                return false;
            }
            // On: the book's stored move, the engine's default.
            s.options.push_back({"book", on ? "3" : "0"});
        } else if (base == "--db") {
            if (!onoff(value, &s.database)) {
                *error = name + " takes on or off";
                return false;
            }
        } else if (base == "--data") {
            s.datafolder = fs::absolute(value).string();
        } else if (base == "--name" && which.size() == 1) {
            s.name = value;
        } else {
            *error = "unknown option " + name;
            return false;
        }
    }
    return true;
}

// Reads the words from left to right, then checks what needs the whole line: the number of
// engines, the clash of time controls and the engines themselves. Options without a value, and
// --sprt with its four, are tested before the shared call to value, which takes the next word for
// all the others. What no branch knows goes to engineoption, which also reports unknown names.
bool parse(const Args& args, Parsed* p, std::string* error)
{
    MatchOptions& o = p->options;
    std::vector<std::string> engines;
    bool timed = false, clocked = false;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        // Moves i on to the word it takes, so the loop does not see that word again. a still
        // refers to the option itself, which the messages rely on.
        auto value = [&](std::string* v) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *v = args[++i];
            return true;
        };
        std::string v;
        // Words without a leading "--" are engines, in the order given: the first becomes engine
        // 0, the one "--a-" options address.
        if (a.rfind("--", 0) != 0) {
            engines.push_back(a);
        } else if (a == "--adjudicate") {
            o.adjudicate = true;
        } else if (a == "--no-pin") {
            o.pin = false;
        } else if (a == "--quiet") {
            o.status = false;
        } else if (a == "--sprt") {
            // The bounds test stands first so that the four reads after it stay inside args: with
            // --sprt at 0, five words are the least that pass. Equal ELO0 and ELO1 are refused as
            // well.
            if (i + 4 >= args.size() || !readnumber(args[i + 1], -1000, 1000, &o.elo0) ||
                !readnumber(args[i + 2], -1000, 1000, &o.elo1) || !readnumber(args[i + 3], 1e-6, 0.5, &o.alpha) ||
                !readnumber(args[i + 4], 1e-6, 0.5, &o.beta) || o.elo0 >= o.elo1) {
                *error = "--sprt takes ELO0 ELO1 ALPHA BETA, ELO0 below ELO1, ALPHA and BETA in (0, 0.5]";
                return false;
            }
            o.sprt = true;
            i += 4;
        } else if (!value(&v)) {
            return false;
        } else if (a == "--openings") {
            p->deck = v;
        } else if (a == "--range") {
            size_t dash = v.find('-');
            // The second number is read with the first as its lower limit, so the order of the two
            // reads matters: "11-20" passes, "20-11" does not, and "7-7" is a single opening.
            if (dash == std::string::npos || !readint(v.substr(0, dash), 1, 1000000, &p->first) ||
                !readint(v.substr(dash + 1), p->first, 1000000, &p->last)) {
                *error = "--range takes FIRST-LAST, openings counted from 1";
                return false;
            }
        } else if (a == "--rounds") {
            if (!readint(v, 1, 100000, &p->rounds)) {
                *error = "--rounds takes how many times to play the openings, 1 or more";
                return false;
            }
        } else if (a == "--shuffle") {
            int seed;
            if (!readint(v, 0, INT_MAX, &seed)) {
                *error = "--shuffle takes a seed, a whole number";
                return false;
            }
            p->shuffle = true;
            p->seed = static_cast<unsigned>(seed);
        } else if (a == "--time") {
            timed = true;
            if (!readseconds(v, 3600, &o.movetime)) {
                *error = "--time takes seconds a move above 0 and at most 3600";
                return false;
            }
        } else if (a == "--clock") {
            clocked = true;
            size_t plus = v.find('+');
            // "60+0.5" splits at the plus into a base of 60 and an increment of 0.5. The increment
            // may be 0, the base may not.
            if (plus == std::string::npos || !readseconds(v.substr(0, plus), 86400, &o.clockbase) ||
                !readnumber(v.substr(plus + 1), 0, 3600, &o.clockincrement)) {
                *error = "--clock takes BASE+INC in seconds, such as 60+0.5";
                return false;
            }
        } else if (a == "--timemargin") {
            if (!readnumber(v, 0, 3600, &o.timemargin)) {
                *error = "--timemargin takes seconds, 0 or more";
                return false;
            }
        } else if (a == "--stall") {
            if (!readseconds(v, 86400, &o.stall)) {
                *error = "--stall takes seconds above 0";
                return false;
            }
        } else if (a == "--concurrency") {
            if (!readint(v, 1, 1024, &o.concurrency)) {
                *error = "--concurrency takes a number of games from 1 to 1024";
                return false;
            }
        } else if (a == "--maxmoves") {
            int moves;
            if (!readint(v, 0, 100000, &moves)) {
                *error = "--maxmoves takes the moves a side before a draw, 0 for no limit";
                return false;
            }
            // The limit is given in moves a side and kept in plies: 100 becomes 200, and 0 stays 0
            // for no limit. The largest input gives 200000, well inside an int.
            o.maxplies = 2 * moves;
        } else if (a == "--pdn") {
            o.pdnpath = v;
        } else if (a == "--log") {
            o.logpath = v;
        } else if (!engineoption(a, v, p, error)) {
            return false;
        }
    }
    if (engines.size() != 2) {
        *error = "give two engines";
        return false;
    }
    // The two flags record that an option was typed, whatever its value, so the clash is found in
    // either order. A time margin still negative after the loop was not set by the user, since
    // --timemargin takes nothing below 0; an explicit 0 is therefore kept on a clock.
    if (timed && clocked) {
        *error = "give --time or --clock, not both";
        return false;
    }
    // On a clock the runner is the one to flag: 0.1 s unless set.
    if (clocked && o.timemargin < 0)
        o.timemargin = 0.1;
    // The engines are resolved last, after all options are in place, so an engine without its own
    // --data folder can be told by its empty field and gets the common one.
    for (size_t e = 0; e < 2; e++) {
        if (!readengine(engines[e], &o.engines[e], error))
            return false;
        if (o.engines[e].datafolder.empty())
            o.engines[e].datafolder = datafolderpath();
    }
    return true;
}

}  // namespace

// Checks everything it can before the match: the command line, the deck, the range and the
// database for adjudication. The work folder is made after those checks, so their early returns
// leave nothing to remove.
int matchverb(const Args& args)
{
    Parsed p;
    std::string error;
    if (args.empty())
        return fail(USAGE);
    // Looked for ahead of parsing, so --help works anywhere on the line, even beside words that
    // parse would refuse.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::printf("%s\n", USAGE);
            return 0;
        }
    if (!parse(args, &p, &error))
        return fail(error);
    MatchOptions& o = p.options;
    std::vector<Opening> all;
    std::string deck = p.deck.empty() ? defaultdeck() : p.deck;
    if (!readopenings(deck, &all, &error))
        return fail(error);
    // first is above 1 just when --range was given, and then last is at least first; with the
    // check below this keeps both iterators inside the deck. For "3-5" they are begin + 2 and
    // begin + 5, which is openings 3, 4 and 5.
    int last = p.last ? p.last : static_cast<int>(all.size());
    if (last > static_cast<int>(all.size()))
        return fail("--range goes past the " + std::to_string(all.size()) + " openings of " + deck);
    o.openings.assign(all.begin() + (p.first - 1), all.begin() + last);
    // The range is cut before the shuffle, so a seed changes the order of the chosen openings and
    // not which ones are played. The same seed gives the same order again with the same standard
    // library.
    if (p.shuffle) {
        std::mt19937 random(p.seed);
        std::shuffle(o.openings.begin(), o.openings.end(), random);
    }
    // Each round plays the openings again, in the same order.
    std::vector<Opening> once = o.openings;
    // The first round is already in the list, hence the start at 1: 10 openings and 3 rounds make
    // 30 entries. The separate copy is needed because a vector may not insert a range of its own
    // elements.
    for (int r = 1; r < p.rounds; r++)
        o.openings.insert(o.openings.end(), once.begin(), once.end());
    o.command = commandpath();
    o.adjudicatordata = datafolderpath();
    if (o.adjudicate && !fs::exists(o.adjudicatordata + "/db/db2.idx"))
        return fail("--adjudicate needs an endgame database in " + o.adjudicatordata + "/db");
    // mkdtemp writes the folder's real name over the X's, so this must be an array that can be
    // changed and not a pointer to a literal.
    char work[] = "/tmp/tolm-match-XXXXXX";
    if (mkdtemp(work) == nullptr)
        return fail("cannot make a work folder in /tmp");
    o.workfolder = work;
    MatchResult result;
    bool ok = runmatch(o, &result, &error);
    std::error_code ec;
    // Done before ok is looked at, so the folder goes after a failed match too. With the error
    // code passed in, a removal that fails does not throw and does not alter the result.
    fs::remove_all(work, ec);
    if (!ok) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s", resulttable(result, o).c_str());
    std::printf("games in %s, faults and their positions in %s\n", o.pdnpath.c_str(), o.logpath.c_str());
    return 0;
}
