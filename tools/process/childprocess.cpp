#include "process/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// A reply line longer than this is not a protocol line; it is cut here so a
// child printing without end cannot exhaust our memory.
constexpr size_t MAXLINE = 65536;

// How often a wait for a line looks whether the child is still alive.
constexpr long long DEATHCHECKMS = 100;

void ignoresigpipe()
{
    // A child that dies while we write to it must not kill the runner.
    static bool done = false;
    if (!done) {
        signal(SIGPIPE, SIG_IGN);
        done = true;
    }
}

}  // namespace

ChildProcess::~ChildProcess()
{
    if (pid_ > 0)
        stop();
    closepipes();
}

void ChildProcess::closepipes()
{
    if (in_ >= 0)
        close(in_);
    if (out_ >= 0)
        close(out_);
    in_ = out_ = -1;
    buffer_.clear();
    unsent_.clear();
}

bool ChildProcess::start(const ChildSpawn& spawn, std::string* error)
{
    ignoresigpipe();
    if (pid_ > 0)
        stop();
    closepipes();
    int tochild[2], fromchild[2];
    if (pipe2(tochild, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(fromchild, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(tochild[0]);
        close(tochild[1]);
        return false;
    }
    // Everything the child needs is built before the fork: after it, only
    // calls that are safe in a child of a threaded process.
    std::vector<char*> argv;
    for (const std::string& a : spawn.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envstore;
    for (char** e = environ; *e; e++) {
        std::string entry(*e);
        bool replaced = false;
        for (const std::string& add : spawn.env)
            replaced |= entry.compare(0, add.find('=') + 1, add, 0, add.find('=') + 1) == 0;
        if (!replaced)
            envstore.push_back(entry);
    }
    for (const std::string& add : spawn.env)
        envstore.push_back(add);
    std::vector<char*> envp;
    for (std::string& e : envstore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    for (int cpu : spawn.cpus)
        if (cpu >= 0 && cpu < CPU_SETSIZE)
            CPU_SET(cpu, &cpus);

    pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("cannot start a process: ") + std::strerror(errno);
        for (int fd : {tochild[0], tochild[1], fromchild[0], fromchild[1]})
            close(fd);
        return false;
    }
    if (pid == 0) {
        dup2(tochild[0], STDIN_FILENO);
        dup2(fromchild[1], STDOUT_FILENO);
        if (!spawn.stderrfile.empty()) {
            // Not waiting on a FIFO in its place, and nothing but a file.
            int fd = open(spawn.stderrfile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK, 0644);
            struct stat s;
            if (fd >= 0 && fstat(fd, &s) == 0 && S_ISREG(s.st_mode))
                dup2(fd, STDERR_FILENO);
            if (fd > STDERR_FILENO)
                close(fd);
        }
        if (CPU_COUNT(&cpus) > 0)
            sched_setaffinity(0, sizeof cpus, &cpus);
        // Its own process group, so that a terminal's Ctrl-C reaches the
        // runner, which then ends its children in order.
        setpgid(0, 0);
        if (!spawn.folder.empty() && chdir(spawn.folder.c_str()) != 0) {
            const char msg[] = "cannot enter the engine's folder\n";
            (void)!write(STDOUT_FILENO, msg, sizeof msg - 1);
            _exit(127);
        }
        execvpe(argv[0], argv.data(), envp.data());
        const char msg[] = "cannot execute the engine\n";
        (void)!write(STDOUT_FILENO, msg, sizeof msg - 1);
        _exit(127);
    }
    close(tochild[0]);
    close(fromchild[1]);
    in_ = tochild[1];
    out_ = fromchild[0];
    pid_ = pid;
    return true;
}

bool ChildProcess::send(const std::string& line)
{
    if (in_ < 0)
        return false;
    // After what was posted and not yet taken.
    std::string text = unsent_ + line + "\n";
    unsent_.clear();
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A pipe left without waiting by post: send waits for room.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd fd{in_, POLLOUT, 0};
            poll(&fd, 1, -1);
            continue;
        }
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ChildProcess::post(const std::string& line)
{
    if (in_ < 0)
        return true;
    if (unsent_.size() + line.size() + 1 > MAXUNSENT)
        return false;
    unsent_ += line + "\n";
    flush();
    return true;
}

void ChildProcess::flush()
{
    if (in_ < 0)
        return;
    int flags = fcntl(in_, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0)
        fcntl(in_, F_SETFL, flags | O_NONBLOCK);
    while (!unsent_.empty()) {
        ssize_t n = write(in_, unsent_.data(), unsent_.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Full for now; or the child has gone (EPIPE), and the rest
            // with it.
            if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
                unsent_.clear();
            return;
        }
        unsent_.erase(0, static_cast<size_t>(n));
    }
}

ReadStatus ChildProcess::readline(double seconds, std::string* line)
{
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        size_t newline = buffer_.find('\n');
        if (newline != std::string::npos || buffer_.size() >= MAXLINE) {
            size_t end = newline == std::string::npos ? buffer_.size() : newline;
            *line = buffer_.substr(0, end);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            buffer_.erase(0, newline == std::string::npos ? end : end + 1);
            return ReadStatus::Line;
        }
        if (out_ < 0)
            return ReadStatus::Closed;
        // Past the deadline (or asked not to wait) we still look once at
        // what is there.
        auto left = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count());
        // In short slices: a child that died while something it started
        // holds the pipe open must not pass for one that thinks.
        pollfd fd{out_, POLLIN, 0};
        int r = poll(&fd, 1, static_cast<int>(std::min<long long>(left, DEATHCHECKMS)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0 && pid_ > 0 && ended()) {
            close(out_);
            out_ = -1;
            continue;
        }
        if (r == 0 && left <= DEATHCHECKMS)
            return ReadStatus::Timeout;
        if (r == 0)
            continue;
        char chunk[4096];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The last words of a child that ended without a newline still
            // count as a line.
            close(out_);
            out_ = -1;
            if (!buffer_.empty()) {
                *line = buffer_;
                buffer_.clear();
                return ReadStatus::Line;
            }
            return ReadStatus::Closed;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

std::string ChildProcess::howended(int status) const
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "ended";
}

bool ChildProcess::ended() const
{
    siginfo_t info{};
    // WNOWAIT leaves it unreaped: its process id, which is its group's,
    // stays ours until the group is ended.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

std::string ChildProcess::stop()
{
    if (pid_ <= 0)
        return "not running";
    // The whole group: whatever the child started goes with it.
    kill(-pid_, SIGKILL);
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR)
        ;
    pid_ = -1;
    closepipes();
    return r > 0 ? howended(status) : "lost";
}

std::string ChildProcess::finish(double seconds)
{
    if (pid_ <= 0)
        return "not running";
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::duration<double>(seconds);
    while (clock::now() < deadline) {
        if (ended())
            return stop();
        usleep(5000);
    }
    return stop();
}
