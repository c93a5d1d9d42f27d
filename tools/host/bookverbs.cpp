// tolm book: build an opening book through the engine's bookgen, look
// into one, and the worker that the builder runs.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "book/bookformat.h"
#include "bookbuild/bookbuilder.h"
#include "files/fileopen.h"
#include "host/common.h"
#include "host/enginelibrary.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "notation/shown.h"
#include "process/processors.h"

namespace fs = std::filesystem;

namespace {

// Where book build writes without --out.
constexpr const char* BUILTBOOK = "book.bin";

std::string datapath(const std::string& relative)
{
    return (fs::path(datafolderpath()) / relative).string();
}

// Reads the options into o, settles the roots, checks the paths, then hands everything to
// buildbook. The checks come before the build so that a bad request is refused before any search
// is run.
int build(const Args& args)
{
    VerbLine line("book build", "Builds an opening book: every position within the plies of a root searched by the "
                                "engine's bookgen in worker processes, the moves near the best followed.");
    BookBuildOptions o;
    // Set before the options are declared, because --workers writes straight into o.workers:
    // without the option this value stays.
    o.workers = usableprocessors();
    std::string from;
    bool start = false;
    int size = 0;
    std::string database = "off";
    line.app.add_option("--from", from, "grow from the openings of FILE (move lines, FEN lines or PDN)")
        ->type_name("FILE");
    line.app.add_flag("--start", start, "grow from the start position too (without --from, from it alone)");
    CLI::Option* depth =
        line.app
            .add_option("--depth", o.depth,
                        "search each position to this depth, 1 to 97 (default " + std::to_string(o.depth) + ")")
            ->check(wholenumber(1, 97));
    CLI::Option* time = line.app.add_option("--time", o.seconds, "search each position this many seconds instead")
                            ->check(seconds(3600))
                            ->excludes(depth);
    line.app
        .add_option("--plies", o.plies,
                    "search the positions up to this many plies from a root, 1 to 200 (default " +
                        std::to_string(o.plies) + ")")
        ->check(wholenumber(1, 200));
    line.app
        .add_option("--window", o.window,
                    "follow the moves this close to the best value, 0 to 80 (default " + std::to_string(o.window) + ")")
        ->check(wholenumber(0, 80));
    line.app
        .add_option("--size", size, "search at most this many positions, those nearest the best (default no limit)")
        ->check(wholenumber(1, 10000000));
    line.app
        .add_option("--workers", o.workers,
                    "worker processes, 1 to 1024 (default one a processor this process may use)")
        ->check(wholenumber(1, 1024));
    line.app.add_option("--db", database, "let the workers use the endgame database (default off)")
        ->check(CLI::IsMember({"on", "off"}));
    line.app.add_option("--out", o.out, "the book file (default " + std::string(BUILTBOOK) + " in the current folder)")
        ->type_name("FILE");
    line.app.add_flag("--keep-work", o.keepwork, "keep the work file of finished positions (FILE.work) afterwards");
    bool quiet = false;
    line.app.add_flag("--quiet", quiet, "no progress on standard error");
    int status;
    if (!line.read(args, &status))
        return status;
    // --time and --depth exclude each other, so the presence of --time alone decides the mode. The
    // worker treats mode 1 as a search to a fixed depth.
    if (time->count() > 0)
        o.mode = 0;
    // The option's check refuses 0, so 0 here can only mean that --size was not given, which is no
    // limit.
    o.size = size;
    o.database = database == "on";
    o.progress = !quiet;
    std::string error;
    if (!from.empty()) {
        if (!readopenings(from, &o.roots, &error))
            return fail(error);
    }
    // Without --from the start position is the only root. With --from alone the openings are the
    // roots, and with --start as well the start position goes in front of them.
    if (from.empty() || start) {
        Opening s;
        parsefen(STARTFEN, &s.position, &s.colour, &error);
        s.name = "start";
        o.roots.insert(o.roots.begin(), s);
    }
    // A build never replaces the engine's book unless told to: the data
    // folder's engines/book.bin is, in a checkout, the book that ships.
    if (o.out.empty())
        o.out = BUILTBOOK;
    // Made absolute before the work file's name is derived and the paths are compared: book.bin in
    // /tmp/x becomes /tmp/x/book.bin, with /tmp/x/book.bin.work beside it.
    o.out = fs::absolute(o.out).string();
    o.work = o.out + ".work";
    // The output is a file (a rename over a FIFO or a device would put a
    // file in its place) and none of the inputs.
    for (const std::string& output : {o.out, o.work})
        if (!replaceable(output, &error))
            return line.refuse(cannot("write", output, error));
    // Both outputs are compared with each input, since writing either one over the openings, the
    // engine library or this command would destroy it. An empty path, such as from without --from,
    // is skipped.
    for (const std::string& input : {from, librarypath(), commandpath()})
        if (!input.empty() && (samefile(o.out, input) || samefile(o.work, input)))
            return line.refuse("--out " + shown(o.out, 200) + " is an input of the build (" + shown(input, 200) + ")");
    o.command = commandpath();
    o.engine = librarypath();
    o.datafolder = datafolderpath();
    if (o.database && !fs::exists(o.datafolder + "/db/db2.idx"))
        return line.refuse("--db on needs an endgame database in " + shown(o.datafolder, 200) + "/db");
    BookBuildSummary s;
    // A build that fails returns 1, unlike the 2 that fail() gives for bad input.
    if (!buildbook(o, &s, &error)) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %ld records in %d slots from %ld positions, %.0f s\n", shown(o.out, 200).c_str(), s.records,
                s.slots, s.positions, s.seconds);
    return 0;
}

// The book file: --book, else the data folder's; empty until given, as
// the default follows --data.
void addbook(VerbLine& line, std::string* path)
{
    line.app.add_option("--book", *path, "the book file (default " + std::string(BOOKFILE) + " of the data folder)")
        ->type_name("FILE");
}

// Loads the whole book into table. An empty *path is replaced by the default, and the caller sees
// the change: stats prints that path and asks for the file's size. On failure the reason is
// printed, *status is set and table is left alone.
bool openbook(std::string* path, std::vector<BookEntry>* table, int* status)
{
    if (path->empty())
        *path = datapath(BOOKFILE);
    BookEntry* entries = nullptr;
    int count = 0;
    char why[256];
    if (!readbookfile(path->c_str(), &entries, &count, why, sizeof why)) {
        // The reason names the file as given: quoted, like any outside input.
        std::string reason = why;
        size_t at = reason.find(*path);
        if (at != std::string::npos)
            reason.replace(at, path->size(), shown(*path, 200));
        *status = fail(reason);
        return false;
    }
    // The entries are copied in file order, so an index into table is the book's slot number,
    // which findbookslot relies on. The array that readbookfile allocated is then ours to free.
    table->assign(entries, entries + count);
    delete[] entries;
    return true;
}

// Looks a position up by its hash keys and the side to move, and returns null when the book lacks
// it. The pointer goes into table itself, so it holds only while the vector lives and is not
// resized. Each call overwrites the shared hashkey and hashlock.
const BookEntry* entryof(const std::vector<BookEntry>& table, const Position& p, int colour)
{
    computehashkeys(p);
    int slot = findbookslot(table.data(), static_cast<int>(table.size()), hashkey, hashlock, booksideof(colour));
    return slot < 0 ? nullptr : &table[static_cast<size_t>(slot)];
}

int show(const Args& args)
{
    VerbLine line("book show", "A position's book record, and its moves best first as the engine weighs them.");
    std::string fen = STARTFEN, path;
    line.app.add_option("FEN", fen, "the position (default the start)");
    addbook(line, &path);
    int status;
    if (!line.read(args, &status))
        return status;
    Position p;
    int colour;
    if (!readposition(fen, &p, &colour, &status))
        return status;
    std::vector<BookEntry> table;
    if (!openbook(&path, &table, &status))
        return status;
    const BookEntry* e = entryof(table, p, colour);
    Move list[MAXMOVES];
    // A record names its move by its place in this list, so the index below has meaning only
    // against the order legalmoves gives for the same position and side.
    int n = legalmoves(p, colour, list);
    if (e == nullptr) {
        std::printf("%s is not in the book\n", formatfen(p, colour).c_str());
        return 1;
    }
    int index = bookmoveindex(e->info);
    // An index beyond the legal moves is reported in words; without the test, list would be read
    // past its filled part.
    std::printf("%s: book move %s, value %i, depth %i\n", formatfen(p, colour).c_str(),
                index < n ? movenotation(p, colour, list[index]).c_str() : "(no such move)", bookvalue(e->info),
                bookdepth(e->info));
    // The successors as the engine weighs them: each one's value from the
    // mover's side and its depth one more, best first.
    struct Line {
        std::string move;
        int value, depth;
    };
    std::vector<Line> lines;
    for (int i = 0; i < n; i++) {
        // domove changes the position it is given, so each move is played on a fresh copy of p.
        Position q = p;
        domove(q, list[i]);
        // The other side is to move after the move: colour ^ 3 turns 1 into 2 and 2 into 1.
        const BookEntry* s = entryof(table, q, colour ^ 3);
        // The record's value is from the opponent's side, so its sign is turned: a successor with
        // value 12 at depth 10 shows as -12 at depth 11. INT_MIN marks a move whose successor has
        // no record.
        if (s)
            lines.push_back({movenotation(p, colour, list[i]), -bookvalue(s->info), bookdepth(s->info) + 1});
        else
            lines.push_back({movenotation(p, colour, list[i]), INT_MIN, 0});
    }
    // Value counts first and depth only breaks ties, as long as depths stay below 100: value 5 at
    // depth 3 weighs 503 and beats value 4 at depth 20 with 420. The arithmetic is done in long
    // because INT_MIN * 100 does not fit an int. Moves without a record sink to the end, and equal
    // ones keep the order of legalmoves.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return static_cast<long>(a.value) * 100 + a.depth > static_cast<long>(b.value) * 100 + b.depth;
    });
    for (const Line& l : lines) {
        if (l.value == INT_MIN)
            std::printf("  %-8s not in the book\n", l.move.c_str());
        else
            std::printf("  %-8s value %5i  depth %i\n", l.move.c_str(), l.value, l.depth);
    }
    return 0;
}

// Works in two passes: the first counts the records slot by slot, the second walks the game from
// the start and looks each position up. The difference between the two counts is what the walk did
// not reach.
int stats(const Args& args)
{
    VerbLine line("book stats", "A book's size, its records by search depth and its positions by ply from the start.");
    std::string path;
    addbook(line, &path);
    int status;
    if (!line.read(args, &status))
        return status;
    std::vector<BookEntry> table;
    if (!openbook(&path, &table, &status))
        return status;
    // Slot 0 shares its first byte with the count's text: it holds no
    // record. Empty slots are all zero.
    std::map<int, long> depths;
    long records = 0;
    for (size_t i = 1; i < table.size(); i++) {
        if (table[i].lock == 0 && table[i].info == 0)
            continue;
        records++;
        // The map keeps its keys sorted, so the depths are printed in rising order with no further
        // step.
        depths[bookdepth(table[i].info)]++;
    }
    std::printf("%s: %zu slots, %ld records (%.0f%% full), %zu bytes\n", shown(path, 200).c_str(), table.size(),
                records, 100.0 * static_cast<double>(records) / static_cast<double>(table.size()),
                static_cast<size_t>(fs::file_size(path)));
    std::printf("records by search depth:\n");
    for (const auto& [d, n] : depths)
        std::printf("  depth %3i: %ld\n", d, n);
    // Positions by their distance from the start, found by walking the
    // book's positions from the start (the first plies through every move,
    // so that books grown from openings are found too).
    constexpr int OPENPLIES = 3, MAXPLIES = 200;
    Position start;
    int colour;
    std::string error;
    parsefen(STARTFEN, &start, &colour, &error);
    // Keyed by the FEN and the side to move, so a position reached through several move orders is
    // counted once, at the earliest ply that reaches it.
    std::set<std::pair<std::string, int>> seen;
    // The walk goes breadth first: level holds the positions at the current ply, and next gathers
    // those one ply further.
    std::vector<std::pair<Position, int>> level{{start, colour}};
    long found = 0;
    std::printf("positions of the book by ply from the start:\n");
    for (int ply = 0; ply < MAXPLIES && !level.empty(); ply++) {
        std::vector<std::pair<Position, int>> next;
        long inbook = 0;
        for (const auto& [p, c] : level) {
            bool known = entryof(table, p, c) != nullptr;
            inbook += known;
            // Plies 0 to 2 are expanded whether or not the book knows them; from ply 3 on, an
            // unknown position ends its branch. A book grown from a three-move opening is thus
            // found at ply 3 though nothing before it has a record. Without this limit the walk
            // would follow the entire game tree.
            if (!known && ply >= OPENPLIES)
                continue;
            Move list[MAXMOVES];
            int n = legalmoves(p, c, list);
            for (int i = 0; i < n; i++) {
                Position q = p;
                domove(q, list[i]);
                // insert reports true only for a pair not seen before, so repeats never enter the
                // next level.
                if (seen.insert({formatfen(q, c ^ 3), c ^ 3}).second)
                    next.push_back({q, c ^ 3});
            }
        }
        if (inbook)
            std::printf("  ply %3i: %ld\n", ply, inbook);
        found += inbook;
        level = next;
    }
    if (found < records)
        std::printf("  not reached from the start: %ld\n", records - found);
    return 0;
}

// The builder's worker: bookgen on request, its progress kept off the
// answer channel.
int worker(const Args& args)
{
    VerbLine commandline("book worker", "The book builder's worker: bookgen searches asked for on standard input, "
                                        "answered on standard output.");
    int status;
    if (!commandline.read(args, &status))
        return status;
    // A private copy of standard output, taken before any search. Descriptor 1 is pointed
    // elsewhere during each search, while answers keeps leading to the builder.
    int channel = dup(STDOUT_FILENO);
    FILE* answers = channel < 0 ? nullptr : fdopen(channel, "w");
    if (answers == nullptr)
        return fail("cannot set up the answer channel");
    const Engine* engine = requireengine("bookgen");
    if (engine == nullptr)
        return EXIT_NOENGINE;
    // Values depend on the table's size: every worker searches with the
    // start-up's own 32 MB, whatever its settings say, so that a book is
    // the same on every machine.
    if (engine->enginecommand) {
        char reply[TOLM_REPLYSIZE] = "";
        engine->enginecommand("set hashsize 32", reply);
    }
    std::string line;
    // Runs until "quit" or the end of input, so the worker also ends when its input is closed.
    // Every other line gets exactly one answer line, either "result" or "error".
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string verb, fen;
        int mode = 1, depth = 1;
        double seconds = 1;
        in >> verb;
        if (verb == "quit")
            break;
        Position p;
        int colour;
        std::string error;
        // The FEN is read as one word, so it must contain no spaces. error stays empty when the
        // request's form is wrong, and then the expected form is sent; otherwise parsefen's reason
        // is.
        if (verb != "bookgen" || !(in >> fen >> mode >> depth >> seconds) || !parsefen(fen, &p, &colour, &error)) {
            std::fprintf(answers, "error %s\n", error.empty() ? "bookgen FEN MODE DEPTH SECONDS" : error.c_str());
            std::fflush(answers);
            continue;
        }
        // Its progress goes to a scratch file, where the last summary line
        // tells the depth the search reached.
        FILE* scratch = std::tmpfile();
        // Text still buffered must leave before descriptor 1 changes, or it would end up in the
        // scratch file and be read as the engine's progress.
        std::fflush(stdout);
        int saved = dup(STDOUT_FILENO);
        if (scratch)
            dup2(fileno(scratch), STDOUT_FILENO);
        TolmPosition position{p.bm, p.bk, p.wm, p.wk};
        int values[MAXMOVES] = {0};
        int best = engine->bookgen(&position, colour, nullptr, values, mode, depth, seconds);
        // Needed before the descriptor is restored: progress still in the buffer would otherwise
        // come out on the answer channel, between the answers.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        // The fallback when no depth is found in the progress text: the depth asked for in mode 1,
        // else 0.
        int reached = mode == 1 ? depth : 0;
        // The scratch file has just been written through the shared descriptor and stands at its
        // end, so it is rewound and then read whole.
        if (scratch) {
            std::string text;
            std::rewind(scratch);
            char chunk[4096];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, scratch)) > 0)
                text.append(chunk, n);
            std::fclose(scratch);
            size_t at = text.rfind(" depth ");
            // " depth " is 7 characters long, so the number starts at at + 7; atoi stops at the
            // first character that is no digit, and " depth 15 " followed by more text gives 15.
            if (at != std::string::npos)
                reached = std::atoi(text.c_str() + at + 7);
        }
        Move list[MAXMOVES];
        int n = legalmoves(p, colour, list);
        // The answer is bookgen's return value, the depth reached, the number of legal moves and
        // one value for each: return value 2, depth 15 and moves valued 4, 0 and 9 give "result 2
        // 15 3 4 0 9".
        std::fprintf(answers, "result %i %i %i", best, reached, n);
        for (int i = 0; i < n; i++)
            std::fprintf(answers, " %i", values[i]);
        std::fprintf(answers, "\n");
        // The builder waits for this line, which would otherwise sit in the stream's buffer while
        // both sides wait for each other.
        std::fflush(answers);
    }
    return 0;
}

}  // namespace

int bookverb(const Args& args)
{
    struct Subverb {
        const char* name;
        int (*run)(const Args&);
        const char* about;
    };
    // An empty about text keeps a subverb out of the help while it can still be called.
    static const Subverb subverbs[] = {
        {"build", build, "build a book through the engine's bookgen"},
        {"show", show, "a position's record and its moves"},
        {"stats", stats, "a book's size, depths and plies"},
        {"worker", worker, ""},
    };
    // The subverb reads the other words, --engine and --data among them
    // wherever they stand; only their values cannot name it.
    for (size_t i = 0; i < args.size() && args[i] != "--"; i++) {
        // Steps over the option's value as well: in "--data show stats" the word show is a folder,
        // and stats is the subverb.
        if (args[i] == "--engine" || args[i] == "--data") {
            i++;
            continue;
        }
        for (const Subverb& s : subverbs) {
            if (args[i] == s.name) {
                Args rest = args;
                // Only the subverb's own word is removed, so options standing before it still
                // reach its VerbLine: "--data X stats" becomes "--data X".
                rest.erase(rest.begin() + static_cast<long>(i));
                return s.run(rest);
            }
        }
    }
    VerbLine line("book", "The opening book: build one, look into one (tolm book SUBCOMMAND --help for each).");
    // The worker is the builder's own, left out of the list.
    for (const Subverb& s : subverbs)
        if (s.about[0] != '\0')
            line.app.add_subcommand(s.name, s.about);
    // Lets unknown words through the parser, so that they can be named in the refusal below.
    line.app.allow_extras();
    int status;
    if (!line.read(args, &status))
        return status;
    std::vector<std::string> stray = line.app.remaining();
    if (!stray.empty())
        return line.refuse("say build, show or stats, not '" + shown(stray.front()) + "'");
    return line.refuse("say build, show or stats");
}
