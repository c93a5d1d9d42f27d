// The verbs that build and check the endgame database files.
#include <cstdio>

#include "dbgen/dbgen.h"
#include "dbgen/dbverify.h"
#include "host/common.h"
#include "host/engine.h"
#include "host/fen.h"
#include "host/verbs.h"

namespace {

constexpr const char* DBGENUSAGE =
    "usage: tolm dbgen [--pieces N] [--threads T] [--out DIR] [--only CLASS | --plan] [--keep-work]";
constexpr const char* DBVERIFYUSAGE = "usage: tolm dbverify [DIR] [--threads T]";
constexpr const char* DBUSAGE = "usage: tolm db info | tolm db lookup FEN";

}  // namespace

// Starts from the default folder and lets the options overwrite fields, so a repeated --out counts
// with its last value. The whole line is read before rundbgen starts: a bad word returns without
// building anything.
int dbgenverb(const Args& args)
{
    DbgenOptions o;
    o.out = databasefolder();
    for (size_t i = 0; i < args.size(); i++) {
        // An option that needs a value but stands last matches none of the branches that take one,
        // so a final --out with no word after it ends in the usage text.
        bool more = i + 1 < args.size();
        if (args[i] == "--pieces" && more) {
            if (!readint(args[++i], 2, 6, &o.pieces))
                return fail("--pieces takes a number from 2 to 6");
        } else if (args[i] == "--threads" && more) {
            if (!readint(args[++i], 1, 1024, &o.threads))
                return fail("--threads takes a number from 1 to 1024");
        } else if (args[i] == "--out" && more) {
            o.out = args[++i];
        } else if (args[i] == "--only" && more) {
            o.only = args[++i];
        } else if (args[i] == "--plan") {
            o.plan = true;
        } else if (args[i] == "--keep-work") {
            o.keepwork = true;
        } else {
            return fail(DBGENUSAGE);
        }
    }
    // An empty word after --out gets this far, since the loop checks that a word is there and not
    // what it holds.
    if (o.out.empty())
        return fail("--out takes a folder");
    return rundbgen(o, stdout);
}

int dbverifyverb(const Args& args)
{
    DbverifyOptions o;
    o.folder = databasefolder();
    // One folder at most: once this is set, a second name falls through to the usage text, as do
    // an empty word and an unknown option.
    bool folder = false;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "--threads" && i + 1 < args.size()) {
            if (!readint(args[++i], 1, 1024, &o.threads))
                return fail("--threads takes a number from 1 to 1024");
        } else if (!folder && !args[i].empty() && args[i][0] != '-') {
            o.folder = args[i];
            folder = true;
        } else {
            return fail(DBVERIFYUSAGE);
        }
    }
    return rundbverify(o, stdout);
}

// What the engine finds installed, and the value it looks up for a
// position, through its text commands.
int dbverb(const Args& args)
{
    bool info = args.size() == 1 && args[0] == "info";
    bool lookup = args.size() == 2 && args[0] == "lookup";
    if (!info && !lookup)
        return fail(DBUSAGE);
    Position p;
    int colour = BLACK, status = 0;
    // The position is read before the engine is asked for; on failure the exit code is the one
    // left in status.
    if (lookup && !readposition(args[1], &p, &colour, &status))
        return status;
    const Engine* engine = requireengine("enginecommand");
    if (engine == nullptr)
        return 1;
    char reply[TOLM_REPLYSIZE] = "";
    // p is filled for a lookup alone, and formatfen is called in that case alone.
    std::string command = info ? "dbinfo" : "dblookup " + formatfen(p, colour);
    if (!engine->enginecommand(command.c_str(), reply)) {
        std::fprintf(stderr, "tolm: the engine does not answer '%s'\n", info ? "dbinfo" : "dblookup");
        return 1;
    }
    if (info) {
        std::printf("%s\n", reply);
        return 0;
    }
    std::string answer = reply;
    // Just the exact reply "unknown" is reworded; other replies go out as they came.
    std::printf("%s\n", answer == "unknown" ? "not covered" : answer.c_str());
    return 0;
}
