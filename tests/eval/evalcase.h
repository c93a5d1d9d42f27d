// A position run through the positional pass with every term recorded.
#pragma once

#include <string>

#include "board/piececounts.h"
#include "board/position.h"
#include "eval/positionalpass.h"

struct Evaluated {
    int value;  // positionalevaluation's result
    PositionalTerms terms;
    PassState state;
};

// Sets the piece counters from p first, as every caller of the pass must.
inline Evaluated evaluate(const Position& p, int colour)
{
    Evaluated e{};
    setpiececounts(p);
    e.value = positionalterms(p, colour, e.terms, e.state);
    return e;
}

inline const char* termname(int term)
{
    static const char* const names[TERMCOUNT] = {
        "backrank",      "outposts",   "edgefiles",   "formations", "structure",   "balance",
        "contacts",      "tempo",      "centremen",   "entries",    "forwardpost", "runaways",
        "diamonds",      "nokings",    "placement",   "trapped",    "locked",      "defenders",
        "pressure",      "cornerduel", "unsupported", "kingsmen",   "centreking",  "breakthrough",
        "guardedcorner", "holding",    "mobility",    "freeking",   "manup",       "sidetomove",
    };
    return names[term];
}
