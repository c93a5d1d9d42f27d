// The 8-piece files, one a class pair (db8_2231.idx and .cpr): coded from
// the settled values as soon as a pair is settled, into the work folder,
// and checked by reading the data file back before its index is written;
// put into place only once all are there and the installation fits the
// reader.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "dbgen/databasefile.h"
#include "dbgen/solvedtable.h"
#include "progress/progress.h"

struct ClassFileOptions {
    int threads = 1;
    uint64_t memory = 0;           // bytes the coding may hold at once; 0: no limit
    Progress* progress = nullptr;  // counts the positions coded, if given
};

// Codes the slices keys of file f (in that order; fileslices(f) for the
// whole file) from table into folder/f.data() and folder/f.index(). The data
// file is written first and read back: each slice must decode from its
// blocks to what was coded, which was checked against the values, else
// nothing stays. Fails with the reason.
bool writeclassfile(const SolvedTable& table, const DatabaseFile& f, const std::vector<SliceKey>& keys,
                    const std::filesystem::path& folder, const ClassFileOptions& options, FileFigures* figures,
                    std::string* error);

// Blocks of the installation in out once the class files staged in work
// move in.
int installationblocks(const std::filesystem::path& out, const std::filesystem::path& work);

// Moves the class files staged in work into out, once the installation
// fits the reader of 8 pieces, and writes out/SHA256SUMS (first, with the
// digests of the files about to move). Fails with the reason; nothing moves
// then.
bool publishclassfiles(const std::filesystem::path& out, const std::filesystem::path& work, std::string* error);
