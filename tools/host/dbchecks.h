// The database files checked against the checksum list beside them
// (db/SHA256SUMS, which dbgen writes) before the engine reads them: a file
// whose values were changed but whose blocks still decode passes the
// engine's own start-up check, and would answer wrongly. Each file is read
// once; its digest is remembered by size and modification time in the
// user's cache folder. A file that fails is refused to the engine
// ("dbrefuse"), which then does not use it. Without a list, with one that
// cannot be trusted (a line that is no line, a name listed twice), and for
// a file the list does not name, nothing is checked, and every verb that
// starts the engine says so.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/enginelibrary.h"

struct FileCheck {
    enum Verdict { MATCHES, DIFFERS, UNREADABLE, MISSING, UNLISTED };
    std::string name;  // as in db/
    Verdict verdict = MATCHES;
    bool remembered = false;  // its digest came from the cache, not from reading it
    std::string detail;       // the digests that differ, or why it cannot be read
    // Refused to the engine: it differs, or cannot be read.
    bool refused() const { return verdict == DIFFERS || verdict == UNREADABLE; }
};

struct DatabaseCheck {
    bool installed = false;  // database files are there
    bool listed = false;     // a checksum list is there
    std::string listfault;   // why it is not used ("cannot be read (...)", "is refused (...)"): nothing is checked
    std::vector<FileCheck> files;  // in name order
};

// Checks the data folder's db/ once in the process; before it reads any
// file it says so on say (null: silently).
const DatabaseCheck& checkdatabase(FILE* say);

// Tells the engine, before its start-up, the files it must not use.
void refusefailedfiles(const Engine& engine);

// The verdict of each file, for db info: "" when there is no list.
std::string checklines();

// The files refused, one line each, for a game's start: "" for none.
std::string refusedlines();

// What the engine uses unchecked, one line for standard error: "" when
// every database file was checked, or there is none.
std::string uncheckedline();
