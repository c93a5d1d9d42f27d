// Outside input as an error message may quote it: on one line, printable,
// and short, whatever was typed or read.
#pragma once

#include <cstddef>
#include <string>

// Control and non-ASCII bytes written as \n, \t, \r or \xNN, and anything
// past the first longest characters cut, with "..." to say so.
std::string shown(const std::string& text, size_t longest = 40);
