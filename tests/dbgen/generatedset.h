// Database sets built once per test program into temporary folders, for
// the tests that read, verify or compare them.
#pragma once

#include <string>

#include "dbgen/solvedtable.h"

// A folder holding db2..db{pieces} with their checksum list and, below it,
// the work files of every class pair.
const std::string& generatedset(int pieces);

// A fresh, empty temporary folder, removed when the program ends.
std::string temporaryfolder();

// Runs the generator as the command would, output suppressed; returns the
// exit status.
int generate(int pieces, const std::string& folder, int threads, bool keepwork = true);

// Every settled value of the set (from its work files).
void loadsettled(const std::string& folder, int pieces, SolvedTable* table);

// Sanitizer builds are several times slower: the tests that take the
// largest sets there settle for a smaller one.
#if defined(__SANITIZE_ADDRESS__)
constexpr int CHECKEDPIECES = 3;
#else
constexpr int CHECKEDPIECES = 4;
#endif
