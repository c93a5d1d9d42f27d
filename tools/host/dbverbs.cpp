// The verbs that build and check the endgame database files.
#include <algorithm>
#include <cstdio>
#include <string>

#include "dbgen/dbgen.h"
#include "dbgen/dbverify.h"
#include "host/common.h"
#include "host/datafolders.h"
#include "host/dbchecks.h"
#include "host/enginelibrary.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/fen.h"
#include "notation/shown.h"

namespace {

// CLI11 keeps a reference to the int and writes it while the line is read, so it has to outlive
// line.read. Without the option the value it came with stands.
void addthreads(VerbLine& line, int* threads)
{
    line.app
        .add_option("--threads", *threads, "worker threads, 1 to 1024 (default one a processor this process may use)")
        ->check(wholenumber(1, 1024));
}

}  // namespace

// Collects the options in o and leaves the build, and then the exit status, to rundbgen. The tests
// that need more than one option's own value come after line.read, when it is known what was
// given.
int dbgenverb(const Args& args)
{
    VerbLine line("dbgen", "Builds the endgame database: every class up to the piece count, then the files.");
    DbgenOptions o;
    line.app.add_option("--pieces", o.pieces, "the largest piece count, 2 to 8 (default 6)")->check(wholenumber(2, 8));
    addthreads(line, &o.threads);
    // Empty until given: the default follows --data.
    o.out.clear();
    CLI::Option* out = line.app.add_option("--out", o.out, "the folder of the files (default db/ of the data folder)")
                           ->type_name("DIR");
    CLI::Option* plan =
        line.app.add_flag("--plan", o.plan, "list the classes in build order with the classes each needs");
    // --plan lists the classes and --only builds one, so CLI11 refuses the two together.
    line.app.add_option("--only", o.only, "build just this class, from the work files of the classes it needs")
        ->type_name("CLASS")
        ->excludes(plan);
    line.app.add_flag("--keep-work", o.keepwork, "keep the work folder (DIR/work) afterwards");
    // The lower bound shuts out zero and negative sizes but lets fractions of a gigabyte through.
    line.app
        .add_option("--memory", o.memory,
                    "gigabytes the build may hold; a class that needs more is worked on in its file, mapped from "
                    "disk (default three quarters of the memory this process may use)")
        ->type_name("GB")
        ->check(CLI::Range(0.000001, 1e6));
    int status;
    // When read returns false the verb is over, and status holds what to return.
    if (!line.read(args, &status))
        return status;
    // count() tells an absent --out from --out "", which is refused instead of quietly becoming
    // the default. dbgenfolder is called only when the default is wanted, since it may create the
    // user's folder and links in it.
    if (out->count() == 0)
        o.out = dbgenfolder();
    else if (o.out.empty())
        return line.refuse("--out takes a folder");
    return rundbgen(o, stdout);
}

int dbverifyverb(const Args& args)
{
    VerbLine line("dbverify", "Checks the endgame database files: checksums, and every value read back.");
    DbverifyOptions o;
    // Cleared like dbgen's o.out, so that an empty folder after the reading means the default,
    // which databasefolder gives once the data folder is settled.
    o.folder.clear();
    line.app.add_option("DIR", o.folder, "the database folder (default db/ of the data folder)");
    addthreads(line, &o.threads);
    line.app.add_option("--sample", o.sample, "check one position in N of each slice (default 1: all)")
        ->check(wholenumber(1, 1000000000));
    std::string only;
    CLI::Option* onlygiven =
        line.app
            .add_option("--only", only,
                        "check the values of these classes only, separated by commas (2121,0303); every file is "
                        "still read and its layout checked")
            ->type_name("CLASSES");
    int status;
    if (!line.read(args, &status))
        return status;
    if (o.folder.empty())
        o.folder = databasefolder();
    // "2121,0303" gives 2121 with at moving to 5, then 0303 with at moving to 10, past the length
    // of 9. The test is <= and not <, so that the empty piece after a last comma, as in "2121,",
    // is seen and refused; an empty argument is refused the same way.
    for (size_t at = 0; onlygiven->count() > 0 && at <= only.size();) {
        size_t comma = std::min(only.find(',', at), only.size());
        o.only.push_back(only.substr(at, comma - at));
        if (o.only.back().empty())
            return line.refuse("--only takes classes separated by commas (2121,0303), not '" + shown(only) + "'");
        at = comma + 1;
    }
    return rundbverify(o, stdout);
}

// What the engine finds installed, and the value it looks up for a
// position, through its text commands.
int dbverb(const Args& args)
{
    VerbLine line("db", "The installed endgame database: what the engine finds (info), a position's value (lookup).");
    std::string what, fen;
    line.app
        .add_option("info|lookup", what,
                    "info: the files, slices and cache the engine finds; lookup: win, loss, draw or not "
                    "covered for the side to move of FEN")
        ->required();
    CLI::Option* given = line.app.add_option("FEN", fen, "the position to look up");
    int status;
    if (!line.read(args, &status))
        return status;
    bool info = what == "info";
    bool lookup = what == "lookup";
    // The first word is tested here and not by the parser, as are the FEN that lookup needs and
    // info must not have.
    if (!info && !lookup)
        return line.refuse("say info or lookup FEN, not '" + shown(what) + "'");
    if (info && given->count() > 0)
        return line.refuse("info takes nothing more, not '" + shown(fen) + "'");
    if (lookup && given->count() == 0)
        return line.refuse("lookup takes a FEN");
    Position p;
    int colour = BLACK;
    // Only lookup fills p and colour, and only lookup's command below uses them. On a bad FEN
    // readposition has set the status to return.
    if (lookup && !readposition(fen, &p, &colour, &status))
        return status;
    // Comes after the tests of the command line, so a mistyped one is refused without loading the
    // engine.
    const Engine* engine = requireengine("enginecommand");
    if (engine == nullptr)
        return EXIT_NOENGINE;
    char reply[TOLM_REPLYSIZE] = "";
    std::string command = info ? "dbinfo" : "dblookup " + formatfen(p, colour);
    // Zero means that the engine did not handle the command. The message names the command without
    // its FEN.
    if (!engine->enginecommand(command.c_str(), reply)) {
        std::fprintf(stderr, "tolm: the engine does not answer '%s'\n", info ? "dbinfo" : "dblookup");
        return 1;
    }
    if (info) {
        std::printf("%s\n%s%s", reply, checklines().c_str(), folderlines().c_str());
        return 0;
    }
    // "unknown" is the engine's word for a position outside its database, and other answers are
    // printed as they come. Both return 0, so a script has to read the text to tell them apart.
    std::string answer = reply;
    std::printf("%s\n", answer == "unknown" ? "not covered" : answer.c_str());
    return 0;
}
