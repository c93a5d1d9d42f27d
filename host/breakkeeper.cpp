/*
 * Holds what a break would write in two slots and writes the current one from the signal handler.
 * keeponbreak fills the slot not in use and switches inuse afterwards, so a signal landing in the
 * middle of the copy still finds the earlier slot whole. Nothing is written on a break until
 * catchbreaks has installed the handler.
 */
#include "host/breakkeeper.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

struct Prepared {
    std::string path, text, message;
    long offset = 0;
};

// Two slots: the handler reads the one in use while the next is filled.
Prepared slots[2];
volatile sig_atomic_t inuse = -1;

void writeall(int fd, const char* bytes, size_t size, long offset)
{
    while (size > 0) {
        // A negative offset selects a plain write, as for standard error.
        ssize_t n = offset >= 0 ? pwrite(fd, bytes, size, offset) : write(fd, bytes, size);
        if (n <= 0)
            return;
        bytes += n;
        size -= static_cast<size_t>(n);
        if (offset >= 0)
            offset += n;
    }
}

void onbreak(int signal)
{
    int slot = inuse;
    if (slot >= 0) {
        const Prepared& p = slots[slot];
        int fd = open(p.path.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0 && ftruncate(fd, p.offset) == 0) {
            writeall(fd, p.text.data(), p.text.size(), p.offset);
            writeall(STDERR_FILENO, p.message.data(), p.message.size(), -1);
        }
        if (fd >= 0)
            close(fd);
    }
    ::signal(signal, SIG_DFL);
    // The signal is blocked while its handler runs, so this one stays pending and ends the process
    // by the default action once the handler returns.
    raise(signal);
}

}  // namespace

void catchbreaks()
{
    struct sigaction action = {};
    action.sa_handler = onbreak;
    sigemptyset(&action.sa_mask);
    // Blocking all three keeps a second break from cutting into the write.
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, s);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
}

void keeponbreak(const std::string& path, long offset, const std::string& text, const std::string& message)
{
    int next = inuse == 0 ? 1 : 0;
    slots[next] = {path, text, message, offset};
    inuse = next;
}

void nothingonbreak()
{
    inuse = -1;
}
