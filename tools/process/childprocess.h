// A program run as a child process that we talk to by lines on its
// standard input and output. Whatever the child does (dies, hangs, floods
// us) the parent only ever waits as long as it chooses to.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildSpawn {
    std::vector<std::string> argv;  // argv[0] is looked up on PATH when it has no '/'
    std::string folder;             // working folder; empty: ours
    std::vector<std::string> env;   // NAME=value entries added to our environment
    std::string stderrfile;         // where its standard error goes; empty: ours
    std::vector<int> cpus;          // the processors it may run on; empty: any
};

enum class ReadStatus { Line, Timeout, Closed };

// Posted bytes a child may leave unread before it counts as stuck.
constexpr size_t MAXUNSENT = 1 << 16;

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts the program; false with the reason when it cannot be started
    // (a program that cannot be executed reports that as its first line).
    bool start(const ChildSpawn& spawn, std::string* error);
    bool running() const { return pid_ > 0; }

    // One line to its standard input; false when the child has gone.
    bool send(const std::string& line);

    // The same without waiting, for a caller that must not be held by a
    // child that stops reading: what the pipe does not take now is kept
    // and goes with the next post or flush. False, the line dropped, when
    // the child has left MAXUNSENT bytes unread; a child that has gone
    // shows as such to readline.
    bool post(const std::string& line);
    void flush();

    // The next line of its output, waiting at most seconds.
    ReadStatus readline(double seconds, std::string* line);

    // Kills the child if it still runs, and every process of its group (it
    // runs in a group of its own), and collects it; the text says how it
    // ended ("exit status 1", "killed by signal 11").
    std::string stop();

    // Waits up to seconds for the child to end by itself, then kills it.
    std::string finish(double seconds);

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;  // our ends: its stdin, its stdout
    std::string buffer_;
    std::string unsent_;  // posted lines the pipe has not taken yet
    std::string howended(int status) const;
    bool ended() const;  // it has exited, not yet collected
    void closepipes();
};
