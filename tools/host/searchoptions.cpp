#include "host/searchoptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/common.h"
#include "host/threadrange.h"
#include "host/verbline.h"

namespace {

constexpr int BESTTHREADS = 4;

// The reply, empty when the engine does not handle the command.
std::string ask(const Engine& engine, const std::string& text)
{
    std::string reply;
    return sendcommand(engine, text, &reply) ? reply : "";
}

}  // namespace

int defaultthreads()
{
    return std::min(BESTTHREADS, maxthreadshere());
}

std::string searchdescription(const std::string& eval, const std::string& threads)
{
    if (eval.empty() && threads.empty())
        return "";
    std::string counted = threads.empty() ? "its own threads" : threads + (threads == "1" ? " thread" : " threads");
    return "eval " + (eval.empty() ? std::string("of its own") : eval) + " and " + counted;
}

SearchOptions::SearchOptions(CLI::App& app)
{
    app.add_option("--eval", eval_,
                   "the evaluation for this command: net, the network (the default, where it loads), or classic, "
                   "the hand-written one; the saved setting stays")
        ->check(evaluationchoice());
    app.add_option("--threads", threads_,
                   "search threads for this command, " + threadrange() + " (default " + std::to_string(BESTTHREADS) +
                       ", or all of them when fewer); the saved setting stays")
        ->check(wholenumber(1, maxthreadshere()));
}

bool SearchOptions::choose(const Engine& engine, std::string* error) const
{
    bool asked = !eval_.empty() || threads_ != 0;
    std::string eval = eval_.empty() ? "net" : eval_;
    int threads = threads_ != 0 ? threads_ : defaultthreads();
    std::string reply;
    if (!sendcommand(engine, "session eval " + eval, &reply)) {
        if (asked)
            *error = "the engine takes no evaluation or thread count for one command, only saved settings "
                     "(tolm config)";
        return !asked;
    }
    // Asked for by name, the network must be there; by default the engine
    // keeps classic and the start says why.
    if (eval_ == "net" && ask(engine, "get eval") != "net") {
        std::string why = ask(engine, "netinfo");
        *error = "--eval net: " + (why.empty() ? std::string("the engine has no network") : why);
        return false;
    }
    sendcommand(engine, "session threads " + std::to_string(threads), &reply);
    // The reply names the count in force: the old one when the engine
    // refused the new.
    if (threads_ != 0 && (reply.rfind("threads set to ", 0) != 0 || std::atoi(reply.c_str() + 15) != threads_)) {
        *error = "the engine keeps " + (reply.size() > 15 ? reply.substr(15) : std::string("its")) +
                 " threads: it does not take " + std::to_string(threads_) + "; its searches take " + threadrange();
        return false;
    }
    return true;
}

const Engine* SearchOptions::startengine(const char* exportname, int* status)
{
    // Told before the start-up, so that the helpers start with the engine
    // and its notices cover what this command asked for.
    const Engine* engine = requireengine(exportname, false);
    if (engine == nullptr) {
        *status = EXIT_NOENGINE;
        return nullptr;
    }
    std::string error;
    if (!choose(*engine, &error)) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        *status = 1;
        return nullptr;
    }
    ::startengine(*engine);
    return engine;
}

std::string SearchOptions::inuse(const Engine& engine)
{
    return searchdescription(ask(engine, "get eval"), ask(engine, "get threads"));
}

std::vector<std::string> SearchOptions::given() const
{
    std::vector<std::string> args;
    if (!eval_.empty())
        args.insert(args.end(), {"--eval", eval_});
    if (threads_ != 0)
        args.insert(args.end(), {"--threads", std::to_string(threads_)});
    return args;
}
