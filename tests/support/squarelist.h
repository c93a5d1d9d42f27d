// Bitboards written as lists of square numbers, for readable fixtures.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "reference.h"

inline uint32_t sq(std::initializer_list<int> squares)
{
    uint32_t x = 0;
    for (int s : squares)
        x |= reference::bitof(s);
    return x;
}
