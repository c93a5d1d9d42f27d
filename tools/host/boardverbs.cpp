// Verbs that need only the rules of the game.
#include <chrono>
#include <cstdio>

#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "board/perft.h"
#include "host/common.h"
#include "host/diagram.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "notation/shown.h"

// Reading stops at the first step that fails, and that step has already put the exit code in
// status; p and colour hold nothing usable until position() succeeds.
int showverb(const Args& args)
{
    VerbLine line("show", "The board, the FEN and the position's hash keys.");
    line.addposition();
    int status;
    Position p;
    int colour;
    if (!line.read(args, &status) || !line.position(&p, &colour, &status))
        return status;
    // Leaves its results in the shared hashkey and hashlock, which the printf below reads, so it
    // has to run first and on this same position.
    computehashkeys(p);
    std::printf("%s\n%s\n%s to move\nhashkey %08X  hashlock %08X\n", diagram(p).c_str(), formatfen(p, colour).c_str(),
                colour == BLACK ? "black" : "white", hashkey, hashlock);
    return 0;
}

int movesverb(const Args& args)
{
    VerbLine line("moves", "The legal moves of the side to move, one a line, in square order.");
    line.addposition();
    int status;
    Position p;
    int colour;
    if (!line.read(args, &status) || !line.position(&p, &colour, &status))
        return status;
    std::vector<Move> moves = squareorder(p, colour);
    // Having no move is an answer, not an error: the line goes to standard output and the verb
    // still returns 0.
    if (moves.empty())
        std::printf("%s has no legal move\n", colour == BLACK ? "black" : "white");
    for (const Move& m : moves)
        std::printf("%s\n", movenotation(p, colour, m).c_str());
    return 0;
}

int perftverb(const Args& args)
{
    VerbLine line("perft", "Leaf counts of the move tree for each depth up to DEPTH.");
    std::vector<std::string> words;
    line.app.add_option("[FEN] DEPTH", words, "the position (default the start) and the depth, 1 to 40")
        ->expected(1, 2)
        ->required();
    int status;
    if (!line.read(args, &status))
        return status;
    Position p;
    int colour, depth;
    std::string error;
    // One word is the DEPTH alone, two are FEN then DEPTH, so words.back() is the depth either
    // way.
    if (!parsefen(words.size() == 2 ? words[0] : STARTFEN, &p, &colour, &error))
        return line.refuse(error);
    if (!readint(words.back(), 1, 40, &depth))
        return line.refuse("the depth must be a number from 1 to 40, not '" + shown(words.back()) + "'");
    for (int d = 1; d <= depth; d++) {
        auto start = std::chrono::steady_clock::now();
        uint64_t leaves = perft(p, colour, d);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A run too short for the clock measures 0 seconds and shows speed 0 instead of dividing
        // by zero. 5,000,000 leaves in 0.5 s give 10.0.
        double speed = seconds > 0 ? leaves / seconds / 1e6 : 0;
        std::printf("%2d %15llu %9.3fs %9.1f Mleaves/s\n", d, static_cast<unsigned long long>(leaves), seconds, speed);
        // Each deeper count can take far longer, so finished lines are pushed out even into a
        // pipe.
        std::fflush(stdout);
    }
    return 0;
}
