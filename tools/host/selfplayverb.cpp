// tolm selfplay: training positions from games of the engine against
// itself, and a look into the files it writes.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "board/bitcount.h"
#include "host/common.h"
#include "host/enginelibrary.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/fen.h"
#include "notation/shown.h"
#include "selfplay/partjoin.h"
#include "selfplay/positionfile.h"
#include "selfplay/selfplayrunner.h"
#include "selfplay/workfolder.h"

namespace fs = std::filesystem;

namespace {

// The processors this process may run on.
int allowedcpucount()
{
    // Reads the calling thread's affinity mask, so a limit set by taskset or a cpuset lowers the
    // count. A cpu_set_t holds 1024 processors, so the result stays within the 1 to 1024 that
    // --concurrency accepts.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    // The call fails when, for one, the kernel's mask is wider than cpu_set_t. One game at a time
    // then still works.
    return 1;
}

// FNV-1a over a file's bytes, into h; false when it cannot be read.
bool digestfile(const std::string& path, uint64_t* h)
{
    // The hash is folded into what *h already holds, so the caller must seed it, and can chain
    // several inputs into one value.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char buffer[65536];
    // A short last block makes read() fail although it delivered bytes, hence the test of
    // gcount(). A file of 100000 bytes gives 65536, then 34464 with the stream failed, then 0,
    // which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); i++) {
            *h ^= static_cast<unsigned char>(buffer[i]);
            *h *= 0x100000001b3ull;
        }
    }
    return true;
}

// Sixteen digits, padded with zeros, so digests have one width; the seventeenth char of the buffer
// is for the terminating null.
std::string hex(uint64_t h)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// What the engines play with besides their settings: the library's bytes
// and those of the files in the data folder's engines/ (the book, a
// network), so that a rebuilt engine or a new network does not go on with
// a run of the old one.
bool enginedigest(const std::string& library, const std::string& data, std::string* digest)
{
    // The 64-bit FNV-1a starting value. Both hashes in this function must start from it, since
    // digestfile does not seed.
    uint64_t h = 0xcbf29ce484222325ull;
    if (!digestfile(library, &h))
        return false;
    *digest = hex(h);
    std::vector<fs::path> files;
    // With the error code a missing engines/ folder gives an empty walk instead of an exception,
    // and the digest is then the library's alone. Subfolders are not entered.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(data) / "engines", ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    if (files.empty())
        return true;
    // A directory is listed in no fixed order, and the hash depends on order; without the sort the
    // same files could give another digest.
    std::sort(files.begin(), files.end());
    h = 0xcbf29ce484222325ull;
    for (const fs::path& f : files) {
        // The file's name goes in before its bytes, ended by a null, so that a name cannot run
        // into the contents: "ab" holding "c" and "a" holding "bc" differ. Only the last part of
        // the path counts, so moving the data folder leaves the digest alone.
        for (char c : f.filename().string() + '\0') {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ull;
        }
        digestfile(f.string(), &h);
    }
    *digest += " engines/ " + hex(h);
    return true;
}

// Reads the options into a SelfplayOptions, settles what depends on several of them, and hands the
// result to runselfplay. Whatever can be refused early (ranges, the library, the openings) is
// checked before the work folder is made. Returns 0 when the run ends by itself, 1 when it fails
// and 130 when it was interrupted.
int play(const Args& args)
{
    VerbLine line("selfplay", "Games of the engine against itself from the openings, a few random plies added, each "
                              "move searched to a fixed depth; the quiet positions with their search value, the "
                              "game's result and the database's value go to a training file "
                              "(docs/training-data.md).");
    line.app.footer("The same command started again goes on with a stopped run; the file is the same for the same "
                    "seed and settings whatever the concurrency. tolm selfplay stats FILE describes a file.");
    // The options below write straight into this object, and their help texts quote its values as
    // defaults. A default must therefore be set before the add_option call that mentions it, as
    // concurrency is here.
    SelfplayOptions o;
    o.concurrency = allowedcpucount();
    // For games and positions 0 means not given, which works because their checks start at 1. The
    // rules count plies but the option counts moves a side, so the default is halved here and
    // doubled again after the reading.
    int games = 0, positions = 0, seed = 1, maxmoves = o.rules.maxplies / 2;
    std::string deck, adjudicate = "on", database = "on";
    std::vector<std::string> settings;
    o.out = "selfplay.bin";
    CLI::Option* gamesoption =
        line.app.add_option("--games", games, "play this many games (default 156, once round the deck)")
            ->check(wholenumber(1, INT_MAX));
    CLI::Option* positionsoption =
        line.app.add_option("--positions", positions, "play games until at least this many positions are written")
            ->check(wholenumber(1, INT_MAX))
            ->excludes(gamesoption);
    std::string range;
    // Kept as text, since its two numbers are checked against each other once the line is read. It
    // excludes both other ways of setting the run's length because it sets o.games itself.
    line.app
        .add_option("--range", range,
                    "play only games FIRST to LAST of the run, a part of it for another machine; tolm selfplay "
                    "join puts the parts together")
        ->type_name("FIRST-LAST")
        ->excludes(gamesoption)
        ->excludes(positionsoption);
    line.app
        .add_option("--depth", o.rules.depth,
                    "search every move to this depth, 1 to 30; the iterations go 3, 5, 7, ..., so an even depth "
                    "searches as the odd one above it (default " +
                        std::to_string(o.rules.depth) + ")")
        ->check(wholenumber(1, 30));
    line.app
        .add_option("--random-plies", o.randomplies,
                    "random legal plies after the opening, 0 to 40 (default " + std::to_string(o.randomplies) + ")")
        ->check(wholenumber(0, 40));
    line.app
        .add_option("--vary", o.variation.plies,
                    "varied plies, 0 to 40: at this many plies of the opening phase the move is drawn among those "
                    "the engine values within --vary-margin of the best (default 0)")
        ->check(wholenumber(0, 40));
    line.app
        .add_option("--vary-within", o.variation.within,
                    "the varied plies are chosen among this many plies after the random plies, 1 to 200 (default " +
                        std::to_string(o.variation.within) + ")")
        ->check(wholenumber(1, 200));
    line.app
        .add_option("--vary-margin", o.variation.margin,
                    "how far below the best value a varied ply's move may be, 0 to 400 (default " +
                        std::to_string(o.variation.margin) + ", about a fifth of a man)")
        ->check(wholenumber(0, 400));
    line.app
        .add_option("--openings", deck,
                    "the openings: move lines, FEN lines or a PDN file (default openings/three-move.txt of the "
                    "data folder, else of the source tree)")
        ->type_name("FILE");
    line.app
        .add_option("--concurrency", o.concurrency,
                    "games played at once, one engine process each, 1 to 1024 (default " +
                        std::to_string(o.concurrency) + ", the processors tolm may run on)")
        ->check(wholenumber(1, 1024));
    line.app.add_option("--seed", seed, "the seed of the random plies (default 1)")->check(wholenumber(0, INT_MAX));
    // A vector option would otherwise take several words after one --option. Here each --option
    // takes one NAME=VALUE, and the repeated ones are gathered in order.
    line.app.add_option("--option", settings, "sent to the engines as set NAME VALUE; give it once for each setting")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false)
        ->check(namevalue())
        ->option_text("NAME=VALUE");
    line.app
        .add_option("--maxmoves", maxmoves,
                    "moves a side before a game is drawn, 10 to 10000 (default " + std::to_string(maxmoves) + ")")
        ->check(wholenumber(10, 10000));
    line.app
        .add_option("--adjudicate", adjudicate,
                    "end a game at the first position the database knows, with its value (default on)")
        ->check(CLI::IsMember({"on", "off"}))
        ->option_text("on|off");
    line.app.add_option("--db", database, "let the engines see the endgame database (default on)")
        ->check(CLI::IsMember({"on", "off"}))
        ->option_text("on|off");
    line.app.add_option("--out", o.out, "the position file (default selfplay.bin; FILE.state beside it)")
        ->type_name("FILE");
    bool quiet = false;
    line.app.add_flag("--quiet", quiet, "no progress line on standard error");
    int status;
    if (!line.read(args, &status))
        return status;
    // Needs both values, so no check on a single option can do it. It also catches a --vary above
    // the default window when --vary-within is not given.
    if (o.variation.plies > o.variation.within)
        return line.refuse("--vary " + std::to_string(o.variation.plies) + " needs --vary-within of at least as many");
    o.games = games;
    o.positions = positions;
    // For a range o.games is the number of the last game, not a count: 101-200 gives first 101 and
    // games 200. The lower bound for the second number is the first, so 200-101 is refused, while
    // 7-7 is a run of one game.
    if (!range.empty()) {
        int first = 0, last = 0;
        size_t dash = range.find('-');
        if (dash == std::string::npos || !readint(range.substr(0, dash), 1, INT_MAX, &first) ||
            !readint(range.substr(dash + 1), first, INT_MAX, &last))
            return line.refuse("--range takes FIRST-LAST, games counted from 1, not '" + shown(range) + "'");
        o.first = first;
        o.games = last;
    } else if (games == 0 && positions == 0) {
        // Only when no length was asked for. With --positions alone o.games stays 0, so that the
        // position count decides the end.
        o.games = 156;
    }
    o.seed = static_cast<uint64_t>(seed);
    // Two plies to a move: --maxmoves 100 gives a limit of 200 plies.
    o.rules.maxplies = 2 * maxmoves;
    o.rules.adjudicate = adjudicate == "on";
    o.progress = !quiet;
    o.engine.path = librarypath();
    o.engine.library = true;
    o.engine.datafolder = datafolderpath();
    o.engine.database = database == "on";
    for (const std::string& s : settings) {
        // The first = ends the name, so a value with another one in it stays whole: A=b=c splits
        // into A and b=c.
        size_t eq = s.find('=');
        o.engine.options.push_back({s.substr(0, eq), s.substr(eq + 1)});
    }
    // Must come after the path and data folder are set, as it hashes what they point to. The
    // result goes into o.identity, by which a run is tied to this engine and its files.
    if (!enginedigest(o.engine.path, o.engine.datafolder, &o.identity))
        return line.refuse("cannot read the engine library " + o.engine.path);
    std::string error;
    if (deck.empty())
        deck = defaultdeck();
    if (!readopenings(deck, &o.openings, &error))
        return fail(error);
    // Resolved against the current folder once, so that the name no longer depends on the folder a
    // process runs in.
    o.out = fs::absolute(o.out).string();
    o.command = commandpath();
    // Not a fault, but a run without database values and adjudication is
    // rarely what was meant.
    if (o.engine.database && !quiet && !fs::exists(o.engine.datafolder + "/db/db2.idx"))
        std::fprintf(stderr, "tolm selfplay: no endgame database in %s/db: no database values, no adjudication\n",
                     shown(o.engine.datafolder, 200).c_str());
    // The options get only the folder's path, so this object has to stay in scope until
    // runselfplay has returned.
    WorkFolder work;
    if (!work.make(&error))
        return fail(error);
    o.workfolder = work.path();
    SelfplaySummary s;
    bool ok = runselfplay(o, &s, &error);
    if (!ok) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return 1;
    }
    // Counts only what this start added, not positions found from an earlier one. The test avoids
    // a division by zero when no time was measured.
    double rate = s.seconds > 0 ? s.newpositions / s.seconds : 0;
    if (s.newgames == 0 && s.complete)
        std::printf("%s: %ld games, %ld positions: complete already\n", shown(o.out, 200).c_str(), s.games,
                    s.positions);
    else
        std::printf("%s: %ld games, %ld positions (%ld games, %ld positions now, %.0f positions/s on %d slots)\n",
                    o.out.c_str(), s.games, s.positions, s.newgames, s.newpositions, rate, s.slots);
    // s.games counts from o.first: 30 games done of the range 101-200 give game 131 as the next.
    // 130 is the shell's usual status for a command stopped by Ctrl-C, so scripts can tell it from
    // a failure.
    if (s.interrupted) {
        std::printf("stopped: the same command goes on from game %ld\n", o.first + s.games);
        return 130;
    }
    return 0;
}

const char* dbname(int v)
{
    // The names stand in the order of the database values, which index them. The mask keeps the
    // index within the four entries whatever is passed.
    static const char* names[] = {"none", "win", "loss", "draw"};
    return names[v & 3];
}

// Goes through the file once and keeps only running totals and the previous record, so memory does
// not grow with the file. Listed records are printed during the pass, the summary after it.
int stats(const Args& args)
{
    VerbLine line("selfplay stats", "Counts of a self-play position file: positions, games and their results, "
                                    "database coverage, values and plies; --list prints records.");
    std::string path;
    int list = 0;
    line.app.add_option("FILE", path, "the position file")->required();
    line.app.add_option("--list", list, "print the first N records too, one a line")->check(wholenumber(1, INT_MAX));
    int status;
    if (!line.read(args, &status))
        return status;
    PositionReader reader;
    std::string error;
    if (!reader.open(path, &error))
        return fail(error);
    long positions = 0, games = 0;
    std::array<long, 3> results{};     // the games' results: black won, drawn, white won
    std::array<long, 3> sides{};       // records by result for the side to move: loss, draw, win
    std::array<long, 4> db{};          // records by database value
    long dbagree = 0, dbdisagree = 0;  // decided database values against the game's result
    // An ordered map, so the piece counts print in rising order and those that never occur are
    // left out.
    std::map<int, long> pieces;
    long absvalue = 0;
    int maxply = 0;
    PositionRecord r, previous;
    bool first = true;
    // next() returns false at the end of the file and on a fault alike; the error text, tested
    // after the loop, tells the two apart.
    while (reader.next(&r, &error)) {
        if (list > 0 && positions < list)
            std::printf("%s  value %d  result %d  db %s  ply %d  game %d\n", formatfen(r.position, r.colour).c_str(),
                        r.value, r.result, dbname(r.dbvalue), r.ply, r.game);
        positions++;
        // A game's records are together and their plies grow.
        if (first || r.game != previous.game || r.ply <= previous.ply) {
            games++;
            // A record's result is seen from the side to move, so it is turned round when white is
            // to move. With white to move and result 1, black is -1 and index 2, white won, is
            // counted.
            int black = r.colour == BLACK ? r.result : -r.result;
            results[static_cast<size_t>(1 - black)]++;
        }
        // Shifts -1, 0, 1 to the indexes 0, 1, 2.
        sides[static_cast<size_t>(r.result + 1)]++;
        db[static_cast<size_t>(r.dbvalue)]++;
        if (r.dbvalue == DBWIN || r.dbvalue == DBLOSS)
            ((r.dbvalue == DBWIN) == (r.result == 1) ? dbagree : dbdisagree)++;
        // The four bitboards together mark the occupied squares, so the bit count is the number of
        // pieces, men and kings of both colours.
        pieces[countbits(r.position.bm | r.position.bk | r.position.wm | r.position.wk)]++;
        // Without the absolute value, good and bad positions would cancel out in the mean.
        absvalue += std::abs(r.value);
        maxply = std::max(maxply, r.ply);
        previous = r;
        first = false;
    }
    // A fault part way through gives no totals, though records already listed have been printed.
    if (!error.empty())
        return fail(path + " " + error);
    std::printf("file %s\npositions %ld\ngames %ld: black won %ld, drawn %ld, white won %ld\n",
                shown(path, 200).c_str(), positions, games, results[0], results[1], results[2]);
    // The array runs loss, draw, win, so it is read backwards here.
    std::printf("for the side to move: %ld won, %ld drawn, %ld lost\n", sides[2], sides[1], sides[0]);
    std::printf("database values: %ld win, %ld loss, %ld draw, %ld none", db[DBWIN], db[DBLOSS], db[DBDRAW],
                db[DBNONE]);
    if (dbagree + dbdisagree > 0)
        std::printf(" (won or lost: %ld agree with the game's result, %ld do not)", dbagree, dbdisagree);
    // A file without records passes this point too; the mean is then printed as 0.0 rather than
    // divided by zero.
    std::printf("\nmean |value| %.1f, longest game %d plies\npieces:", positions ? double(absvalue) / positions : 0.0,
                maxply);
    for (const auto& [n, count] : pieces)
        std::printf(" %d:%ld", n, count);
    std::printf("\n");
    return 0;
}

// Only reads the command line and reports; joinparts does the joining. The two limits exclude each
// other, and 0 stands for one not given, so at most one of them reaches JoinTarget set.
int join(const Args& args)
{
    VerbLine line("selfplay join",
                  "Joins the parts of one self-play run, each played by tolm selfplay --range (on machines of a "
                  "cluster, say), into the file and state file that one process playing the whole run writes.");
    line.app.footer("Give the run's --games or --positions; without either the file holds every game the parts "
                    "hold. tolm selfplay goes on with the joined file as with any run's.");
    std::vector<std::string> parts;
    int games = 0, positions = 0;
    std::string out = "selfplay.bin";
    line.app.add_option("PART", parts, "the parts' position files, in any order (each with its .state)")->required();
    CLI::Option* gamesoption = line.app.add_option("--games", games, "the run's --games: the file holds games 1 to N")
                                   ->check(wholenumber(1, INT_MAX));
    line.app
        .add_option("--positions", positions,
                    "the run's --positions: the games from 1 on until they hold at least N positions")
        ->check(wholenumber(1, INT_MAX))
        ->excludes(gamesoption);
    line.app.add_option("--out", out, "the joined file (default selfplay.bin; FILE.state beside it)")
        ->type_name("FILE");
    int status;
    if (!line.read(args, &status))
        return status;
    JoinSummary s;
    std::string error;
    if (!joinparts(parts, JoinTarget{games, positions}, out, &s, &error)) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %ld games, %ld positions from %zu parts\n", shown(out, 200).c_str(), s.games, s.positions,
                s.parts);
    return 0;
}

}  // namespace

// Only the first word is looked at, and it is taken off before the sub-verb reads the rest.
// Anything else, no arguments included, goes to play, so a bare call starts a run with the
// defaults.
int selfplayverb(const Args& args)
{
    if (!args.empty() && args[0] == "stats")
        return stats(Args(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "join")
        return join(Args(args.begin() + 1, args.end()));
    return play(args);
}
