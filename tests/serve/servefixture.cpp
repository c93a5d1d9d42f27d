/*
 * Runs the server under test as a child process and speaks to it over HTTP. A successful start
 * comes before everything else: it makes the scratch folder, spawns the command with its standard
 * output on a pipe, and reads the port from the first printed line to build the client that later
 * requests share. Output gathers in one buffer, so a line read early can be asked for again. The
 * process id stays set until interrupt has reaped the child, and the destructor cleans up whatever
 * is left, also after a failed start.
 */
#include "serve/servefixture.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "support/command.h"

extern char** environ;

namespace fs = std::filesystem;

bool ServeProcess::start(const std::string& library, const std::vector<std::string>& env,
                         const std::vector<std::string>& serveargs,
                         const std::function<void(const std::string& folder)>& prepare)
{
    folder_ = scratchfolder();
    fs::create_directories(folder_ + "/config");
    if (prepare)
        prepare(folder_);
    std::vector<std::string> args = {TOLM_COMMAND};
    if (!library.empty())
        args.insert(args.end(), {"--engine", library});
    args.insert(args.end(), {"--data", folder_, "serve", "--port", "0"});
    args.insert(args.end(), serveargs.begin(), serveargs.end());
    // The inherited XDG_CONFIG_HOME is dropped in the loop below, so this entry is not
    // contradicted by the caller's own and the server keeps to the scratch folder.
    std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + folder_ + "/config"};
    for (char** e = environ; *e; e++)
        if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
            environment.push_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    // These point into the strings of args and environment, so both lists must be complete by now:
    // a later insertion could move the strings. Each array ends in a null pointer, as posix_spawn
    // requires.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, read can report the end of output once no
    // other process holds it.
    close(out[1]);
    if (failed) {
        close(out[0]);
        pid_ = -1;
        return false;
    }
    // The address is the first line the server prints.
    out_ = out[0];
    std::string line = printed(1, 30);
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("open http://127\\.0\\.0\\.1:(\\d+)/")))
        return false;
    port_ = std::stoi(m[1]);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(30, 0);
    return true;
}

// Returns the line with its newline, so a blank line differs from "" for none. With "a\nb\n"
// buffered and n = 2, start moves to 2 and "b\n" comes back without waiting.
std::string ServeProcess::printed(size_t n, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto lines = [&] { return static_cast<size_t>(std::count(output_.begin(), output_.end(), '\n')); };
    while (lines() < n && out_ >= 0 && std::chrono::steady_clock::now() < until) {
        pollfd fd{out_, POLLIN, 0};
        // Waits in steps of 100 ms, so the deadline is checked even while the server is silent.
        if (poll(&fd, 1, 100) <= 0)
            continue;
        char c[256];
        ssize_t got = read(out_, c, sizeof c);
        if (got <= 0)
            break;
        output_.append(c, static_cast<size_t>(got));
    }
    size_t start = 0;
    for (size_t i = 1; i < n && start != std::string::npos; i++) {
        start = output_.find('\n', start);
        start = start == std::string::npos ? start : start + 1;
    }
    if (start == std::string::npos || output_.find('\n', start) == std::string::npos)
        return "";
    return output_.substr(start, output_.find('\n', start) - start + 1);
}

ServeProcess::~ServeProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        close(out_);
    if (!folder_.empty()) {
        // With an error code remove_all reports a failure without throwing, which would end the
        // test program from a destructor.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
}

pid_t ServeProcess::workerpid() const
{
    // Linux lists children under the thread that created them, so each thread's list is tried; the
    // first child found is returned.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) {
        std::ifstream children(task.path() / "children");
        pid_t child;
        if (children >> child)
            return child;
    }
    return -1;
}

int ServeProcess::interrupt(double seconds)
{
    kill(pid_, SIGINT);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped, so the destructor must not signal this id, which the system may
            // reuse. After a timeout pid_ is kept and the destructor kills the process.
            pid_ = -1;
            // A death by signal is told apart from a plain exit: SIGKILL gives 128 + 9 = 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

httplib::Result ServeProcess::post(const std::string& path, const nlohmann::json& body)
{
    return client_->Post(path.c_str(), body.dump(), "application/json");
}

httplib::Result ServeProcess::postraw(const std::string& path, const std::string& body, const std::string& type,
                                      const httplib::Headers& headers)
{
    return client_->Post(path.c_str(), headers, body, type.c_str());
}

httplib::Result ServeProcess::get(const std::string& path, const httplib::Headers& headers)
{
    return client_->Get(path.c_str(), headers);
}

// On timeout the last view read is returned, finished or not, so callers must check it. A failed
// request or a body that is no object just leads to another try.
nlohmann::json ServeProcess::waitdone(int job, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    nlohmann::json view;
    while (std::chrono::steady_clock::now() < until) {
        view = body(get("/api/engine"));
        if (view.is_object() && view["job"] == job && view["done"] == true)
            return view;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return view;
}

void withbookanddatabase(const std::string& folder)
{
    fs::create_directories(folder + "/engines");
    fs::copy_file(std::string(TOLM_SOURCE_DIR) + "/engines/book.bin", folder + "/engines/book.bin");
    // The database's files only, not the generator's work files beside them.
    fs::create_directories(folder + "/db");
    for (const auto& f : fs::directory_iterator(std::string(TOLM_TESTDATA) + "/db")) {
        std::string name = f.path().filename().string();
        // The lock file needs its own exclusion because its name also starts with "db". Links
        // spare copying the database, and removing the scratch folder deletes only the links.
        if (f.is_regular_file() && (name.rfind("db", 0) == 0 || name == "SHA256SUMS") && name != "dbgen.lock")
            fs::create_symlink(f.path(), folder + "/db/" + name);
    }
}

nlohmann::json body(const httplib::Result& r)
{
    if (!r)
        return nullptr;
    // Without exceptions, malformed text yields a discarded value, for which is_object is false.
    return nlohmann::json::parse(r->body, nullptr, false);
}
