// Which endgame database and opening book the started engine found in the
// data folder, said once when a game starts: a newcomer who runs tolm
// outside the checkout would otherwise play without them unawares.
#pragma once

#include <string>

#include "host/enginelibrary.h"

// Two lines: the database and the book in use, or for each that is
// missing, that none was found and how to get one.
std::string datainuse(const Engine& engine);
