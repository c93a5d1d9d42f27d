// Per-byte tables of the men on each side's back two rows, built at
// start-up by initbackranktables (evaluation.h).
#pragma once

#include <cstdint>

// Worth of the men on squares 1-5 (Black's view) by occupancy code.
extern const int backrankbase[32];

// Indexed by the low byte of bm (squares 4, 3, 2, 1, 8, 7, 6, 5).
extern int8_t backrankblack[256];
extern int8_t guardblack[256];
// Indexed by the high byte of wm (squares 28, 27, 26, 25, 32, 31, 30, 29).
extern int8_t backrankwhite[256];
extern int8_t guardwhite[256];

inline int blackbyte(uint32_t bm)
{
    return static_cast<int>(bm & 0xFF);
}
inline int whitebyte(uint32_t wm)
{
    return static_cast<int>(wm >> 24);
}
