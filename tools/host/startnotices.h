// What the command says once the engine has started, on standard error: a
// book or a network that was asked for and that the engine could not use.
// Without a word it would play without them in silence.
#pragma once

#include <string>

#include "host/enginelibrary.h"

// "no book (...)" when engines/book.bin is there in any form (a link to
// nothing and a loop of links included) and the engine could not read it;
// a missing book is no news. Empty otherwise.
std::string bookrefusal(const Engine& engine);

// "eval net was asked for, but classic is in use: no network (...)" when
// the engine's eval setting asks for the network and it could not be
// loaded; empty otherwise. Whatever asks the engine for the network (a
// setting, a default, an option) is told by this once it has asked.
std::string networkrefusal(const Engine& engine);

// Both, each on a line of its own after "tolm: ".
void reportrefusals(const Engine& engine);
