/*
 * Runs one command with its own search thread count. The option is parsed first, apply() asks the
 * started engine for the count, and the destructor sets the stored count again. The object keeps a
 * pointer to the engine, so the engine must outlive it.
 */
#include "host/threadsoption.h"

#include <cstdlib>

#include "host/verbline.h"
#include "process/processors.h"
#include "search/searchthreads.h"

namespace {

// The reply, empty when the engine does not handle the command.
std::string ask(const Engine& engine, const std::string& text)
{
    std::string reply;
    return sendcommand(engine, text, &reply) ? reply : "";
}

}  // namespace

int maxthreadshere()
{
    return searchthreadlimit(MAXTHREADS);
}

std::string threadrange()
{
    return "1 to " + std::to_string(maxthreadshere()) + " (the processors this process may use)";
}

ThreadsOption::ThreadsOption(CLI::App& app)
{
    app.add_option("--threads", threads_,
                   "search threads for this command, " + threadrange() + "; the saved setting stays")
        ->check(wholenumber(1, maxthreadshere()));
}

bool ThreadsOption::apply(const Engine& engine, std::string* error)
{
    if (threads_ == 0)
        return true;
    // Read before the set command below, after which the stored count could already be the new
    // one.
    std::string saved = ask(engine, "setting threads");
    std::string reply = ask(engine, "set threads " + std::to_string(threads_));
    // The prefix is 15 characters long, hence the offset below: "threads set to 4" yields 4.
    if (reply.rfind("threads set to ", 0) != 0) {
        *error = "the engine does not take a thread count";
        return false;
    }
    // Recorded before the count is compared, so the destructor puts the stored count back even
    // when this call returns false.
    engine_ = &engine;
    saved_ = saved;
    // The reply names the count in force: the old one when the engine
    // refused the new.
    if (std::atoi(reply.c_str() + 15) != threads_) {
        *error = "the engine keeps " + reply.substr(15) + " threads: it does not take " + std::to_string(threads_) +
                 "; its searches take " + threadrange();
        return false;
    }
    return true;
}

ThreadsOption::~ThreadsOption()
{
    if (engine_ != nullptr && !saved_.empty())
        ask(*engine_, "set threads " + saved_);
}
