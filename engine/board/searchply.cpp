/*
 * Defines the search's per-thread distance counter, which starts at zero.
 */
#include "board/searchply.h"

PERTHREAD int ply;
