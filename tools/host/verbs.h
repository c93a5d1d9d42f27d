// The verbs of the command, one function each; args are the words after
// the verb. Each returns the exit status.
#pragma once

#include <string>
#include <vector>

using Args = std::vector<std::string>;

int showverb(const Args& args);      // the board, the FEN and the hash keys
int movesverb(const Args& args);     // the legal moves
int perftverb(const Args& args);     // leaf counts of the move tree
int evalverb(const Args& args);      // the static evaluation, through the engine
int configverb(const Args& args);    // the engine's settings
int aboutverb(const Args& args);     // the engine's about text
int moveverb(const Args& args);      // the engine's move in a position
int analyzeverb(const Args& args);   // the static and searched value of a position
int playverb(const Args& args);      // a game against the engine in the terminal
int benchverb(const Args& args);     // the fixed search benchmark
int dbgenverb(const Args& args);     // builds the endgame database
int dbverifyverb(const Args& args);  // checks the endgame database
int dbverb(const Args& args);        // the installed database: info, lookup
int matchverb(const Args& args);     // a match between two engines
int adapterverb(const Args& args);   // the engine behind the match protocol
int bookverb(const Args& args);      // the opening book: build, show, stats
int serveverb(const Args& args);     // the board in the browser
int selfplayverb(const Args& args);  // training positions from self-play games
