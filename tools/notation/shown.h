// Outside input as an error message may quote it: on one line, printable,
// and short, whatever was typed or read.
#pragma once

#include <cstddef>
#include <string>

// Control and non-ASCII bytes written as \n, \t, \r or \xNN, and anything
// past the first longest characters cut, with "..." to say so.
std::string shown(const std::string& text, size_t longest = 40);

// "cannot VERB PATH: WHY" with the path quoted as above: how a file that
// cannot be read or written is reported.
std::string cannot(const std::string& verb, const std::string& path, const std::string& why);
