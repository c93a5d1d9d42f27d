// Verbs that ask the engine to think about one position.
#include <cstdio>

#include "host/common.h"
#include "host/enginemove.h"
#include "host/searchoptions.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/notation.h"
#include "notation/pvline.h"

namespace {

struct Request {
    double seconds = 1.0;
    int depth = 0;  // 0: stop on time
    Position p;
    int colour = BLACK;
};

// The position and where in a file's game it stands, the time, and the
// depth where the verb takes one.
bool readrequest(VerbLine& line, const Args& args, bool depthallowed, Request* r, int* status)
{
    line.addposition();
    CLI::Option* time = line.app.add_option("--time", r->seconds, "seconds to think (default 1)")->check(seconds(3600));
    if (depthallowed)
        line.app.add_option("--depth", r->depth, "search to this depth instead of on time, 1 to 97")
            ->check(wholenumber(1, 97))
            ->excludes(time);
    return line.read(args, status) && line.position(&r->p, &r->colour, status);
}

// The start line, on standard error, so that the answer on standard output
// stays as scripts read it.
void saysearch(const Engine& engine)
{
    std::string inuse = SearchOptions::inuse(engine);
    if (!inuse.empty())
        std::fprintf(stderr, "tolm: searching with %s\n", inuse.c_str());
}

}  // namespace

int moveverb(const Args& args)
{
    VerbLine line("move", "The engine's move in a position, its result code and its last report line.");
    Request r;
    SearchOptions search(line.app);
    int status;
    if (!readrequest(line, args, false, &r, &status))
        return status;
    const Engine* engine = search.startengine("getmove", &status);
    if (engine == nullptr)
        return status;
    saysearch(*engine);
    EngineReply reply;
    std::string error;
    if (!enginemove(*engine, r.p, r.colour, r.seconds, TOLM_NEWGAME, nullptr, &reply, &error)) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\nresult %s\n%s\n", reply.moved ? movenotation(r.p, r.colour, reply.move).c_str() : "none",
                resultname(reply.result), reply.report.c_str());
    return 0;
}

int analyzeverb(const Args& args)
{
    VerbLine line("analyze",
                  "The static and the searched value of a position, the principal variation in standard notation, "
                  "and the search's last report line.");
    Request r;
    SearchOptions search(line.app);
    int status;
    if (!readrequest(line, args, true, &r, &status))
        return status;
    const Engine* engine = search.startengine("analyze", &status);
    if (engine == nullptr)
        return status;
    saysearch(*engine);
    struct Call {
        const Engine* engine;
        const Request& r;
        TolmPosition position;
        int staticvalue, value;
    } call{engine, r, {r.p.bm, r.p.bk, r.p.wm, r.p.wk}, 0, 0};
    // The engine may print on standard output while it analyses.
    diagnosticsaside(
        [](void* c) {
            Call* job = static_cast<Call*>(c);
            const Request& asked = job->r;
            job->value = job->engine->analyze(&job->position, asked.colour, asked.depth ? 1 : 0, asked.depth,
                                              asked.seconds, &job->staticvalue);
        },
        &call);
    std::printf("static %d\nvalue %d\n", call.staticvalue, call.value);
    // The search's last report line, with its depth and database figures,
    // from an engine that keeps one.
    char report[TOLM_REPLYSIZE] = "";
    if (engine->enginecommand && engine->enginecommand("lastreport", report) && report[0]) {
        report[TOLM_REPLYSIZE - 1] = '\0';
        std::vector<Move> pv = readpv(r.p, r.colour, report);
        if (!pv.empty())
            std::printf("pv %s\n", pvtext(r.p, r.colour, pv).c_str());
        std::printf("%s\n", report);
    }
    return 0;
}
