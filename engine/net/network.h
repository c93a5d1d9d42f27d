// The network the engine loaded, and which evaluation is in use.
#pragma once

#include "net/netformat.h"

// Where the start-up looks for the network, from the working directory.
constexpr const char* NETWORKFILE = "engines/tolm.net";

// The network read at start-up; null when there is none to use.
extern Network* loadednetwork;

// What the start-up found: "network NAME loaded" or "no network (...)".
extern char networkstatus[];

// The network the evaluation uses: the loaded one when the eval setting
// asks for it, else null (the hand-written evaluation).
extern const Network* activenetwork;

// Reads a network file; 0 with the reason when it cannot be used (the
// reason does not name the file).
int readnetworkfile(const char* path, Network* net, char* reason, int reasonsize);

// Loads NETWORKFILE, replacing any network loaded before; text receives
// the status. A missing or damaged file leaves the engine without one.
void loadnetwork(char* text);

// Points activenetwork where the eval setting says, as far as a network
// is loaded.
void chooseevaluation();

// "net" or "classic": the evaluation in use.
const char* evaluationname();
