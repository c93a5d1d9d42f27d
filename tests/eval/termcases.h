// Hand-made positions with the value of one term of the positional pass
// worked out by hand, Black's view.
#pragma once

#include <vector>

#include "board/position.h"

struct TermCase {
    const char* name;
    Position position;  // bm, bk, wm, wk
    int colour;
    int term;
    int value;
};

// The runaway step's outputs for one position.
struct RunawayCase {
    const char* name;
    Position position;
    int colour;
    int score, black, white;  // runaway score and counts
    int direct;               // what the step adds to s itself
    int blackflag, whiteflag;
};

const std::vector<TermCase>& mencases();
const std::vector<RunawayCase>& runawaycases();
const std::vector<TermCase>& kingcases();
const std::vector<TermCase>& closingcases();
