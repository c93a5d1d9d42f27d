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
#include "host/common.h"
#include "host/engine.h"
#include "host/fen.h"
#include "host/notation.h"
#include "host/verbs.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* USAGE =
    "usage: tolm book build [--from FILE] [--start] [--depth N | --time S] [--plies P] [--window W]\n"
    "                       [--size N] [--workers K] [--db on|off] [--out FILE] [--keep-work]\n"
    "       tolm book show [FEN] [--book FILE]\n"
    "       tolm book stats [--book FILE]";

std::string datapath(const std::string& relative)
{
    return (fs::path(datafolderpath()) / relative).string();
}

// The library: --engine, else libtolm.so beside the command.
std::string librarypath()
{
    // An absolute path names the same library whatever folder a process runs in.
    if (!enginepath.empty())
        return fs::absolute(enginepath).string();
    return besidecommand("libtolm.so");
}

// Turns the options into a BookBuildOptions, collects the root positions, settles the paths and
// leaves the work to buildbook. Bad options are refused before anything is built; a failed build
// returns 1.
int build(const Args& args)
{
    BookBuildOptions o;
    // hardware_concurrency may return 0 when the count is unknown, so at least one worker is kept.
    o.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string from;
    bool start = false, timed = false, depthgiven = false;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        bool more = i + 1 < args.size();
        if (a == "--start") {
            start = true;
        } else if (a == "--keep-work") {
            o.keepwork = true;
        } else if (a == "--quiet") {
            o.progress = false;
        } else if (!more) {
            // Options without a value are handled above, so each branch below may take args[++i]
            // without a bounds check of its own.
            return fail(USAGE);
        } else if (a == "--from") {
            from = args[++i];
        } else if (a == "--depth") {
            depthgiven = true;
            if (!readint(args[++i], 1, 97, &o.depth))
                return fail("--depth takes the depth to stop at, 1 to 97");
        } else if (a == "--time") {
            timed = true;
            // Mode 0 goes with the time budget; --depth leaves the mode at its default.
            o.mode = 0;
            if (!readseconds(args[++i], 3600, &o.seconds))
                return fail("--time takes seconds a position above 0 and at most 3600");
        } else if (a == "--plies") {
            if (!readint(args[++i], 1, 200, &o.plies))
                return fail("--plies takes a number of plies from 1 to 200");
        } else if (a == "--window") {
            if (!readint(args[++i], 0, 80, &o.window))
                return fail("--window takes a value difference from 0 to 80");
        } else if (a == "--size") {
            int size;
            if (!readint(args[++i], 1, 10000000, &size))
                return fail("--size takes a number of positions");
            o.size = size;
        } else if (a == "--workers") {
            if (!readint(args[++i], 1, 1024, &o.workers))
                return fail("--workers takes a number of processes from 1 to 1024");
        } else if (a == "--db") {
            std::string v = args[++i];
            if (v != "on" && v != "off")
                return fail("--db takes on or off");
            o.database = v == "on";
        } else if (a == "--out") {
            o.out = args[++i];
        } else {
            return fail(USAGE);
        }
    }
    // Checked after the loop, so the order in which the two were given does not matter.
    if (timed && depthgiven)
        return fail("give --depth or --time, not both");
    std::string error;
    if (!from.empty()) {
        if (!readopenings(from, &o.roots, &error))
            return fail(error);
    }
    // Without --from the start position is the only root. With --from it joins only on --start,
    // and then goes ahead of the file's openings.
    if (from.empty() || start) {
        Opening s;
        parsefen(STARTFEN, &s.position, &s.colour, &error);
        s.name = "start";
        o.roots.insert(o.roots.begin(), s);
    }
    if (o.out.empty())
        o.out = datapath(BOOKFILE);
    o.out = fs::absolute(o.out).string();
    // Derived from the absolute output path, so the two lie side by side: /b/x.book works in
    // /b/x.book.work.
    o.work = o.out + ".work";
    o.command = commandpath();
    o.engine = librarypath();
    o.datafolder = datafolderpath();
    // The index file stands for the whole database here, and a missing one is reported before the
    // build begins.
    if (o.database && !fs::exists(o.datafolder + "/db/db2.idx"))
        return fail("--db on needs an endgame database in " + o.datafolder + "/db");
    BookBuildSummary s;
    if (!buildbook(o, &s, &error)) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %ld records in %d slots from %ld positions, %.0f s\n", o.out.c_str(), s.records, s.slots,
                s.positions, s.seconds);
    return 0;
}

// Reads the book named by --book, else the data folder's.
bool openbook(const Args& args, size_t from, std::vector<BookEntry>* table, std::string* path, int* status)
{
    *path = datapath(BOOKFILE);
    // Options start at from, which is 1 when show has taken a FEN first. A repeated --book
    // overrides the earlier one; anything else is a usage error.
    for (size_t i = from; i < args.size(); i++) {
        if (args[i] == "--book" && i + 1 < args.size()) {
            *path = args[++i];
        } else {
            *status = fail(USAGE);
            return false;
        }
    }
    BookEntry* entries = nullptr;
    int count = 0;
    char why[256];
    if (!readbookfile(path->c_str(), &entries, &count, why, sizeof why)) {
        *status = fail(why);
        return false;
    }
    // The array that readbookfile hands out is released with delete[] here, so the table takes a
    // copy first.
    table->assign(entries, entries + count);
    delete[] entries;
    return true;
}

// Looks a position up by its keys and side to move, overwriting the globals hashkey and hashlock
// on the way. The result is null when the position is absent; otherwise it points into table and
// is valid only while table is left unchanged.
const BookEntry* entryof(const std::vector<BookEntry>& table, const Position& p, int colour)
{
    computehashkeys(p);
    int slot = findbookslot(table.data(), static_cast<int>(table.size()), hashkey, hashlock, booksideof(colour));
    return slot < 0 ? nullptr : &table[static_cast<size_t>(slot)];
}

int show(const Args& args)
{
    size_t optionsfrom = 0;
    std::string fen = STARTFEN;
    // rfind with position 0 tests only for a leading "--". A first argument without it is the FEN;
    // with it, the start position stays and option reading begins at 0.
    if (!args.empty() && args[0].rfind("--", 0) != 0) {
        fen = args[0];
        optionsfrom = 1;
    }
    Position p;
    int colour, status = 0;
    if (!readposition(fen, &p, &colour, &status))
        return status;
    std::vector<BookEntry> table;
    std::string path;
    if (!openbook(args, optionsfrom, &table, &path, &status))
        return status;
    const BookEntry* e = entryof(table, p, colour);
    Move list[MAXMOVES];
    int n = legalmoves(p, colour, list);
    if (e == nullptr) {
        std::printf("%s is not in the book\n", formatfen(p, colour).c_str());
        return 1;
    }
    // The record holds the move as an index into the list from legalmoves, so it has meaning only
    // with that function's order. An index of n or more is printed as no such move instead of
    // being read from the list.
    int index = bookmoveindex(e->info);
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
        Position q = p;
        domove(q, list[i]);
        // XOR with 3 swaps 1 and 2, the two sides, since the opponent is to move after the move.
        const BookEntry* s = entryof(table, q, colour ^ 3);
        // A stored value is from the view of the side to move, here the opponent, hence the sign
        // change: -12 at depth 9 is listed as 12 at depth 10. INT_MIN marks a successor without a
        // record.
        if (s)
            lines.push_back({movenotation(p, colour, list[i]), -bookvalue(s->info), bookdepth(s->info) + 1});
        else
            lines.push_back({movenotation(p, colour, list[i]), INT_MIN, 0});
    }
    // Value decides and depth breaks ties while depths stay below 100: 12 at depth 10 weighs 1210,
    // ahead of 12 at depth 8 with 1208 and 11 at depth 30 with 1130. The cast comes before the
    // multiplication because INT_MIN times 100 overflows an int. Equal weights keep the order of
    // legalmoves.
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

// Counts the records by scanning the slots, then walks the game breadth first from the start to
// see at which ply the book's positions lie. The difference between the two counts is reported at
// the end.
int stats(const Args& args)
{
    std::vector<BookEntry> table;
    std::string path;
    int status = 0;
    if (!openbook(args, 0, &table, &path, &status))
        return status;
    // Slot 0 shares its first byte with the count's text: it holds no
    // record. Empty slots are all zero.
    std::map<int, long> depths;
    long records = 0;
    for (size_t i = 1; i < table.size(); i++) {
        if (table[i].lock == 0 && table[i].info == 0)
            continue;
        records++;
        depths[bookdepth(table[i].info)]++;
    }
    // The percentage is taken over all slots, slot 0 included: 250 records in 1000 slots print as
    // 25% full.
    std::printf("%s: %zu slots, %ld records (%.0f%% full), %zu bytes\n", path.c_str(), table.size(), records,
                100.0 * static_cast<double>(records) / static_cast<double>(table.size()),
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
    std::set<std::pair<std::string, int>> seen;
    std::vector<std::pair<Position, int>> level{{start, colour}};
    long found = 0;
    std::printf("positions of the book by ply from the start:\n");
    for (int ply = 0; ply < MAXPLIES && !level.empty(); ply++) {
        std::vector<std::pair<Position, int>> next;
        long inbook = 0;
        for (const auto& [p, c] : level) {
            bool known = entryof(table, p, c) != nullptr;
            inbook += known;
            // A position outside the book is still expanded at plies 0, 1 and 2; from ply 3 on the
            // walk goes through book positions only, which keeps the levels from growing with the
            // whole game tree.
            if (!known && ply >= OPENPLIES)
                continue;
            Move list[MAXMOVES];
            int n = legalmoves(p, c, list);
            for (int i = 0; i < n; i++) {
                Position q = p;
                domove(q, list[i]);
                // The insertion succeeds only the first time, so a position reached by several
                // move orders is counted once, at the earliest ply. Without this, transpositions
                // would multiply from level to level.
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
    if (!args.empty())
        return fail("usage: tolm [--engine LIBRARY] [--data FOLDER] book worker");
    // The answers get a descriptor of their own, duplicated before any redirection, so pointing
    // standard output elsewhere later does not move them.
    int channel = dup(STDOUT_FILENO);
    FILE* answers = channel < 0 ? nullptr : fdopen(channel, "w");
    if (answers == nullptr)
        return fail("cannot set up the answer channel");
    const Engine* engine = requireengine("bookgen");
    if (engine == nullptr)
        return 1;
    // Values depend on the table's size: every worker searches with the
    // start-up's own 32 MB, whatever its settings say, so that a book is
    // the same on every machine.
    if (engine->enginecommand) {
        char reply[TOLM_REPLYSIZE] = "";
        engine->enginecommand("set hashsize 32", reply);
    }
    std::string line;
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
        // The FEN is read as one word, so it must hold no spaces. parsefen comes last: when an
        // earlier test fails, error is still empty and the reply shows the expected form instead.
        if (verb != "bookgen" || !(in >> fen >> mode >> depth >> seconds) || !parsefen(fen, &p, &colour, &error)) {
            std::fprintf(answers, "error %s\n", error.empty() ? "bookgen FEN MODE DEPTH SECONDS" : error.c_str());
            std::fflush(answers);
            // A bad request still gets exactly one reply line, and the worker goes on to the next
            // request.
            continue;
        }
        // Its progress goes to a scratch file, where the last summary line
        // tells the depth the search reached.
        FILE* scratch = std::tmpfile();
        // Text still buffered belongs to the old destination; without this flush it would end up
        // in the scratch file.
        std::fflush(stdout);
        // Kept so that standard output can be put back after the call, which has to happen for
        // every request.
        int saved = dup(STDOUT_FILENO);
        if (scratch)
            dup2(fileno(scratch), STDOUT_FILENO);
        TolmPosition position{p.bm, p.bk, p.wm, p.wk};
        int values[MAXMOVES] = {0};
        int best = engine->bookgen(&position, colour, nullptr, values, mode, depth, seconds);
        // Pushes the engine's last buffered output into the scratch file before the descriptor is
        // switched back; otherwise the summary line could be missing there.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        // The fallback when no summary is found: the depth asked for in mode 1, else 0.
        int reached = mode == 1 ? depth : 0;
        if (scratch) {
            std::string text;
            // The redirected descriptor shares its file offset with scratch, so after the engine's
            // writing it has to be set back to the beginning.
            std::rewind(scratch);
            char chunk[4096];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, scratch)) > 0)
                text.append(chunk, n);
            std::fclose(scratch);
            // The search runs from the end to get the last summary. The pattern is seven
            // characters long, so at + 7 is where the number starts: " depth 13 " gives 13.
            size_t at = text.rfind(" depth ");
            if (at != std::string::npos)
                reached = std::atoi(text.c_str() + at + 7);
        }
        Move list[MAXMOVES];
        int n = legalmoves(p, colour, list);
        // The count n tells the reader how many values follow: best 2, depth 13 and three moves
        // valued 4, 1 and 9 give "result 2 13 3 4 1 9".
        std::fprintf(answers, "result %i %i %i", best, reached, n);
        for (int i = 0; i < n; i++)
            std::fprintf(answers, " %i", values[i]);
        std::fprintf(answers, "\n");
        // Each answer is flushed at once, since a reader waiting for it before sending the next
        // request would otherwise wait forever.
        std::fflush(answers);
    }
    return 0;
}

}  // namespace

int bookverb(const Args& args)
{
    if (args.empty())
        return fail(USAGE);
    // The subcommand is dropped, so each handler finds its own arguments from index 0.
    Args rest(args.begin() + 1, args.end());
    if (args[0] == "build")
        return build(rest);
    if (args[0] == "show")
        return show(rest);
    if (args[0] == "stats")
        return stats(rest);
    if (args[0] == "worker")
        return worker(rest);
    if (args[0] == "--help") {
        std::printf("%s\n", USAGE);
        return 0;
    }
    return fail(USAGE);
}
