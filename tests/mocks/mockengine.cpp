// A protocol engine for the match runner's tests. It plays the first
// legal move in generation order and misbehaves as told on its command
// line: mockengine MODE [N [SECONDS]], acting up from its N-th move request
// (default 3) on, or for the newgame modes its N-th "newgame", counted in
// each process.
//   first      never misbehaves
//   crash      aborts
//   hang       stops answering
//   illegal    answers a move that is not legal
//   garbage    answers something that is not a move
//   slow [N [SECONDS [FILE]]]  sleeps SECONDS (default 1) before answering;
//              with FILE, creates FILE at its first move request
//   short      writes captures by their first and last squares only
//   silent     never greets
//   twolines   answers "move" alone, then the move on a second line
//   extra      answers the move, then the same line again
//   newgamebad answers "newgame" with something other than "ok"
//   newgamehang stops answering at "newgame"
//   pid FILE [crash]  (FILE for N) writes its process id, and that of a
//              child it starts, to FILE, and plays as first (or crashes at
//              its third move); the child sleeps
//   where FILE writes its working folder to FILE and plays as first
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "board/bitcount.h"
#include "board/legalmoves.h"
#include "notation/fen.h"
#include "notation/notation.h"

namespace {

void say(const std::string& line)
{
    std::cout << line << std::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    initbitcount();
    std::string mode = argc > 1 ? argv[1] : "first";
    int at = argc > 2 ? std::atoi(argv[2]) : 3;
    int newgames = 0;
    double seconds = argc > 3 ? std::atof(argv[3]) : 1.0;
    int requests = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string verb, fen;
        words >> verb >> fen;
        if (verb == "hello") {
            if (mode == "silent")
                pause();
            if ((mode == "pid" || mode == "where") && argc > 2) {
                std::ofstream out(argv[2]);
                if (mode == "where") {
                    char folder[4096];
                    out << (getcwd(folder, sizeof folder) ? folder : "?") << "\n";
                } else {
                    pid_t child = fork();
                    if (child == 0)
                        for (;;)
                            pause();
                    out << getpid() << " " << child << "\n";
                }
            }
            say("hello Mock " + mode);
        } else if (verb == "newgame") {
            bool now = ++newgames >= at;
            if (now && mode == "newgamehang")
                for (;;)
                    pause();
            say(now && mode == "newgamebad" ? "error not now" : "ok");
        } else if (verb == "set") {
            say("ok");
        } else if (verb == "quit") {
            return 0;
        } else if (verb == "go") {
            Position p;
            int colour;
            std::string error;
            if (!parsefen(fen, &p, &colour, &error)) {
                say("error " + error);
                continue;
            }
            Move list[MAXMOVES];
            int n = legalmoves(p, colour, list);
            bool now = ++requests >= at;
            if (mode == "slow" && argc > 4 && requests == 1)
                std::ofstream(argv[4]) << "playing\n";
            if (now && mode == "crash")
                std::abort();
            if (mode == "pid" && argc > 3 && std::string(argv[3]) == "crash" && requests >= 3)
                std::abort();
            if (now && mode == "hang")
                for (;;)
                    pause();
            if (now && mode == "slow")
                usleep(static_cast<useconds_t>(seconds * 1e6));
            if (now && mode == "illegal") {
                say("move 1-32");
                continue;
            }
            if (now && mode == "garbage") {
                say("resign");
                continue;
            }
            say("info mock thinking");
            std::string move = n > 0 ? movenotation(p, colour, list[0]) : "none";
            if (mode == "short" && move.find('x') != std::string::npos)
                move = move.substr(0, move.find('x')) + move.substr(move.rfind('x'));
            // The two lines of a misfit reply go out in one write, so they
            // reach the runner together however the processes are scheduled.
            if (now && mode == "twolines")
                say("move\nmove " + move);
            else if (now && mode == "extra")
                say("move " + move + "\nmove " + move);
            else
                say("move " + move);
        } else {
            say("error unknown command");
        }
    }
    return 0;
}
