// tolm adapter: the engine library behind the match protocol's line
// commands (docs/engine-protocol.md), so that a runner can drive it in a
// process of its own.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "host/common.h"
#include "host/engine.h"
#include "host/enginemove.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "notation/shown.h"

namespace {

// The protocol's own channel: the engine prints its diagnostics to
// standard output, which from here on goes to standard error.
FILE* protocol = nullptr;

void say(const std::string& line)
{
    std::fprintf(protocol, "%s\n", line.c_str());
    std::fflush(protocol);
}

// The engine's reply to a text command; known is false when the engine
// does not know the command.
std::string command(const Engine& engine, const std::string& text, bool* known = nullptr)
{
    char reply[TOLM_REPLYSIZE] = "";
    // The contract's command buffer is 256 bytes.
    std::string cut = text.substr(0, 255);
    int understood = engine.enginecommand(cut.c_str(), reply);
    if (known)
        *known = understood != 0;
    reply[TOLM_REPLYSIZE - 1] = '\0';
    return reply;
}

std::string go(const Engine& engine, const std::string& fen, const std::string& seconds, bool* fresh)
{
    Position p;
    int colour;
    std::string error;
    double maxtime;
    if (!parsefen(fen, &p, &colour, &error))
        return "error " + error;
    if (!readseconds(seconds, 1e6, &maxtime))
        return "error no time budget in seconds";
    EngineReply reply;
    int flags = *fresh ? TOLM_NEWGAME : 0;
    *fresh = false;
    if (!enginemove(engine, p, colour, maxtime, flags, nullptr, &reply, &error))
        return "error " + error;
    if (!reply.moved)
        return "error the engine made no move";
    return "move " + movenotation(p, colour, reply.move) + " " + resultname(reply.result);
}

}  // namespace

int adapterverb(const Args& args)
{
    VerbLine commandline("adapter",
                         "The engine library behind the line protocol of docs/engine-protocol.md, on standard "
                         "input and output; the match runner starts it for a library engine.");
    int status;
    if (!commandline.read(args, &status))
        return status;
    int channel = dup(STDOUT_FILENO);
    if (channel < 0 || (protocol = fdopen(channel, "w")) == nullptr)
        return fail("cannot set up the protocol channel");
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const Engine* engine = requireengine("getmove");
    if (engine == nullptr || engine->enginecommand == nullptr)
        return EXIT_NOENGINE;
    bool fresh = true;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string verb, a, b;
        words >> verb >> a;
        std::getline(words >> std::ws, b);
        if (verb == "hello") {
            say("hello " + command(*engine, "name"));
        } else if (verb == "set" && !a.empty() && !b.empty()) {
            bool known;
            command(*engine, "set " + a + " " + b, &known);
            say(known ? "ok" : "error the engine has no setting " + a);
        } else if (verb == "newgame") {
            fresh = true;
            say("ok");
        } else if (verb == "go" && !a.empty()) {
            // The FEN has no spaces; the budget is the last word.
            size_t space = b.rfind(' ');
            std::string fen = space == std::string::npos ? a : a + " " + b.substr(0, space);
            std::string seconds = space == std::string::npos ? b : b.substr(space + 1);
            say(go(*engine, fen, seconds, &fresh));
        } else if (verb == "lookup" && !a.empty()) {
            say("value " + command(*engine, "dblookup " + a));
        } else if (verb == "quit") {
            break;
        } else if (!verb.empty()) {
            say("error unknown command '" + shown(verb) + "'");
        }
    }
    return 0;
}
