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

// A data file's bytes with every win a loss and every loss a win, byte for
// byte: each byte covers the positions it covered, so the blocks decode as
// their index says and only a checksum tells the file is wrong.
std::string swapwinsandlosses(std::string data);

// The set the tests of the build and of the checker work on.
constexpr int SETPIECES = 4;

// The brute-force solver is slow in sanitizer builds: there it checks the
// generator on a smaller set.
#if defined(__SANITIZE_ADDRESS__)
constexpr int CHECKEDPIECES = 3;
#else
constexpr int CHECKEDPIECES = 4;
#endif
