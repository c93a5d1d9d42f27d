// The game kept when the command is stopped (Ctrl-C, a closed terminal, a
// kill, a quit key, a reader of its output gone): a signal handler may only
// write bytes it already has, so the game is prepared for it whenever it
// changes.
#pragma once

#include <string>

// What a break writes: the game into its file as writegame writes it, else
// into the fallback file (its folders made), with a line on standard error
// saying which, or that neither could be written.
struct BreakKeep {
    std::string path;
    long offset = -1;      // where the game was written last in path
    std::string previous;  // what was written there
    std::string text;      // the game as PDN
    std::string message, fallback, fallbackmessage, lostmessage;
};

// Catches every signal that would end the command from outside (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM and the rest): the
// prepared game is written, then the signal ends the command as it would
// have.
void catchbreaks();

void keeponbreak(const BreakKeep& keep);

// Nothing to keep.
void nothingonbreak();
