#include "host/breakkeeper.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/gamewriter.h"

namespace {

// Two slots: the handler reads the one in use while the next is filled.
BreakKeep slots[2];
volatile sig_atomic_t inuse = -1;

void say(const std::string& text)
{
    const char* bytes = text.data();
    size_t size = text.size();
    while (size > 0) {
        ssize_t n = write(STDERR_FILENO, bytes, size);
        if (n <= 0)
            return;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

// Makes the folders above path, without allocating.
void makefolders(const std::string& path)
{
    static char folder[PATH_MAX];
    if (path.size() >= sizeof folder)
        return;
    std::memcpy(folder, path.c_str(), path.size() + 1);
    for (size_t i = 1; i < path.size(); i++) {
        if (folder[i] != '/')
            continue;
        folder[i] = '\0';
        mkdir(folder, 0700);
        folder[i] = '/';
    }
}

long writeto(const std::string& path, long offset, const std::string& previous, const std::string& text)
{
    return writegame(path.c_str(), offset, previous.data(), previous.size(), text.data(), text.size());
}

void onbreak(int signal)
{
    int slot = inuse;
    if (slot >= 0) {
        const BreakKeep& k = slots[slot];
        if (writeto(k.path, k.offset, k.previous, k.text) >= 0) {
            say(k.message);
        } else if (!k.fallback.empty() && (makefolders(k.fallback), writeto(k.fallback, -1, "", k.text) >= 0)) {
            say(k.fallbackmessage);
        } else {
            say(k.lostmessage);
        }
    }
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void catchbreaks()
{
    // Every signal whose default is to end the process, but SIGKILL and
    // those that tell of a fault of the program's own (SIGSEGV and the
    // like), where nothing may be trusted.
    const int signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                           SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR};
    struct sigaction action = {};
    action.sa_handler = onbreak;
    sigemptyset(&action.sa_mask);
    for (int s : signals)
        sigaddset(&action.sa_mask, s);
    for (int s : signals)
        sigaction(s, &action, nullptr);
}

void keeponbreak(const BreakKeep& keep)
{
    int next = inuse == 0 ? 1 : 0;
    slots[next] = keep;
    inuse = next;
}

void nothingonbreak()
{
    inuse = -1;
}
