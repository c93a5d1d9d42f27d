// What every entry point checks of a request before it touches the engine:
// a colour the engine knows and a time budget it can keep.
#pragma once

// Why the request cannot be served, or null when it can.
const char* refusedrequest(int colour, double maxtime);

// The budget cut to TOLM_MAXBUDGET; a negative one stays as it is.
double boundedbudget(double maxtime);
