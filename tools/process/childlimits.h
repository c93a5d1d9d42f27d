// Whether the process may hold as many child processes as it is asked to
// start: each keeps two pipes open here, and a run that meets the limit on
// open files halfway fails late with "Too many open files".
#pragma once

#include <string>

// Descriptors each child process holds open in the parent, and those a
// start takes for a moment besides.
constexpr int FILESPERCHILD = 2;
constexpr int FILESTOSTART = 4;

// Makes room for children more children beside what is open now, raising
// the soft limit on open files towards the hard one where that is needed;
// false with the reason when even the hard limit is too low.
bool roomforchildren(int children, std::string* error);
