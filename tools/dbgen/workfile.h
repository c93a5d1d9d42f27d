// The settled values of a class pair, every position with black to move of
// both its classes, kept between runs: a build that stops goes on from the
// pairs already done, and a pair can be built by another process from the
// pairs it depends on. Positions that the data files leave free (captures)
// are needed here, since moves lead into them.
#pragma once

#include <string>
#include <vector>

#include "dbgen/materialclass.h"
#include "dbgen/solvedtable.h"

// The pair's slices with black to move, in the order the file keeps them.
std::vector<SliceKey> pairslices(const MaterialClass& c);

std::string workfilename(const MaterialClass& c);  // "2110.values"

bool saveworkfile(const std::string& path, const MaterialClass& c, const SolvedTable& table, std::string* error);

// Fills the pair's slices of table; fails on a missing, short or foreign
// file.
bool loadworkfile(const std::string& path, const MaterialClass& c, SolvedTable* table, std::string* error);
