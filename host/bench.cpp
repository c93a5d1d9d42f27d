// The search benchmark: a fixed set of positions, each searched to a fixed
// depth from an empty table. The total node count is the search's
// signature: it is the same on every run and every machine, and changes
// only when the search or the evaluation does.
#include <cinttypes>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "board/movetext.h"
#include "egdb/database.h"
#include "host/common.h"
#include "host/engine.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "interface/analyze.h"
#include "interface/initengine.h"
#include "interface/settings.h"
#include "net/network.h"
#include "notation/fen.h"
#include "notation/shown.h"
#include "platform/clock.h"
#include "search/hashtable.h"
#include "search/statistics.h"

namespace
{

constexpr int DEFAULTDEPTH = 13;

// Openings, middle games, and endings with kings.
const char* const benchpositions[] = {
    "B:W21-32:B1-12",
    "W:W21-32:B1-10,12,15",
    "B:W19,21,22,24-32:B1-10,12,15",
    "W:W21-32:B1-8,10-12,14",
    "W:W21-32:B1-11,16",
    "W:W20,21,22,25,26,27,29,30,31,32:B1,2,3,4,5,7,8,12,14,15",
    "W:W19,21,22,25,27,28,29,30,31,32:B1,3,4,5,6,7,8,10,12,14",
    "B:W17,18,22,23,25,27,28,32:B1,4,5,8,10,12,13,16",
    "W:W17,19,20,21,23,24,25,26,29:B2,4,5,7,10,11,12,15,18",
    "W:W18,21,22,27,28,29,30,31,32:B1,3,4,5,6,9,12,13,15,19",
    "W:W20,21,27,29,30,31,32:B1,3,4,5,7,8,12,23",
    "W:W17,18,19,22,28,29:B4,8,9,10,12,13",
    "B:WK3,K7,21,28,32:B4,5,12,13,15,K26",
    "W:WK3,K17,18,28,29:B4,8,12,21,K32",
    "W:WK8,K11,20,25,29:B4,5,12,15,18,K28",
    "W:W15,K16,21,27,28,29,32:B1,4,9,13,K26",
    "B:WK19,K26:BK7,K11,14",
    "W:WK10:BK22,K27",
    "W:WK15,K24,30:BK1,K6,13,K28",
    "W:WK1,K2,K3:BK30,K31,K32",
};

} // namespace

int benchverb(const Args& args)
{
    VerbLine line("bench", "The fixed search benchmark: each position searched to DEPTH from an empty table, "
                           "the node counts, the speed, and their sum, the search's signature.");
    int depth = DEFAULTDEPTH;
    bool database = false;
    line.app
        .add_option("DEPTH", depth,
                    "the depth of every search, 1 to 97 plies (default " + std::to_string(DEFAULTDEPTH) + ")")
        ->check(wholenumber(1, 97));
    line.app.add_flag("--db", database, "search with the installed endgame database (the signature is without it)");
    std::string eval = "spec";
    line.app
        .add_option("--eval", eval,
                    "the evaluation: spec, or net for the network in engines/tolm.net (the signature is with spec)")
        ->check(CLI::IsMember({"spec", "net"}));
    int status;
    if (!line.read(args, &status))
        return status;

    // The signature is the search's alone: the installed database changes
    // what the search finds, so it takes part only when asked for.
    bool net = eval == "net";
    if ((database || net) && !datafolder.empty() && chdir(datafolder.c_str()) != 0)
        return fail("cannot enter the data folder " + shown(datafolder, 200));
    static char text[TEXTSIZE];
    double startup = clockms();
    withoutstdout([](void*) { initengine(text); }, nullptr);
    startup = clockms() - startup;
    // The saved setting does not count: the signature is the hand-written
    // evaluation's unless --eval net asks otherwise.
    evalsetting = net ? EVAL_NET : EVAL_SPEC;
    chooseevaluation();
    if (net && activenetwork == nullptr)
        return fail(networkstatus);
    if (net)
        std::printf("with the network (%s)\n", networkstatus);
    if (database)
        std::printf("with the %d-piece database (start-up %.0f ms)\n", maxpieces, startup);
    else
        maxpieces = 0;
    uint64_t total = 0;
    double start = clockms();
    int n = 0;
    for (const char* fen : benchpositions) {
        Position p;
        int colour;
        std::string error;
        if (!parsefen(fen, &p, &colour, &error))
            return fail(std::string("bad bench position ") + fen + ": " + error);
        clearhashtable();
        int staticvalue;
        Move best;
        int value = analyzeposition(p, colour, 1, depth, 0, &staticvalue, &best);
        char move[MOVETEXTSIZE];
        movetotext(best, p, colour, move);
        std::printf("%2d  nodes %10" PRIu64 "  value %5d  best %s  %s\n", ++n, nodes, value, move, fen);
        total += nodes;
    }
    double seconds = (clockms() - start) / 1000;
    double speed = seconds > 0 ? static_cast<double>(total) / seconds : 0;
    std::printf("depth %d  time %.2f s  speed %.0f nodes/s\n", depth, seconds, speed);
    std::printf("Bench: %" PRIu64 "\n", total);
    return 0;
}
