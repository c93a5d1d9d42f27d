// Set-bit counts from a 16-bit table built at start-up.
#pragma once

#include <cstdint>

extern uint8_t bitcount[65536];

// Fills bitcount by clearing lowest set bits until nothing is left.
void initbitcount();

inline int countbits(uint32_t x)
{
    return bitcount[x & 0xFFFF] + bitcount[x >> 16];
}
