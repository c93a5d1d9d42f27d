// tolm serve: the board in the browser. The server (serve/) runs in this
// process; the engine runs in a worker, this same command with --worker,
// which loads the library and searches one position at a time.
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "host/common.h"
#include "host/enginelibrary.h"
#include "host/enginemove.h"
#include "host/searchoptions.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "serve/boardserver.h"

extern char** environ;

namespace {

// The worker's protocol channel, as the adapter's: the engine prints its
// diagnostics to standard output, which goes to standard error instead.
FILE* protocol = nullptr;
std::mutex saying;

void say(const std::string& line)
{
    std::string one = line;
    for (char& c : one)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::lock_guard<std::mutex> lock(saying);
    std::fprintf(protocol, "%s\n", one.c_str());
    std::fflush(protocol);
}

// An engine command, cut to the length the engine reads; whether the
// engine knew it, and its reply.
bool ask(const Engine& engine, const std::string& command, std::string* reply)
{
    char text[TOLM_REPLYSIZE] = "";
    int known = engine.enginecommand(command.substr(0, TOLM_COMMANDSIZE - 1).c_str(), text);
    text[TOLM_REPLYSIZE - 1] = '\0';
    *reply = text;
    return known != 0;
}

// The reply, "" when the engine does not know the command.
std::string ask(const Engine& engine, const std::string& command)
{
    std::string reply;
    return ask(engine, command, &reply) ? reply : "";
}

// What the page shows beside a search: the evaluation and threads it runs
// with; for an analysis also the book's moves (the search goes on past
// them) and the database's verdict, when they know the position.
void announce(const Engine& engine, const std::string& fen, bool analysis)
{
    std::string eval = ask(engine, "get eval"), threads = ask(engine, "get threads");
    say("uses " + (eval.empty() ? "?" : eval) + " " + (threads.empty() ? "0" : threads));
    if (!analysis)
        return;
    std::string book = ask(engine, "get book") == "0" ? "" : ask(engine, "booklookup " + fen);
    if (book.rfind("book", 0) == 0)
        say("book " + book);
    std::string db = ask(engine, "dblookup " + fen);
    if (db == "win" || db == "loss" || db == "draw")
        say("db " + db);
}

// One search of the worker: a move in seconds, or an analysis that goes on
// until the play-now flag is raised. Returns its last line.
std::string search(const Engine& engine, const std::string& fen, double seconds, bool analysis, int* playnow)
{
    Position p;
    int colour;
    std::string error;
    if (!parsefen(fen, &p, &colour, &error))
        return "error " + error;
    announce(engine, fen, analysis);
    EngineReply reply;
    // Positions come from anywhere in a game (undo, set-up), so each search
    // starts a fresh game record.
    bool ok = enginemove(
        engine, p, colour, analysis ? TOLM_MAXBUDGET : seconds, TOLM_NEWGAME | (analysis ? TOLM_ANALYSIS : 0),
        [](const std::string& report) { say("info " + report); }, &reply, &error, playnow);
    if (!ok)
        return "error " + error + " | " + reply.report;
    if (analysis)
        return "done | " + reply.report;
    if (reply.moved)
        return "move " + movenotation(p, colour, reply.move) + " " + resultname(reply.result) + " | " + reply.report;
    return std::string("nomove ") + resultname(reply.result) + " | " + reply.report;
}

int worker(SearchOptions& options)
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
    int channel = dup(STDOUT_FILENO);
    if (channel < 0 || (protocol = fdopen(channel, "w")) == nullptr)
        return fail("cannot set up the worker's channel");
    dup2(STDERR_FILENO, STDOUT_FILENO);
    int status = 0;
    const Engine* engine = options.startengine("getmove", &status);
    if (engine == nullptr || engine->enginecommand == nullptr) {
        say("error the engine library cannot be used (the reason is on standard error)");
        return engine == nullptr ? status : EXIT_NOENGINE;
    }
    char name[TOLM_REPLYSIZE] = "";
    engine->enginecommand("name", name);
    name[TOLM_REPLYSIZE - 1] = '\0';
    say(std::string("ready ") + name);

    std::thread job;
    std::atomic<bool> running{false};
    int playnow = 0;
    auto finish = [&] {
        if (job.joinable()) {
            __atomic_store_n(&playnow, 1, __ATOMIC_SEQ_CST);
            job.join();
        }
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string verb, fen, seconds;
        words >> verb;
        if (verb == "stop") {
            __atomic_store_n(&playnow, 1, __ATOMIC_SEQ_CST);
            continue;
        }
        if (verb == "quit")
            break;
        if (running) {
            say("error a search is running");
            continue;
        }
        finish();
        if (verb == "go" || verb == "analyze") {
            words >> fen >> seconds;
            double budget = 0;
            bool analysis = verb == "analyze";
            if (!analysis && !readseconds(seconds, TOLM_MAXBUDGET, &budget)) {
                say("error no time budget in seconds");
                continue;
            }
            playnow = 0;
            running = true;
            job = std::thread([&, fen, budget, analysis] {
                std::string last = search(*engine, fen, budget, analysis, &playnow);
                // Idle before the server hears the answer, so that its next
                // request finds the worker free.
                running = false;
                say(last);
            });
        } else if (verb == "command") {
            std::string text, reply;
            std::getline(words >> std::ws, text);
            bool known = ask(*engine, text, &reply);
            say(std::string("reply ") + (known ? "1 " : "0 ") + reply);
        } else if (!verb.empty()) {
            say("error unknown command");
        }
    }
    finish();
    return 0;
}

// Opens the address in the desktop's browser, when there is a desktop.
void openbrowser(const std::string& url)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "tolm serve: no desktop to open a browser on; open the address by hand\n");
        return;
    }
    pid_t pid;
    char opener[] = "xdg-open";
    std::string address = url;
    char* argv[] = {opener, address.data(), nullptr};
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "tolm serve: cannot run xdg-open; open the address by hand\n");
        return;
    }
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

int serveverb(const Args& args)
{
    VerbLine commandline("serve", "The board in the browser: play, analyse and set up positions on a page served on "
                                  "127.0.0.1, the engine in a worker process behind it.");
    int port = 8090;
    bool open = false, asworker = false;
    std::string assets;
    commandline.app.add_option("--port", port, "the port on 127.0.0.1 (0: any free one)")
        ->type_name("PORT")
        ->check(wholenumber(0, 65535))
        ->capture_default_str();
    commandline.app.add_flag("--open", open, "open the page in the desktop's browser");
    SearchOptions search(commandline.app);
    // The engine's side of the server, which the server starts itself.
    commandline.app.add_flag("--worker", asworker)->group("");
#ifndef NDEBUG
    // For whoever edits the page: its files read from the folder at each
    // request, so that a reload shows an edit. Not in release builds.
    commandline.app
        .add_option("--assets", assets, "serve the page's files from DIR (tools/serve/assets), not the built-in ones")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
#endif
    int status;
    if (!commandline.read(args, &status))
        return status;
    if (asworker)
        return worker(search);

    // Ctrl-C and the like are taken by one thread, which stops the server;
    // every other thread (the server's too) is started with them blocked.
    sigset_t stopping;
    sigemptyset(&stopping);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stopping, s);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    ServeSettings settings;
    settings.port = port;
    settings.assetfolder = assets;
    settings.workerargv = {commandpath(), "--data", datafolderpath(), "serve", "--worker"};
    for (const std::string& arg : search.given())
        settings.workerargv.push_back(arg);
    if (!enginepath.empty())
        settings.workerargv.insert(settings.workerargv.begin() + 1, {"--engine", enginepath});
    std::string error;
    if (!readdeck(defaultdeck(), &settings.deck, &error))
        std::fprintf(stderr, "tolm serve: no openings to offer: %s\n", error.c_str());
    BoardServer server;
    if (!server.start(settings, &error)) {
        std::fprintf(stderr, "tolm serve: %s\n", error.c_str());
        return EXIT_NOENGINE;
    }
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    std::printf("tolm serve: open %s in a browser (Ctrl-C stops the server)\n", url.c_str());
    std::string inuse = searchdescription(server.enginereply("get eval"), server.enginereply("get threads"));
    if (!inuse.empty())
        std::printf("tolm serve: the engine starts with %s; the page's settings change them\n", inuse.c_str());
    std::fflush(stdout);
    if (open)
        openbrowser(url);
    std::atomic<bool> served{false};
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopping, &signal);
        if (!served)
            std::fprintf(stderr, "tolm serve: stopping\n");
        server.stop();
    });
    server.run();
    served = true;
    // The server may end by itself (its socket failed): wake the waiter.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}
