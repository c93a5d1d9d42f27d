// Square numbering and board geometry in the bit layout of a Position.
//
// Bits 4r..4r+3 form row r; row 0 is black's back rank (squares 4, 3, 2, 1
// in bit order) and row 7 white's (32, 31, 30, 29). Even rows are the low
// nibble of each byte, odd rows the high nibble. A diagonal step is a shift
// whose size depends on the row's parity; a jump is +7, +9, -9 or -7 from any
// row.
#pragma once

#include <bit>
#include <cstdint>

// Bit b stands for square squarenumber[b] of standard notation.
extern const int squarenumber[32];

// Bit of a square number 1..32.
constexpr int squarebit(int square)
{
    return 4 * ((square - 1) / 4) + 3 - (square - 1) % 4;
}

constexpr uint32_t squaremask(int square)
{
    return uint32_t{1} << squarebit(square);
}

// Row masks and the square sets the generators and the ordering use.
constexpr uint32_t ROW0 = 0x0000000F;  // squares 1-4, white promotes here
constexpr uint32_t ROW7 = 0xF0000000;  // squares 29-32, black promotes here
constexpr uint32_t EVENROWS = 0x0F0F0F0F;
constexpr uint32_t ODDROWS = 0xF0F0F0F0;
constexpr uint32_t CENTRE = 0x00666600;       // 10, 11, 14, 15, 18, 19, 22, 23
constexpr uint32_t INNERCENTRE = 0x00042000;  // 15, 18
constexpr uint32_t OUTERCENTRE = 0x00624600;  // the centre without 15 and 18
constexpr uint32_t BORDER = 0xF181818F;       // 1-5, 12, 13, 20, 21, 28-32

// The four diagonal neighbours of every set bit, whole word at once.
constexpr uint32_t upright(uint32_t x)
{
    return ((x & 0x0E0E0E0E) << 3) | ((x & ODDROWS) << 4);
}
constexpr uint32_t upleft(uint32_t x)
{
    return ((x & EVENROWS) << 4) | ((x & 0x70707070) << 5);
}
constexpr uint32_t downright(uint32_t x)
{
    return ((x & 0x0E0E0E0E) >> 5) | ((x & ODDROWS) >> 4);
}
constexpr uint32_t downleft(uint32_t x)
{
    return ((x & EVENROWS) >> 4) | ((x & 0x70707070) >> 3);
}
constexpr uint32_t neighbours(uint32_t x)
{
    return upright(x) | upleft(x) | downright(x) | downleft(x);
}

// Index of the lowest set bit; x must not be 0.
inline int lowestbit(uint32_t x)
{
    return std::countr_zero(x);
}

// The history tables index by from and to bits; a missing bit counts as 31.
inline int historybit(uint32_t x)
{
    return x ? std::countr_zero(x) : 31;
}
