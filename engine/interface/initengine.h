// The one-time start-up: databases, book, network, transposition table and the
// lookup tables, in that order, on the first call that needs them.
#pragma once

#include <atomic>

// Set once the start-up is done; a host's command on another thread may
// look at it meanwhile.
extern std::atomic<int> enginestarted;

// Runs the start-up unless it has run; progress texts go into text.
void initengine(char* text);
