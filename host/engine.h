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

// The library named by --engine, else libtolm.so beside the command.
extern std::string enginepath;

// Loads the engine once; on failure says why. Exports the library lacks
// stay null.
bool loadengine(Engine* engine, std::string* error);

// Loads the engine and checks that it has the export named; prints the
// reason and returns null when it cannot.
const Engine* requireengine(const char* exportname);
