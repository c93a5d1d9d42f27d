// What every verb of the command shares: errors, and reading its arguments.
#pragma once

#include <string>

#include "board/position.h"

constexpr int EXIT_USAGE = 2;     // bad input on the command line
constexpr int EXIT_NOENGINE = 2;  // the engine cannot be loaded or lacks an export the verb needs

// Prints "tolm: message" on standard error and returns EXIT_USAGE.
int fail(const std::string& message);

// Reads a FEN; on failure prints the reason and leaves the exit status in
// *status.
bool readposition(const std::string& text, Position* p, int* colour, int* status);

// A whole decimal number within [low, high].
bool readint(const std::string& text, int low, int high, int* value);

// A number of seconds within (0, high].
bool readseconds(const std::string& text, double high, double* value);
