// tolm dbgen: builds the endgame database files dbN.idx and dbN.cpr.
#pragma once

#include <cstdio>
#include <string>

#include "checksums/checksumlist.h"

struct DbgenOptions {
    int pieces = 6;   // largest piece count, 2..8
    int threads = 0;  // 0: one a core
    std::string out = "db";
    std::string only;   // build just this class pair, from the pairs it needs
    bool plan = false;  // print the pairs and their dependencies only
    bool keepwork = false;
    double memory = 0;  // gigabytes a build may hold; 0: three quarters of what the process may use
};

// Work files of settled pairs live here below the output folder until the
// build is complete.
constexpr const char* WORKFOLDER = "work";

// Held by the build that runs in the output folder.
constexpr const char* LOCKFILE = "dbgen.lock";

// Returns the exit status; progress and figures go to out, faults to
// standard error.
int rundbgen(const DbgenOptions& options, FILE* out);
