// The engine behind the server: a worker process (tolm serve --worker) that
// loads the library and runs one search at a time, driven by lines. A
// search that hangs or a library that crashes takes down only the worker,
// which is started again; the page reads what happened from the view.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "process/childprocess.h"

// What the page polls: the search running or last finished, and the
// worker's own news.
struct WorkerView {
    int job = 0;          // the search's number, from 1; 0 before the first
    std::string kind;     // "move" or "analyze"
    std::string fen;      // the position searched
    bool busy = false;    // a search or a command runs
    bool done = false;    // job has finished
    std::string report;   // the engine's report line, live while it runs
    std::string move;     // a "move" job's move, "" when it made none
    std::string verdict;  // win, loss, draw or unknown, from the mover's side
    std::string error;    // why the job gave no answer
    std::string event;    // the last restart, said for the page
    int restarts = 0;
    std::string name;      // the engine's name
    std::string evalname;  // the evaluation the job searches with ("net", "classic")
    int threads = 0;       // and its threads
    std::string book;      // an analysis: the book's line for the position, "" when the book lacks it
    std::string db;        // an analysis: the database's win, loss or draw for the mover, "" when it does not know
};

enum class Ask { Started, Busy, Down, Refused };

class EngineWorker {
public:
    // argv starts the worker; it greets with "ready NAME" once the engine
    // is loaded. False with the reason when it does not.
    bool start(const std::vector<std::string>& argv, std::string* error);
    ~EngineWorker() { shutdown(); }

    // A move search for seconds, or an analysis kept running until stop().
    Ask go(const std::string& fen, double seconds, int* job);
    Ask analyze(const std::string& fen, int* job);
    // Raises the play-now flag of the running search.
    void stop();
    // A text command to the engine, answered within a few seconds; known
    // says whether the engine understood it. Commands of several requests
    // take turns, each caller getting its own reply.
    Ask command(const std::string& text, std::string* reply, bool* known);

    // Reading the view keeps an analysis going: one nobody has looked at
    // for a few seconds (its page was closed) is stopped.
    WorkerView view();
    // Ends the worker and its reader; every call waiting returns, and
    // later ones find the engine down.
    void shutdown();

private:
    // One command's caller, waiting for its reply.
    struct Call {
        std::string reply;
        bool done = false;
        bool answered = false;  // false: the worker went down first
    };

    // Nothing written to the worker while the mutex is held may wait on it
    // (ChildProcess::post): a worker that stops reading must not hold the
    // server, whose watchdog, the reader, needs the mutex to restart it.
    std::mutex mutex_;
    std::condition_variable answered_;
    ChildProcess child_;
    std::vector<std::string> argv_;
    std::thread reader_;
    bool quitting_ = false;
    bool greeting_ = false;  // started again, not yet ready
    std::string restartwhy_;
    WorkerView view_;
    double deadline_ = 0;  // when a silent worker is given up, on the steady clock; 0: never
    double watched_ = 0;   // when the view was last read
    bool stopsent_ = false;
    Call* call_ = nullptr;  // the command in flight

    Ask startjob(const std::string& kind, const std::string& fen, const std::string& line, double limit, int* job);
    bool ready() const { return !quitting_ && !greeting_ && child_.running(); }
    // Ready, after waiting a little for a worker being started again.
    bool awaitready(std::unique_lock<std::mutex>& lock);
    void post(const std::string& line);
    void readloop();
    void handle(const std::string& line);
    bool jobnews(const std::string& line);
    void greeted(const std::string& line);
    void restart(const std::string& why);
    void endcall();
    bool greet(std::string* error);
};

// Seconds on the steady clock, for deadlines.
double steadyseconds();
