// How far the node being searched lies from the root. The search keeps it
// as it walks the tree; the evaluation scores won and lost positions by it,
// so that the quicker win is the better one.
#pragma once

#include "platform/perthread.h"

extern PERTHREAD int ply;
