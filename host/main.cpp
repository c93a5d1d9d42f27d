// tolm: play, analyse and test the engine from a shell.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "host/common.h"
#include "host/shown.h"
#include "host/engine.h"
#include "host/fen.h"
#include "host/verbs.h"

namespace {

struct Verb {
    const char* name;
    int (*run)(const Args&);
    const char* usage;
};

// The one list behind both the lookup in main and the help text, which prints the rows in this
// order, so a row added here is found and shown at once.
const Verb verbs[] = {
    {"play", playverb, "play [--black|--white] [--time S]   a game against the engine"},
    {"move", moveverb, "move FEN [--time S]                 the engine's move"},
    {"analyze", analyzeverb, "analyze FEN [--depth N | --time S]  the static and the searched value"},
    {"eval", evalverb, "eval FEN                            the engine's static evaluation"},
    {"show", showverb, "show FEN                            the board, the FEN and the hash keys"},
    {"moves", movesverb, "moves FEN                           the legal moves of the side to move"},
    {"perft", perftverb, "perft [FEN] DEPTH                   leaf counts of the move tree, depth by depth"},
    {"bench", benchverb, "bench [DEPTH]                       the fixed search benchmark: nodes and speed"},
    {"dbgen", dbgenverb, "dbgen [--pieces N] [--threads T] [--out DIR] [--only CLASS | --plan]\n"
                         "                                      builds the endgame database (default 6 pieces, db/)"},
    {"db", dbverb, "db info | db lookup FEN              the installed database, a position's value in it"},
    {"dbverify", dbverifyverb, "dbverify [DIR]                      checks the endgame database files"},
    {"match", matchverb, "match ENGINE_A ENGINE_B [OPTIONS]     a match over the three-move openings (--help)"},
    {"adapter", adapterverb, "adapter                             the engine behind the match's line protocol"},
    {"book", bookverb, "book build|show|stats [OPTIONS]     the opening book: build one, look into one (--help)"},
    {"config", configverb, "config [get NAME | set NAME VALUE]  the engine's settings"},
    {"about", aboutverb, "about                               the engine's about text"},
};

// The stream picks the exit code: help that was asked for goes to stdout and returns 0, while the
// same text after a mistake goes to stderr and returns EXIT_USAGE.
int usage(FILE* out)
{
    std::fprintf(out, "usage: tolm [--engine LIBRARY] [--data FOLDER] VERB [ARGS]\n\nverbs:\n");
    for (const Verb& v : verbs)
        std::fprintf(out, "  %s\n", v.usage);
    std::fprintf(out, "\npositions are FEN strings such as %s (the start: black to move)\n", STARTFEN);
    std::fprintf(out, "the data folder (db/ and engines/) is --data, else $TOLM_DATA, else the current directory\n");
    return out == stdout ? 0 : EXIT_USAGE;
}

}  // namespace

// Runs the two init calls ahead of every verb, takes the options that stand before the verb, and
// hands the remaining words to the verb's function, whose return value becomes the exit code.
int main(int argc, char** argv)
{
    inithashkeys();
    initbitcount();
    int i = 1;
    // The environment is read first so that --data, handled next, replaces it.
    if (const char* data = std::getenv("TOLM_DATA"))
        datafolder = data;
    // The loop stops at the first word that is neither option, so a --data after the verb goes to
    // the verb as its own argument. The i + 1 test makes sure there is a value to take: a lone
    // --data at the end is left over and looked up as a verb, which ends in the unknown verb
    // message.
    while (i + 1 < argc && (std::strcmp(argv[i], "--engine") == 0 || std::strcmp(argv[i], "--data") == 0)) {
        if (std::strcmp(argv[i], "--engine") == 0)
            enginepath = argv[i + 1];
        else
            datafolder = argv[i + 1];
        i += 2;
    }
    // Paths given here hold from the current directory, also once the
    // command has moved into the data folder; a bare library name is left
    // to the loader's search.
    if (!datafolder.empty())
        datafolder = std::filesystem::absolute(datafolder).string();
    if (enginepath.find('/') != std::string::npos)
        enginepath = std::filesystem::absolute(enginepath).string();
    if (i >= argc)
        return usage(stderr);
    std::string name = argv[i];
    if (name == "help" || name == "--help" || name == "-h")
        return usage(stdout);
    // For "tolm --data d show FEN" i is 3 here, so name is "show" and args holds the FEN alone.
    // With no word after the verb the range is empty.
    Args args(argv + i + 1, argv + argc);
    for (const Verb& v : verbs)
        if (name == v.name)
            return v.run(args);
    std::fprintf(stderr, "tolm: unknown verb '%s'\n", shown(name).c_str());
    return usage(stderr);
}
