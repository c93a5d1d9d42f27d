// The settled values of a class pair, every position with black to move of
// both its classes, kept between runs: a build that stops goes on from the
// pairs already done, and a pair can be built by another process from the
// pairs it depends on. Positions that the data files leave free (captures)
// are needed here, since moves lead into them.
//
// The file is a header line padded to whole words, then the words of each
// slice in pairslices order. It is used in place, mapped from disk: the
// system keeps in memory the pages a build touches, so the pairs a build
// reads need not fit in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbgen/materialclass.h"
#include "dbgen/solvedtable.h"
#include "files/mappedfile.h"

// The pair's slices with black to move, in the order the file keeps them.
std::vector<SliceKey> pairslices(const MaterialClass& c);

std::string workfilename(const MaterialClass& c);  // "2110.values"

// Bytes of the pair's work file.
uint64_t workfilesize(const MaterialClass& c);

// Writes the pair's settled arrays of table.
bool saveworkfile(const std::string& path, const MaterialClass& c, const SolvedTable& table, std::string* error);

// Maps the file read-only as the pair's slices of table; fails on a
// missing, short or foreign file.
bool loadworkfile(const std::string& path, const MaterialClass& c, SolvedTable* table, std::string* error);

// For a pair too large for memory: its slices of table become views of a
// new file path + ".part", all unknown, which commitworkfile puts in place
// once the pair is settled.
std::shared_ptr<MappedFile> createworkfile(const std::string& path, const MaterialClass& c, SolvedTable* table,
                                           std::string* error);
bool commitworkfile(MappedFile* file, const std::string& path, std::string* error);
