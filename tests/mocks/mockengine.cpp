// A protocol engine for the match runner's tests. It plays the first
// legal move in generation order and misbehaves as told on its command
// line: mockengine MODE [N [SECONDS]], acting up from its N-th move request
// (default 3) on, counted in each process.
//   first      never misbehaves
//   crash      aborts
//   hang       stops answering
//   illegal    answers a move that is not legal
//   garbage    answers something that is not a move
//   slow       sleeps SECONDS (default 1) before answering
//   short      writes captures by their first and last squares only
//   silent     never greets
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
            say("hello Mock " + mode);
        } else if (verb == "set" || verb == "newgame") {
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
            if (now && mode == "crash")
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
            say("move " + move);
        } else {
            say("error unknown command");
        }
    }
    return 0;
}
