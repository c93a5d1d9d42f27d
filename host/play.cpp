// A game against the engine in the terminal.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/legalmoves.h"
#include "host/common.h"
#include "host/diagram.h"
#include "host/enginemove.h"
#include "host/fen.h"
#include "host/lineinput.h"
#include "host/notation.h"
#include "host/verbs.h"

namespace {

// Without a capture or a man's move for this many plies (forty moves each)
// the game is drawn.
constexpr int QUIETPLIES = 80;

// One entry of the game record: a position, the side to move in it, and the quiet count on
// reaching it. Keeping all three together lets undo restore a turn just by shortening the vector.
struct Ply {
    Position p;
    int colour;
    int quiet;  // plies since the last capture or man's move
};

struct Options {
    int human = BLACK;
    double seconds = 1.0;
    Position start;
    int colour = BLACK;
};

const char* sidename(int colour)
{
    return colour == BLACK ? "black" : "white";
}

// Walks the arguments left to right, so a repeated option's last value wins. On failure it returns
// false with the exit status in *status, and the caller must not use *o.
bool readoptions(const Args& args, Options* o, int* status)
{
    // Fills in the standard start first, side to move included, so --from only has to overwrite
    // it.
    readposition(STARTFEN, &o->start, &o->colour, status);
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        // An option that needs a value but stands last fails this test and falls through to the
        // usage message, so args[++i] stays in range.
        bool more = i + 1 < args.size();
        if (a == "--black") {
            o->human = BLACK;
        } else if (a == "--white") {
            o->human = WHITE;
        } else if (a == "--time" && more) {
            if (!readseconds(args[++i], 3600, &o->seconds)) {
                *status = fail("--time takes a number of seconds above 0 and at most 3600");
                return false;
            }
        } else if (a == "--from" && more) {
            if (!readposition(args[++i], &o->start, &o->colour, status))
                return false;
        } else {
            *status = fail("usage: tolm play [--black | --white] [--time S] [--from FEN]");
            return false;
        }
    }
    return true;
}

// How many times the position with this side to move has stood on the board.
int occurrences(const std::vector<Ply>& game, const Ply& now)
{
    int n = 0;
    // The record's last entry is the present position itself, so the count includes it: a result
    // of 3 means two earlier occurrences.
    for (const Ply& g : game)
        n += sameposition(g.p, now.p) && g.colour == now.colour;
    return n;
}

// Builds the next record entry without touching the present one. The colours are 1 and 2, so ^ 3
// swaps them.
Ply after(const Ply& now, const Move& m)
{
    Ply next{now.p, now.colour ^ 3, now.quiet + 1};
    domove(next.p, m);
    // The mover's men mask is nonzero for a man's step, and for a crowning too, as the from square
    // is in it. A king's move leaves it zero and counts as quiet unless an enemy mask shows a
    // capture. From quiet 79, a plain king move gives 80 and a man's move gives 0.
    uint32_t men = now.colour == BLACK ? m.bm : m.wm;
    uint32_t captured = now.colour == BLACK ? m.wm | m.wk : m.bm | m.bk;
    if (men || captured)
        next.quiet = 0;
    return next;
}

// The end of the game, or an empty text while it goes on.
// Whether the engine's endgame database holds the position as a draw.
bool databasedraw(const Engine& engine, const Ply& ply)
{
    // Asks with the side to move written into the FEN. An engine without enginecommand, or any
    // reply other than exactly "draw", counts as no database draw.
    char reply[TOLM_REPLYSIZE] = "";
    std::string command = "dblookup " + formatfen(ply.p, ply.colour);
    return engine.enginecommand && engine.enginecommand(command.c_str(), reply) && std::string(reply) == "draw";
}

// Judges the last entry of the record, which must not be empty. The order matters: wins are tested
// before draws, so a move that leaves the opponent blocked wins even if it is also the 80th quiet
// ply.
std::string gameover(const std::vector<Ply>& game)
{
    const Ply& now = game.back();
    // A game set up from a position may start with a side already bare.
    for (int colour : {now.colour, now.colour ^ 3}) {
        uint32_t pieces = colour == BLACK ? now.p.bm | now.p.bk : now.p.wm | now.p.wk;
        // Tested before the move list, since a bare side has no moves either and would get the
        // less exact reason.
        if (pieces == 0)
            return std::string(sidename(colour ^ 3)) + " wins: " + sidename(colour) + " has no pieces left";
    }
    Move list[MAXMOVES];
    if (legalmoves(now.p, now.colour, list) == 0) {
        return std::string(sidename(now.colour ^ 3)) + " wins: " + sidename(now.colour) + " has no move";
    }
    if (occurrences(game, now) >= 3)
        return "drawn by repetition: the same position for the third time";
    if (now.quiet >= QUIETPLIES)
        return "drawn: forty moves each without a capture or a man's move";
    return "";
}

void help()
{
    std::printf(
        "Type a move as 11-15, a capture as 22x15 or by its full path 9x18x27.\n"
        "  moves   list the legal moves\n"
        "  undo    take back your last move\n"
        "  quit    leave the game\n");
}

// The moves must have been generated from this same position, because the notation is worked out
// from the board before the move.
void listmoves(const Ply& now, const std::vector<Move>& moves)
{
    std::printf("legal moves:");
    for (const Move& m : moves)
        std::printf(" %s", movenotation(now.p, now.colour, m).c_str());
    std::printf("\n");
}

}  // namespace

int playverb(const Args& args)
{
    Options o;
    int status = 0;
    if (!readoptions(args, &o, &status))
        return status;
    const Engine* engine = requireengine("getmove");
    if (engine == nullptr)
        return 1;
    // Progress lines are redrawn in place with control codes, which would only clutter a pipe or a
    // file.
    bool terminal = isatty(STDOUT_FILENO);
    std::printf("You play %s, the engine plays %s with %g s a move. Black's men start on 1-12 at the top.\n",
                sidename(o.human), sidename(o.human ^ 3), o.seconds);
    help();
    // The record starts with the set-up position at quiet count 0; its last entry is always the
    // present turn.
    std::vector<Ply> game{{o.start, o.colour, 0}};
    // Tells the engine to start its own game record afresh. The flag is cleared after a successful
    // request and set again by undo.
    int requestflags = TOLM_NEWGAME;
    bool showboard = true;
    while (true) {
        // A copy, so it stays valid when push_back or resize changes the vector below.
        Ply now = game.back();
        if (showboard)
            std::printf("\n%s%s to move\n", diagram(now.p).c_str(), sidename(now.colour));
        showboard = true;
        // Checked at the top of each round, so it covers the set-up position as well as both
        // sides' moves. Past this point the side to move has at least one legal move.
        std::string end = gameover(game);
        if (!end.empty()) {
            std::printf("Game over: %s.\n", end.c_str());
            return 0;
        }
        Move list[MAXMOVES];
        int n = legalmoves(now.p, now.colour, list);
        std::vector<Move> moves(list, list + n);
        if (now.colour != o.human) {
            EngineReply reply;
            std::string error;
            auto show = [&](const std::string& line) {
                // Returns to the line start and erases the old text before writing the new. The
                // cut at 150 characters limits wrapping, as \r goes back only to the start of the
                // last row.
                if (terminal)
                    std::printf("\r\033[K%.*s", 150, line.c_str());
                std::fflush(stdout);
            };
            if (!enginemove(*engine, now.p, now.colour, o.seconds, requestflags, show, &reply, &error)) {
                std::fprintf(stderr, "tolm: %s\n", error.c_str());
                return 1;
            }
            requestflags = 0;
            // Clears the last progress line so the final report starts on an empty one.
            if (terminal)
                std::printf("\r\033[K");
            std::printf("%s\n", reply.report.c_str());
            if (!reply.moved) {
                std::printf("The engine did not move.\n");
                return 1;
            }
            std::printf("engine plays %s\n", movenotation(now.p, now.colour, reply.move).c_str());
            game.push_back(after(now, reply.move));
            // A draw result ends the game at once, after the engine's move is recorded, so the
            // board shown and the database lookup are for the position after that move.
            if (reply.result == TOLM_DRAW) {
                std::printf("\n%s", diagram(game.back().p).c_str());
                if (databasedraw(*engine, game.back()))
                    std::printf("Game over: drawn: the endgame database holds this position as a draw.\n");
                else
                    std::printf("Game over: drawn, as the engine judges the position.\n");
                return 0;
            }
            continue;
        }
        std::string prompt = std::string("your move (") + sidename(now.colour) + "): ";
        std::string line;
        // No more input ends the game like quit, with status 0.
        if (!readuserline(prompt.c_str(), &line)) {
            std::printf("\n");
            return 0;
        }
        // Trims both ends: "  11-15 \r" gives a = 2 and b = 6, so five characters are kept. A line
        // of blanks alone gives npos and becomes empty.
        size_t a = line.find_first_not_of(" \t\r"), b = line.find_last_not_of(" \t\r");
        line = a == std::string::npos ? "" : line.substr(a, b - a + 1);
        // Commands and rejected input ask again without redrawing the board; only a played or
        // undone move turns it back on.
        showboard = false;
        if (line.empty())
            continue;
        if (line == "quit" || line == "exit")
            return 0;
        if (line == "help") {
            help();
            continue;
        }
        if (line == "moves") {
            listmoves(now, moves);
            continue;
        }
        if (line == "undo") {
            // Back to the user's previous turn.
            int k = static_cast<int>(game.size()) - 2;
            // The search starts one before the present entry. With the user black and entries
            // black, white, black, k goes from 1 to 0 and one entry is kept. The index is signed
            // so that a record of one entry gives -1, nothing to take back.
            while (k >= 0 && game[k].colour != o.human)
                k--;
            if (k < 0) {
                std::printf("nothing to take back\n");
                continue;
            }
            // Dropping the later entries also takes them out of the repetition count and brings
            // back the old quiet count.
            game.resize(k + 1);
            requestflags = TOLM_NEWGAME;  // the engine's record no longer matches
            showboard = true;
            continue;
        }
        std::string error;
        // The index refers to the list passed in, so the same list must be used to play the move.
        int index = findmove(now.p, now.colour, moves, line, &error);
        if (index < 0) {
            std::printf("%s\n", error.c_str());
            listmoves(now, moves);
            continue;
        }
        game.push_back(after(now, moves[index]));
        showboard = true;
    }
}
