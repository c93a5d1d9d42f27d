// The game kept when the command is stopped (Ctrl-C, a closed terminal, a
// kill): a signal handler may only write bytes it already has, so the game
// is prepared for it whenever it changes.
#pragma once

#include <string>

// Catches SIGINT, SIGTERM and SIGHUP: the prepared bytes are written, then
// the signal ends the command as it would have.
void catchbreaks();

// On a break, text is written into the file at path from byte offset on
// (what followed is cut), and message goes to standard error.
void keeponbreak(const std::string& path, long offset, const std::string& text, const std::string& message);

// Nothing to keep.
void nothingonbreak();
