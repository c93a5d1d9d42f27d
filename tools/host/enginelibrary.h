// The engine as the command sees it: a library loaded at run time and its
// four exports, so that any engine with the same exports can be driven.
#pragma once

#include <string>

#include "tolm/engine.h"

struct Engine {
    void* handle = nullptr;
    tolm_getmove_fn getmove = nullptr;
    tolm_enginecommand_fn enginecommand = nullptr;
    tolm_analyze_fn analyze = nullptr;
    tolm_bookgen_fn bookgen = nullptr;
};

// The library named by --engine, else the default library.
extern std::string enginepath;

// libtolm.so beside the command, else the one an installation keeps in its
// private folder (host/datafolders.h).
std::string defaultlibrary();

// The folder holding db/ and engines/, from --data or TOLM_DATA; empty for
// the current directory. The engine finds its files relative to its working
// directory, so the command moves there before it loads the engine.
extern std::string datafolder;

// Makes --engine and --data hold from the current directory, also once the
// command has moved into the data folder, and settles the data folder when
// neither --data nor TOLM_DATA gave one (host/datafolders.h). A library named without a folder
// is the file of that name here when there is one, else the one beside the
// command, else left to the loader's search.
void settlepaths();

// Where the endgame database of the data folder lives.
std::string databasefolder();

// The data folder as a path: the current directory when none is given.
std::string datafolderpath();

// The engine library as a path, for the verbs that hand it to processes of
// their own (self-play, the book builder's workers, the match's arbiter):
// --engine, else the default library.
std::string librarypath();

// The three-move deck: the data folder's openings/, else the one in the
// source tree.
std::string defaultdeck();

// The running command's own path, and a file beside it. invokedas is the
// name it was started by (argv[0]), for a system without /proc.
extern std::string invokedas;
std::string commandpath();
std::string besidecommand(const std::string& name);

// --verbose: the engine's diagnostics (what it prints on standard output
// while it reads its files or analyses) go to standard error instead of
// nowhere.
extern bool verbose;

// Starts the engine of a loaded library with its diagnostics kept off
// standard output, after telling it the database files that fail their
// checksums (host/dbchecks.h).
void startquietly(const Engine& engine);

// startquietly, then the book or network the engine was asked for and
// could not use, on standard error (host/startnotices.h).
void startengine(const Engine& engine);

// Runs f with standard output sent nowhere.
void withoutstdout(void (*f)(void*), void* context);

// Runs f, a call into the engine, with what it prints on standard output
// kept out of the command's answers: sent nowhere, or to standard error
// with --verbose.
void diagnosticsaside(void (*f)(void*), void* context);

// Runs f, a call into the engine, with the alerts it shows on standard
// error (the engine's words for a message box) sent where diagnostics go:
// the command says the same in its own words.
void alertsaside(void (*f)(void*), void* context);

// Loads the engine once; on failure says why. Exports the library lacks
// stay null.
bool loadengine(Engine* engine, std::string* error);

// Sends one text command; false when the engine does not handle it (or has
// no enginecommand). *reply is empty when the engine writes none.
bool sendcommand(const Engine& engine, const std::string& text, std::string* reply);

// Loads the engine and checks that it has the export named; prints the
// reason and returns null when it cannot. Unless start is false (for the
// settings, which must not start it) the engine is started quietly.
const Engine* requireengine(const char* exportname, bool start = true);
