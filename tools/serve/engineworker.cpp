#include "serve/engineworker.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

double steadyseconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

// How long a worker may take to load the engine and greet, and to answer
// a text command.
constexpr double GREETLIMIT = 60.0;
constexpr double COMMANDLIMIT = 10.0;
// A search past its budget by this much (or an analysis this long after
// stop) has hung: the worker is killed.
constexpr double GRACE = 10.0;
// An analysis whose view nobody has read for this long is stopped.
constexpr double UNWATCHED = 5.0;
// A request that finds the worker being started again waits this long for
// it before it is told to try again.
constexpr double READYWAIT = 5.0;

}  // namespace

bool EngineWorker::greet(std::string* error)
{
    std::string line;
    double until = steadyseconds() + GREETLIMIT;
    for (;;) {
        ReadStatus s = child_.readline(until - steadyseconds(), &line);
        if (s != ReadStatus::Line) {
            *error = s == ReadStatus::Timeout ? "the engine's worker did not start in time"
                                              : "the engine's worker ended: " + child_.stop();
            child_.stop();
            return false;
        }
        if (line.rfind("ready ", 0) == 0) {
            view_.name = line.substr(6);
            return true;
        }
        if (line.rfind("error ", 0) == 0) {
            *error = line.substr(6);
            child_.stop();
            return false;
        }
    }
}

bool EngineWorker::start(const std::vector<std::string>& argv, std::string* error)
{
    argv_ = argv;
    ChildSpawn spawn;
    spawn.argv = argv;
    if (!child_.start(spawn, error) || !greet(error))
        return false;
    reader_ = std::thread([this] { readloop(); });
    return true;
}

void EngineWorker::post(const std::string& line)
{
    // A pipe full of what the worker has not read: it is stuck, and the
    // watchdog ends it at once.
    if (!child_.post(line))
        deadline_ = steadyseconds();
}

void EngineWorker::endcall()
{
    if (call_ == nullptr)
        return;
    call_->done = true;
    call_ = nullptr;
    answered_.notify_all();
}

void EngineWorker::restart(const std::string& why)
{
    // Called with the mutex held, from the reader. The new worker greets
    // the reader like any line: nobody waits here for the engine to load.
    std::string ended = child_.stop();
    view_.restarts++;
    if (view_.busy && call_ == nullptr) {
        view_.done = true;
        view_.error = why + " (" + ended + ")";
    }
    view_.busy = false;
    endcall();
    restartwhy_ = why + " (" + ended + ")";
    ChildSpawn spawn;
    spawn.argv = argv_;
    std::string error;
    if (child_.start(spawn, &error)) {
        greeting_ = true;
        deadline_ = steadyseconds() + GREETLIMIT;
        view_.event = restartwhy_ + "; the engine is being started again";
    } else {
        deadline_ = 0;
        view_.event = restartwhy_ + "; the engine could not be started again: " + error;
    }
}

void EngineWorker::greeted(const std::string& line)
{
    if (line.rfind("ready ", 0) == 0) {
        view_.name = line.substr(6);
        view_.event = restartwhy_ + "; the engine was started again";
    } else if (line.rfind("error ", 0) == 0) {
        child_.stop();
        view_.event = restartwhy_ + "; the engine could not be started again: " + line.substr(6);
    } else {
        return;
    }
    greeting_ = false;
    deadline_ = 0;
    answered_.notify_all();
}

bool EngineWorker::awaitready(std::unique_lock<std::mutex>& lock)
{
    if (greeting_)
        answered_.wait_for(lock, std::chrono::duration<double>(READYWAIT), [&] { return !greeting_ || quitting_; });
    return ready();
}

void EngineWorker::readloop()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (quitting_)
                return;
            child_.flush();
            if (deadline_ > 0 && steadyseconds() > deadline_) {
                if (greeting_) {
                    greeting_ = false;
                    deadline_ = 0;
                    answered_.notify_all();
                    view_.event = restartwhy_ + "; the engine could not be started again: it did not start in time (" +
                                  child_.stop() + ")";
                } else {
                    restart("the engine stopped answering and its worker was killed");
                }
                continue;
            }
            if (view_.busy && view_.kind == "analyze" && call_ == nullptr && !stopsent_ &&
                steadyseconds() > watched_ + UNWATCHED) {
                post("stop");
                stopsent_ = true;
                deadline_ = steadyseconds() + GRACE;
            }
        }
        // Only this thread starts and ends the worker and reads from it.
        if (!child_.running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        std::string line;
        ReadStatus s = child_.readline(0.1, &line);
        std::lock_guard<std::mutex> lock(mutex_);
        if (quitting_)
            return;
        if (s == ReadStatus::Line && greeting_)
            greeted(line);
        else if (s == ReadStatus::Line)
            handle(line);
        else if (s == ReadStatus::Closed && greeting_)
            greeted("error the engine's worker ended: " + child_.stop());
        else if (s == ReadStatus::Closed)
            restart("the engine's worker ended");
    }
}

void EngineWorker::handle(const std::string& line)
{
    auto rest = [&](size_t n) { return line.size() > n ? line.substr(n) : std::string(); };
    if (line.rfind("info ", 0) == 0) {
        view_.report = rest(5);
        return;
    }
    if (line.rfind("reply ", 0) == 0 && call_ != nullptr) {
        call_->reply = rest(6);
        call_->answered = true;
        view_.busy = false;
        deadline_ = 0;
        endcall();
        return;
    }
    if (!view_.busy || view_.done || jobnews(line))
        return;
    // The job's last line: "move M VERDICT", "nomove VERDICT", "done" or
    // "error TEXT", each followed by "| REPORT".
    size_t bar = line.find(" | ");
    std::string head = bar == std::string::npos ? line : line.substr(0, bar);
    // An analysis keeps its last report line: what it says when stopped is
    // only the interruption.
    if (bar != std::string::npos && (view_.kind != "analyze" || view_.report.empty()))
        view_.report = line.substr(bar + 3);
    if (head.rfind("move ", 0) == 0) {
        std::string m = head.substr(5);
        size_t space = m.find(' ');
        view_.move = m.substr(0, space);
        view_.verdict = space == std::string::npos ? "unknown" : m.substr(space + 1);
    } else if (head.rfind("nomove", 0) == 0) {
        view_.verdict = head.size() > 7 ? head.substr(7) : "unknown";
    } else if (head.rfind("error ", 0) == 0) {
        view_.error = head.substr(6);
    } else if (head != "done") {
        view_.error = "the worker said '" + head.substr(0, 80) + "'";
    }
    view_.done = true;
    view_.busy = false;
    deadline_ = 0;
}

// What a job says before its search: "uses EVAL THREADS", and for an
// analysis "book LINE" and "db RESULT" when they know the position.
bool EngineWorker::jobnews(const std::string& line)
{
    if (line.rfind("uses ", 0) == 0) {
        size_t space = line.find(' ', 5);
        view_.evalname = line.substr(5, space == std::string::npos ? std::string::npos : space - 5);
        view_.threads = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
        return true;
    }
    if (line.rfind("book ", 0) == 0) {
        view_.book = line.substr(5);
        return true;
    }
    if (line.rfind("db ", 0) == 0) {
        view_.db = line.substr(3);
        return true;
    }
    return false;
}

Ask EngineWorker::startjob(const std::string& kind, const std::string& fen, const std::string& line, double limit,
                           int* job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!awaitready(lock))
        return Ask::Down;
    if (view_.busy)
        return Ask::Busy;
    view_.job++;
    view_.kind = kind;
    view_.fen = fen;
    view_.busy = true;
    view_.done = false;
    view_.report.clear();
    view_.move.clear();
    view_.verdict.clear();
    view_.error.clear();
    view_.evalname.clear();
    view_.threads = 0;
    view_.book.clear();
    view_.db.clear();
    stopsent_ = false;
    deadline_ = limit > 0 ? steadyseconds() + limit : 0;
    watched_ = steadyseconds();
    *job = view_.job;
    // A worker gone since the check shows as closed to the reader, which
    // restarts it and ends the job with the reason.
    post(line);
    return Ask::Started;
}

Ask EngineWorker::go(const std::string& fen, double seconds, int* job)
{
    char budget[32];
    std::snprintf(budget, sizeof budget, "%.6f", seconds);
    return startjob("move", fen, "go " + fen + " " + budget, seconds * 2 + GRACE, job);
}

Ask EngineWorker::analyze(const std::string& fen, int* job)
{
    return startjob("analyze", fen, "analyze " + fen, 0, job);
}

void EngineWorker::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!view_.busy || call_ != nullptr || !ready())
        return;
    // Once a search: a stop asked again changes nothing, and a flood of
    // them must not fill the pipe of a worker that does not read.
    if (!stopsent_) {
        post("stop");
        stopsent_ = true;
    }
    if (deadline_ == 0 || deadline_ > steadyseconds() + GRACE)
        deadline_ = steadyseconds() + GRACE;
}

Ask EngineWorker::command(const std::string& text, std::string* reply, bool* known)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The command of another request goes first; it ends within its limit,
    // by its reply or by the watchdog's restart.
    double until = steadyseconds() + 2 * COMMANDLIMIT + GREETLIMIT;
    while (call_ != nullptr && !quitting_)
        if (answered_.wait_for(lock, std::chrono::duration<double>(until - steadyseconds())) == std::cv_status::timeout)
            return Ask::Busy;
    if (!awaitready(lock))
        return Ask::Down;
    if (view_.busy)
        return Ask::Busy;
    Call mine;
    call_ = &mine;
    view_.busy = true;
    deadline_ = steadyseconds() + COMMANDLIMIT;
    post("command " + text);
    answered_.wait(lock, [&] { return mine.done; });
    if (!mine.answered)
        return Ask::Down;
    *known = mine.reply[0] == '1';
    *reply = mine.reply.size() > 2 ? mine.reply.substr(2) : "";
    return Ask::Started;
}

WorkerView EngineWorker::view()
{
    std::lock_guard<std::mutex> lock(mutex_);
    watched_ = steadyseconds();
    return view_;
}

void EngineWorker::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (quitting_)
            return;
        quitting_ = true;
        endcall();
        answered_.notify_all();
    }
    if (reader_.joinable())
        reader_.join();
    // Callers find quitting_ and leave the child alone: it is ours now. Its
    // input closed, the worker stops its search and ends.
    if (child_.running())
        child_.finish(3.0);
}
