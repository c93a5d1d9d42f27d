// The coding of database values in the 1024-byte blocks of a data file.
// A byte 0..80 holds four values as base-3 digits, least significant first;
// a byte 81..254 is a run of one value. Values are 1 win, 2 loss, 3 draw for
// the side to move. A byte never spans two blocks.
#pragma once

#include <array>
#include <cstdint>

constexpr int DBBLOCKSIZE = 1024;

// Lengths of the runs a byte can stand for, in byte order.
inline constexpr std::array<int, 58> runlength = {
    5,   6,   7,   8,   9,   10,  11,  12,   13,   14,   15,   16,   17,   18,   19,   20,   21,   22,    23,  24,
    25,  26,  27,  28,  29,  30,  31,  32,   36,   40,   44,   48,   52,   56,   60,   70,   80,   90,    100, 150,
    200, 250, 300, 400, 500, 650, 800, 1000, 1200, 1400, 1600, 2000, 2400, 3200, 4000, 5000, 7500, 10000,
};

constexpr int FIRSTRUNBYTE = 81;

// The byte for a run of runlength[lengthindex] positions of value 1..3.
constexpr uint8_t runbyte(int value, int lengthindex)
{
    return static_cast<uint8_t>(FIRSTRUNBYTE + (value - 1) * 58 + lengthindex);
}

// The byte for four values, the first in the lowest digit.
constexpr uint8_t packbyte(int v0, int v1, int v2, int v3)
{
    return static_cast<uint8_t>((v0 - 1) + 3 * (v1 - 1) + 9 * (v2 - 1) + 27 * (v3 - 1));
}

struct ByteTables {
    int bytelength[256];  // positions a byte covers
    int bytevalue[256];   // value of a run byte, less 1
};
constexpr ByteTables makebytetables()
{
    ByteTables t{};
    for (int b = 0; b < 256; b++) {
        t.bytelength[b] = b <= 80 ? 4 : runlength[(b - FIRSTRUNBYTE) % 58];
        t.bytevalue[b] = b <= 80 ? 0 : (b - FIRSTRUNBYTE) / 58;
    }
    return t;
}
inline constexpr ByteTables bytetables = makebytetables();

// The value of the position d places after the first one byte b covers.
constexpr int bytedecode(uint8_t b, int d)
{
    if (b > 80)
        return bytetables.bytevalue[b] + 1;
    int x = b;
    for (; d > 0; d--)
        x /= 3;
    return x % 3 + 1;
}
