// The search benchmark: a fixed set of positions, each searched to a fixed
// depth from an empty table. The total node count is the search's
// signature: it is the same on every run and every machine, and changes
// only when the search or the evaluation does.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/movetext.h"
#include "egdb/database.h"
#include "host/common.h"
#include "host/enginelibrary.h"
#include "host/threadrange.h"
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
#include "search/searchthreads.h"
#include "search/statistics.h"

namespace {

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

}  // namespace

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
    std::string eval = "classic";
    line.app
        .add_option("--eval", eval,
                    "the evaluation: classic (the hand-written one), or net for the network in engines/tolm.net "
                    "(the signature is with classic)")
        ->check(evaluationchoice());
    int threads = 1;
    line.app
        .add_option("--threads", threads,
                    "search threads, " + threadrange() +
                        "; default 1, with more the node counts vary from run to run, and the line of each position "
                        "shows its time to the depth")
        ->check(wholenumber(1, maxthreadshere()));
    std::string positionfile;
    line.app.add_option("--positions", positionfile, "search the positions of this file instead, one FEN a line");
    int status;
    if (!line.read(args, &status))
        return status;
    std::vector<std::string> fens(std::begin(benchpositions), std::end(benchpositions));
    if (!positionfile.empty()) {
        std::ifstream in(positionfile);
        if (!in)
            return fail("cannot read " + shown(positionfile, 200));
        fens.clear();
        for (std::string text; std::getline(in, text);)
            if (!text.empty() && text[0] != '#')
                fens.push_back(text);
    }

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
    evalsetting = net ? EVAL_NET : EVAL_CLASSIC;
    chooseevaluation();
    // Nor does the saved thread count.
    if (setsearchthreads(threads) != threads)
        return fail("cannot start " + std::to_string(threads) + " search threads");
    if (threads > 1)
        std::printf("with %d threads\n", threads);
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
    for (const std::string& fen : fens) {
        Position p;
        int colour;
        std::string error;
        if (!parsefen(fen, &p, &colour, &error))
            return fail("bad bench position " + shown(fen, 200) + ": " + error);
        clearhashtable();
        int staticvalue;
        Move best;
        double begun = clockms();
        int value = analyzeposition(p, colour, 1, depth, 0, &staticvalue, &best);
        double took = (clockms() - begun) / 1000;
        // Every thread's nodes.
        uint64_t searched = nodes + helpernodes();
        char move[MOVETEXTSIZE];
        movetotext(best, p, colour, move);
        if (threads > 1)
            std::printf("%2d  nodes %10" PRIu64 "  value %5d  best %s  time %.3f s  %s\n", ++n, searched, value, move,
                        took, fen.c_str());
        else
            std::printf("%2d  nodes %10" PRIu64 "  value %5d  best %s  %s\n", ++n, searched, value, move, fen.c_str());
        total += searched;
    }
    double seconds = (clockms() - start) / 1000;
    double speed = seconds > 0 ? static_cast<double>(total) / seconds : 0;
    std::printf("depth %d  time %.2f s  speed %.0f nodes/s\n", depth, seconds, speed);
    // The signature is one thread's: more give another count every run.
    std::printf("%s: %" PRIu64 "\n", threads > 1 ? "Nodes" : "Bench", total);
    return 0;
}
