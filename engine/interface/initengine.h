// The one-time start-up: databases, book, network, transposition table and the
// lookup tables, in that order, on the first call that needs them.
#pragma once

extern int enginestarted;

// Runs the start-up unless it has run; progress texts go into text.
void initengine(char* text);
