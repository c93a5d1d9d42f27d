// The files a build has written into its output folder: whether a file
// pair an earlier run left is still the one it wrote, the blocks the files
// take, and the checksum list beside them.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "dbgen/databasefile.h"

// The digests of the last complete build, by file name. Empty when there
// is none; a line that does not read, or a name listed twice, gives its
// file no digest, so that the file is built again.
std::map<std::string, std::string> readchecksums(const std::filesystem::path& folder);

// Whether the file pair f in folder is whole: a regular data file as long as
// its index says and, unless sums is null, both files with the digests sums
// gives them. Otherwise says why in *why ("" when neither file is there).
bool intactfile(const std::filesystem::path& folder, const DatabaseFile& f,
                const std::map<std::string, std::string>* sums, std::string* why);

// Blocks of f's data file in folder, 0 when it is missing.
int fileblocks(const std::filesystem::path& folder, const DatabaseFile& f);

// Writes folder/SHA256SUMS for every database file there, or in staged
// (about to move into folder) where it is there; false after saying why on
// standard error.
bool writechecksums(const std::filesystem::path& folder, const std::filesystem::path& staged = {});
