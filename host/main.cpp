// tolm: play, analyse and test the engine from a shell.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "board/perft.h"
#include "host/diagram.h"
#include "host/fen.h"
#include "host/notation.h"

namespace {

constexpr int EXIT_USAGE = 2;

int fail(const std::string& message)
{
    std::fprintf(stderr, "tolm: %s\n", message.c_str());
    return EXIT_USAGE;
}

bool readposition(const std::string& text, Position* p, int* colour, int* status)
{
    std::string error;
    if (parsefen(text, p, colour, &error))
        return true;
    *status = fail(error);
    return false;
}

bool readint(const char* text, int low, int high, int* value)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

int show(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return fail("usage: tolm show FEN");
    Position p;
    int colour, status;
    if (!readposition(args[0], &p, &colour, &status))
        return status;
    computehashkeys(p);
    std::printf("%s\n%s\n%s to move\nhashkey %08X  hashlock %08X\n", diagram(p).c_str(),
                formatfen(p, colour).c_str(), colour == BLACK ? "black" : "white", hashkey, hashlock);
    return 0;
}

int moves(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return fail("usage: tolm moves FEN");
    Position p;
    int colour, status;
    if (!readposition(args[0], &p, &colour, &status))
        return status;
    Move list[MAXMOVES];
    int count = legalmoves(p, colour, list);
    for (int i = 0; i < count; i++)
        std::printf("%s\n", movenotation(p, colour, list[i]).c_str());
    return 0;
}

int perftverb(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2)
        return fail("usage: tolm perft [FEN] DEPTH");
    Position p;
    int colour, status, depth;
    if (!readposition(args.size() == 2 ? args[0] : STARTFEN, &p, &colour, &status))
        return status;
    if (!readint(args.back().c_str(), 1, 40, &depth))
        return fail("perft depth must be a number from 1 to 40, not '" + args.back() + "'");
    for (int d = 1; d <= depth; d++) {
        auto start = std::chrono::steady_clock::now();
        uint64_t leaves = perft(p, colour, d);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double speed = seconds > 0 ? leaves / seconds / 1e6 : 0;
        std::printf("%2d %15llu %9.3fs %9.1f Mleaves/s\n", d, static_cast<unsigned long long>(leaves), seconds,
                    speed);
        std::fflush(stdout);
    }
    return 0;
}

struct Verb {
    const char* name;
    int (*run)(const std::vector<std::string>&);
    const char* usage;
};

const Verb verbs[] = {
    {"show", show, "show FEN            the board, the FEN and the hash keys"},
    {"moves", moves, "moves FEN           the legal moves of the side to move"},
    {"perft", perftverb, "perft [FEN] DEPTH   leaf counts of the move tree, depth by depth"},
};

int usage()
{
    std::fprintf(stderr, "usage: tolm VERB [ARGS]\n\nverbs:\n");
    for (const Verb& v : verbs)
        std::fprintf(stderr, "  %s\n", v.usage);
    std::fprintf(stderr, "\npositions are FEN strings such as %s (black to move, the start)\n", STARTFEN);
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv)
{
    inithashkeys();
    initbitcount();
    if (argc < 2)
        return usage();
    std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        usage();
        return 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Verb& v : verbs)
        if (name == v.name)
            return v.run(args);
    std::fprintf(stderr, "tolm: unknown verb '%s'\n", name.c_str());
    return usage();
}
