// tolm adapter: the engine library behind the match protocol's line
// commands (docs/engine-protocol.md), so that a runner can drive it in a
// process of its own.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/legalmoves.h"
#include "board/squares.h"
#include "host/common.h"
#include "host/enginelibrary.h"
#include "host/enginemove.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "notation/pvline.h"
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

// A setting the engine does not know is refused, and so is a value it
// does not take: when the engine reads the setting back ("get NAME") and
// holds another value, its reply to the set says why. The evaluation's old
// name "spec" reads back as "classic".
std::string set(const Engine& engine, const std::string& name, const std::string& value)
{
    bool known;
    std::string said = command(engine, "set " + name + " " + value, &known);
    if (!known)
        return "error the engine has no setting " + shown(name);
    std::string now = command(engine, "get " + name, &known);
    std::string expected = name == "eval" && value == "spec" ? "classic" : value;
    if (known && now != expected) {
        std::string why = said.substr(0, said.find('\n'));
        return "error the engine keeps " + shown(name) + " at " + shown(now) + (why.empty() ? "" : ": " + shown(why));
    }
    return "ok";
}

// Values past this are decided: a win or a loss the search has proved.
constexpr int DECIDED = 1900;

// Empties the engine's table: its analysis keeps the table from call to
// call, and only bookgen starts each call afresh. Given a position without
// a move it searches nothing, so the table stays empty; what it prints goes
// nowhere.
void emptytable(const Engine& engine)
{
    if (engine.bookgen == nullptr)
        return;
    withoutstdout(
        [](void* context) {
            const Engine* e = static_cast<const Engine*>(context);
            // White's man on 29 is blocked by Black's pieces on 25 and 22.
            TolmPosition blocked{squaremask(25), squaremask(22), squaremask(29), 0};
            int values[MAXMOVES] = {};
            e->bookgen(&blocked, TOLM_WHITE, nullptr, values, 1, 1, TOLM_MAXBUDGET);
        },
        const_cast<Engine*>(&engine));
}

// A search to a fixed depth through analyze, the move from the report's
// variation. The table is kept from move to move of a game and emptied
// when a new one starts, so a game's searches depend on that game alone.
std::string godepth(const Engine& engine, const std::string& fen, const std::string& depthtext, bool* fresh)
{
    Position p;
    int colour;
    std::string error;
    int depth;
    if (!parsefen(fen, &p, &colour, &error))
        return "error " + error;
    if (!readint(depthtext, 1, 97, &depth))
        return "error the depth is a whole number from 1 to 97";
    if (engine.analyze == nullptr)
        return "error the engine cannot search to a depth (no analyze export)";
    Move list[MAXMOVES];
    if (legalmoves(p, colour, list) == 0)
        return "error the side to move has no move";
    if (*fresh) {
        emptytable(engine);
        *fresh = false;
    }
    TolmPosition position{p.bm, p.bk, p.wm, p.wk};
    int staticvalue = 0;
    int value = engine.analyze(&position, colour, 1, depth, TOLM_MAXBUDGET, &staticvalue);
    std::vector<Move> first = pvfirstmoves(p, colour, command(engine, "lastreport"));
    if (first.empty())
        return "error the search gave no variation";
    // The report names a capture by its ends; where two captures share
    // them, the better of the two after a search of each decides.
    Move best = first[0];
    int bestvalue = INT_MIN;
    for (size_t i = 0; first.size() > 1 && i < first.size(); i++) {
        Position after = p;
        domove(after, first[i]);
        TolmPosition q{after.bm, after.bk, after.wm, after.wk};
        int v = -engine.analyze(&q, colour ^ 3, 1, std::max(1, depth - 1), TOLM_MAXBUDGET, &staticvalue);
        if (v > bestvalue) {
            bestvalue = v;
            best = first[i];
        }
    }
    const char* verdict = value > DECIDED ? "win" : value < -DECIDED ? "loss" : "unknown";
    return "move " + movenotation(p, colour, best) + " " + verdict + " value " + std::to_string(value);
}

// Every legal move's value from a search of each to a fixed depth, through
// bookgen, which starts afresh: the values depend on the position alone.
// The moves come in generation order, each followed by its value from the
// mover's side.
std::string movevalues(const Engine& engine, const std::string& fen, const std::string& depthtext)
{
    Position p;
    int colour;
    std::string error;
    int depth;
    if (!parsefen(fen, &p, &colour, &error))
        return "error " + error;
    if (!readint(depthtext, 1, 97, &depth))
        return "error the depth is a whole number from 1 to 97";
    if (engine.bookgen == nullptr)
        return "error the engine cannot value every move (no bookgen export)";
    Move list[MAXMOVES];
    int n = legalmoves(p, colour, list);
    if (n == 0)
        return "error the side to move has no move";
    struct Call {
        const Engine* engine;
        TolmPosition position;
        int colour, depth;
        int values[MAXMOVES];
    } call{&engine, {p.bm, p.bk, p.wm, p.wk}, colour, depth, {}};
    withoutstdout(
        [](void* context) {
            Call* c = static_cast<Call*>(context);
            c->engine->bookgen(&c->position, c->colour, nullptr, c->values, 1, c->depth, TOLM_MAXBUDGET);
        },
        &call);
    std::string reply = "values";
    for (int i = 0; i < n; i++)
        reply += " " + movenotation(p, colour, list[i]) + " " + std::to_string(call.values[i]);
    return reply;
}

// The database's value of a position, read here and handed to the engine in
// the one form its command reads; an error for what is not a position or
// an answer that is not a value.
std::string lookup(const Engine& engine, const std::string& fen)
{
    Position p;
    int colour;
    std::string error;
    if (!parsefen(fen, &p, &colour, &error))
        return "error " + error;
    bool known = false;
    std::string value = command(engine, "dblookup " + formatfen(p, colour), &known);
    if (!known || (value != "win" && value != "loss" && value != "draw" && value != "unknown"))
        return "error the engine gives no database value: '" + shown(value) + "'";
    return "value " + value;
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
    // A person at a terminal would face a silent wait: what is spoken here
    // and how to leave. A program on a pipe hears nothing of it.
    if (isatty(STDIN_FILENO))
        std::fprintf(stderr,
                     "tolm adapter: the engine behind the match protocol (docs/engine-protocol.md), one command "
                     "a line: hello, set NAME VALUE, newgame, go FEN SECONDS, lookup FEN; quit or Ctrl-D "
                     "leaves\n");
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
            say(set(*engine, a, b));
        } else if (verb == "newgame") {
            fresh = true;
            say("ok");
        } else if (verb == "go" && !a.empty()) {
            // The FEN has no spaces; the budget is the last word, or the
            // last two are "depth D".
            size_t space = b.rfind(' ');
            std::string fen = space == std::string::npos ? a : a + " " + b.substr(0, space);
            std::string last = space == std::string::npos ? b : b.substr(space + 1);
            size_t before = fen.rfind(' ');
            if (before != std::string::npos && fen.substr(before + 1) == "depth")
                say(godepth(*engine, fen.substr(0, before), last, &fresh));
            else
                say(go(*engine, fen, last, &fresh));
        } else if (verb == "values" && !a.empty()) {
            // values FEN depth D
            size_t space = b.rfind(' ');
            std::string head = space == std::string::npos ? "" : b.substr(0, space);
            if (head != "depth" && !(head.size() > 6 && head.compare(head.size() - 6, 6, " depth") == 0))
                say("error values FEN depth D");
            else
                say(movevalues(*engine, a + (head == "depth" ? "" : " " + head.substr(0, head.size() - 6)),
                               b.substr(space + 1)));
        } else if (verb == "lookup") {
            say(lookup(*engine, b.empty() ? a : a + " " + b));
        } else if (verb == "quit") {
            break;
        } else if (!verb.empty()) {
            say("error unknown command '" + shown(verb) + "'");
        }
    }
    return 0;
}
