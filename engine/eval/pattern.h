// Square patterns of the positional pass, built at compile time from lists
// of square numbers.
//
// A pattern says, for each square it names, which contents may stand there.
// It is held as the squares on which each kind of content is ruled out, so
// a match is five ANDs that must all come out empty, and patterns combine by
// uniting those sets. The mirror (square s to 33 - s, colours exchanged)
// lets White's patterns be derived from Black's.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "board/position.h"
#include "board/squares.h"

constexpr uint32_t squares(std::initializer_list<int> list)
{
    uint32_t x = 0;
    for (int s : list)
        x |= squaremask(s);
    return x;
}

// Square s goes to 33 - s exactly when bit b goes to bit 31 - b.
constexpr uint32_t mirrorbits(uint32_t x)
{
    x = ((x >> 1) & 0x55555555) | ((x & 0x55555555) << 1);
    x = ((x >> 2) & 0x33333333) | ((x & 0x33333333) << 2);
    x = ((x >> 4) & 0x0F0F0F0F) | ((x & 0x0F0F0F0F) << 4);
    x = ((x >> 8) & 0x00FF00FF) | ((x & 0x00FF00FF) << 8);
    return (x >> 16) | (x << 16);
}

struct Pattern {
    // Squares where a black man, black king, white man, white king or an
    // empty square would spoil the match.
    uint32_t notbm, notbk, notwm, notwk, notempty;

    constexpr bool operator==(const Pattern&) const = default;
};

// Called only when a combined pattern asks for two contents on one square;
// being no constant expression, it turns that slip into a compile error.
void contradictorypattern();

// Both patterns hold.
consteval Pattern operator&(Pattern a, Pattern b)
{
    Pattern x{a.notbm | b.notbm, a.notbk | b.notbk, a.notwm | b.notwm, a.notwk | b.notwk, a.notempty | b.notempty};
    if (x.notbm & x.notbk & x.notwm & x.notwk & x.notempty)
        contradictorypattern();
    return x;
}

constexpr Pattern mirror(Pattern x)
{
    return Pattern{mirrorbits(x.notwm), mirrorbits(x.notwk), mirrorbits(x.notbm), mirrorbits(x.notbk),
                   mirrorbits(x.notempty)};
}

// What a named square may hold.
constexpr int ONBM = 1, ONBK = 2, ONWM = 4, ONWK = 8, ONEMPTY = 16;

constexpr Pattern allow(uint32_t where, int contents)
{
    return Pattern{contents & ONBM ? 0 : where, contents & ONBK ? 0 : where, contents & ONWM ? 0 : where,
                   contents & ONWK ? 0 : where, contents & ONEMPTY ? 0 : where};
}

// Every listed square holds ...
constexpr Pattern blackmen(std::initializer_list<int> l)
{
    return allow(squares(l), ONBM);
}
constexpr Pattern blackkings(std::initializer_list<int> l)
{
    return allow(squares(l), ONBK);
}
constexpr Pattern whitemen(std::initializer_list<int> l)
{
    return allow(squares(l), ONWM);
}
constexpr Pattern whitekings(std::initializer_list<int> l)
{
    return allow(squares(l), ONWK);
}
constexpr Pattern empty(std::initializer_list<int> l)
{
    return allow(squares(l), ONEMPTY);
}
constexpr Pattern blackpieces(std::initializer_list<int> l)
{
    return allow(squares(l), ONBM | ONBK);
}
constexpr Pattern whitepieces(std::initializer_list<int> l)
{
    return allow(squares(l), ONWM | ONWK);
}
constexpr Pattern emptyorwhitemen(std::initializer_list<int> l)
{
    return allow(squares(l), ONEMPTY | ONWM);
}
constexpr Pattern emptyorblackmen(std::initializer_list<int> l)
{
    return allow(squares(l), ONEMPTY | ONBM);
}

// No listed square holds ...
constexpr Pattern noblackmen(std::initializer_list<int> l)
{
    return allow(squares(l), ~ONBM);
}
constexpr Pattern nowhitemen(std::initializer_list<int> l)
{
    return allow(squares(l), ~ONWM);
}
constexpr Pattern noblackkings(std::initializer_list<int> l)
{
    return allow(squares(l), ~ONBK);
}
constexpr Pattern nowhitekings(std::initializer_list<int> l)
{
    return allow(squares(l), ~ONWK);
}
constexpr Pattern noblackpieces(std::initializer_list<int> l)
{
    return allow(squares(l), ~(ONBM | ONBK));
}
constexpr Pattern nowhitepieces(std::initializer_list<int> l)
{
    return allow(squares(l), ~(ONWM | ONWK));
}

// The four bitboards and the empty squares, as the patterns read them.
struct Board {
    uint32_t bm, bk, wm, wk, empty;
};

inline Board boardof(const Position& p)
{
    return Board{p.bm, p.bk, p.wm, p.wk, ~(p.bm | p.bk | p.wm | p.wk)};
}

// The pattern is a template argument so that its masks are constants and
// the checks of squares it does not name vanish.
template <Pattern X>
inline bool matches(const Board& b)
{
    return ((b.bm & X.notbm) | (b.bk & X.notbk) | (b.wm & X.notwm) | (b.wk & X.notwk) | (b.empty & X.notempty)) == 0;
}
