// Verbs that ask the engine to think about one position.
#include <cstdio>

#include "host/common.h"
#include "host/enginemove.h"
#include "host/notation.h"
#include "host/verbs.h"

namespace {

// Reads "FEN [--time S]" or "FEN [--depth N | --time S]".
struct Request {
    Position p;
    int colour;
    double seconds = 1.0;
    int depth = 0;  // 0: stop on time
};

// The FEN comes first, then option and value pairs. On false, *status holds the exit status and *r
// may be half filled.
bool readrequest(const Args& args, bool depthallowed, const char* usage, Request* r, int* status)
{
    if (args.empty()) {
        *status = fail(usage);
        return false;
    }
    if (!readposition(args[0], &r->p, &r->colour, status))
        return false;
    bool timed = false;
    // Steps by two, over an option and its value. An option without a value sets last and ends in
    // the usage message.
    for (size_t i = 1; i < args.size(); i += 2) {
        bool last = i + 1 >= args.size();
        if (args[i] == "--time" && !last) {
            timed = true;
            if (!readseconds(args[i + 1], 3600, &r->seconds)) {
                *status = fail("--time takes a number of seconds above 0 and at most 3600");
                return false;
            }
        } else if (depthallowed && args[i] == "--depth" && !last) {
            // The lower bound of 1 keeps 0 free to mean that no depth was given.
            if (!readint(args[i + 1], 1, 97, &r->depth)) {
                *status = fail("--depth takes a number of plies from 1 to 97");
                return false;
            }
        } else {
            *status = fail(usage);
            return false;
        }
    }
    // The time needs its own flag because seconds already holds a default of 1.0; a nonzero depth
    // is its own flag.
    if (timed && r->depth) {
        *status = fail("give --depth or --time, not both");
        return false;
    }
    return true;
}

}  // namespace

int moveverb(const Args& args)
{
    Request r;
    int status;
    if (!readrequest(args, false, "usage: tolm move FEN [--time S]", &r, &status))
        return status;
    const Engine* engine = requireengine("getmove");
    if (engine == nullptr)
        return 1;
    EngineReply reply;
    std::string error;
    // Each run asks about a lone position, so the engine's record starts afresh, and the null
    // callback means no progress lines.
    if (!enginemove(*engine, r.p, r.colour, r.seconds, TOLM_NEWGAME, nullptr, &reply, &error)) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return 1;
    }
    // The temporary notation string lives until the end of the whole printf call, so its c_str()
    // may be passed here. An answer without a move prints "none" and still counts as success.
    std::printf("%s\nresult %s\n%s\n", reply.moved ? movenotation(r.p, r.colour, reply.move).c_str() : "none",
                resultname(reply.result), reply.report.c_str());
    return 0;
}

int analyzeverb(const Args& args)
{
    Request r;
    int status;
    if (!readrequest(args, true, "usage: tolm analyze FEN [--depth N | --time S]", &r, &status))
        return status;
    const Engine* engine = requireengine("analyze");
    if (engine == nullptr)
        return 1;
    // The initialisers follow the field order of TolmPosition: black men, black kings, white men,
    // white kings.
    TolmPosition position{r.p.bm, r.p.bk, r.p.wm, r.p.wk};
    int staticvalue = 0;
    // With --depth 12 this passes mode 1 and limit 12, so the search stops on depth, though
    // seconds still carries its 1.0. Without a depth it passes mode 0 and stops on time.
    int value = engine->analyze(&position, r.colour, r.depth ? 1 : 0, r.depth, r.seconds, &staticvalue);
    std::printf("static %d\nvalue %d\n", staticvalue, value);
    // The search's last report line, with its depth and database figures,
    // from an engine that keeps one.
    char report[TOLM_REPLYSIZE] = "";
    // The command function is optional, and an empty report prints no line.
    if (engine->enginecommand && engine->enginecommand("lastreport", report) && report[0])
        std::printf("%s\n", report);
    return 0;
}
