// Verbs that need only the rules of the game.
#include <chrono>
#include <cstdio>

#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "board/perft.h"
#include "host/common.h"
#include "host/shown.h"
#include "host/diagram.h"
#include "host/fen.h"
#include "host/notation.h"
#include "host/verbs.h"

int showverb(const Args& args)
{
    if (args.size() != 1)
        return fail("usage: tolm show FEN");
    Position p;
    int colour, status;
    if (!readposition(args[0], &p, &colour, &status))
        return status;
    // Leaves its result in the globals hashkey and hashlock, so it must run before the print below
    // reads them.
    computehashkeys(p);
    std::printf("%s\n%s\n%s to move\nhashkey %08X  hashlock %08X\n", diagram(p).c_str(),
                formatfen(p, colour).c_str(), colour == BLACK ? "black" : "white", hashkey, hashlock);
    return 0;
}

int movesverb(const Args& args)
{
    if (args.size() != 1)
        return fail("usage: tolm moves FEN");
    Position p;
    int colour, status;
    if (!readposition(args[0], &p, &colour, &status))
        return status;
    Move list[MAXMOVES];
    // Notation is written against the position before the move, so p must stay unchanged through
    // the loop.
    int count = legalmoves(p, colour, list);
    for (int i = 0; i < count; i++)
        std::printf("%s\n", movenotation(p, colour, list[i]).c_str());
    return 0;
}

int perftverb(const Args& args)
{
    if (args.empty() || args.size() > 2)
        return fail("usage: tolm perft [FEN] DEPTH");
    Position p;
    int colour, status, depth;
    // With one argument, that argument is the depth and the start position is used; args.back() is
    // the depth either way.
    if (!readposition(args.size() == 2 ? args[0] : STARTFEN, &p, &colour, &status))
        return status;
    if (!readint(args.back(), 1, 40, &depth))
        return fail("perft depth must be a number from 1 to 40, not '" + shown(args.back()) + "'");
    // Every depth is counted afresh from the root: asking for 3 prints lines for 1, 2 and 3.
    for (int d = 1; d <= depth; d++) {
        auto start = std::chrono::steady_clock::now();
        uint64_t leaves = perft(p, colour, d);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A depth too short for the clock to measure gives speed 0 instead of a division by zero;
        // 3,000,000 leaves in 0.5 s give 6.0.
        double speed = seconds > 0 ? leaves / seconds / 1e6 : 0;
        std::printf("%2d %15llu %9.3fs %9.1f Mleaves/s\n", d, static_cast<unsigned long long>(leaves), seconds,
                    speed);
        std::fflush(stdout);
    }
    return 0;
}
