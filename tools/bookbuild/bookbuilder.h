// tolm book build: grows an opening book from its roots, best lines first,
// with the engine's bookgen values searched by worker processes.
#pragma once

#include <string>
#include <vector>

#include "notation/openings.h"

struct BookBuildOptions {
    std::vector<Opening> roots;  // the positions the book grows from
    int mode = 1;                // bookgen's mode: 1 stops at a depth, 0 on time
    int depth = 13;              // mode 1: the depth counter to stop at
    double seconds = 1.0;        // mode 0: the time a position
    int window = 10;             // moves this close to the best value are expanded
    int plies = 8;               // positions up to this many plies from a root are searched
    long size = 0;               // the most positions, 0 for no limit
    int workers = 1;
    std::string command;     // the tolm command, which runs the workers
    std::string engine;      // the engine library
    std::string datafolder;  // its db/, when database is on
    bool database = false;
    std::string out;   // the book file
    std::string work;  // the work file of finished positions
    bool keepwork = false;
    bool progress = true;
};

struct BookBuildSummary {
    long positions = 0;  // positions searched (or taken from the work file)
    long records = 0;    // records written
    int slots = 0;
    std::vector<long> perply;  // positions by distance from the nearest root
    double seconds = 0;
};

// The settings line of the work file: what makes two builds' results
// interchangeable.
std::string buildsettings(const BookBuildOptions& o);

bool buildbook(const BookBuildOptions& options, BookBuildSummary* summary, std::string* error);
