// tolm dbverify: reads database files back and checks them: the checksum
// list, the layout of every slice, and every value a lookup can ask for
// against the values of the positions one move on.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct DbverifyOptions {
    std::string folder = "db";
    int threads = 0;                // 0: one a processor this process may use
    int sample = 1;                 // check one position in this many of each slice
    std::vector<std::string> only;  // check only the slices of these classes ("2121"); all files are read
};

// Returns 0 when everything checks, 1 on any fault (each one reported).
int rundbverify(const DbverifyOptions& options, FILE* out);
