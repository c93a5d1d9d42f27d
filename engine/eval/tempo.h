// How far a side's men have advanced, and how much that is worth.
#pragma once

#include <cstdint>

#include "board/bitcount.h"
#include "eval/side.h"

// Weight of one row of advance by the number of men on the board: early
// on, advancing men thins the back; in the ending it brings crowning near.
constexpr int tempoweight[25] = {
    0, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -3, -3,
};

// Rows of Black's men as binary digits: bit rows 1, 3, 5, 7; 2, 3, 6, 7;
// 4 to 7.
constexpr uint32_t ROWDIGIT1 = 0xF0F0F0F0;
constexpr uint32_t ROWDIGIT2 = 0xFF00FF00;
constexpr uint32_t ROWDIGIT4 = 0xFFFF0000;

// Sum over the side's men of their row counted from its own back rank.
template <int COLOUR>
inline int tempo(uint32_t men)
{
    using S = Side<COLOUR>;
    return countbits(men & S::at(ROWDIGIT1)) + 2 * countbits(men & S::at(ROWDIGIT2)) +
           4 * countbits(men & S::at(ROWDIGIT4));
}
