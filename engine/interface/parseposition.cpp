#include "interface/parseposition.h"

#include <cstring>

#include "board/squares.h"

namespace {

// Puts a piece on square, replacing whatever stood there.
void place(Position* p, int square, uint32_t Position::*pieces)
{
    uint32_t bit = squaremask(square);
    p->bm &= ~bit;
    p->bk &= ~bit;
    p->wm &= ~bit;
    p->wk &= ~bit;
    p->*pieces |= bit;
}

// One entry, the characters [begin, end): a square 1..32, 'K' in front for a
// king. Returns the square, or 0 when the entry is anything else.
int readentry(const char* begin, const char* end, bool* king)
{
    *king = begin < end && *begin == 'K';
    if (*king)
        begin++;
    if (begin == end)
        return 0;
    int square = 0;
    for (const char* c = begin; c < end; c++) {
        if (*c < '0' || *c > '9')
            return 0;
        if (square <= 32)  // stays small however many digits follow
            square = 10 * square + (*c - '0');
    }
    return square >= 1 && square <= 32 ? square : 0;
}

// A list field [begin, end): its colour letter, then entries split at ','.
void readlist(const char* begin, const char* end, Position* p, uint32_t Position::*men, uint32_t Position::*kings)
{
    if (begin < end)
        begin++;
    while (begin < end) {
        const char* comma = begin;
        while (comma < end && *comma != ',')
            comma++;
        bool king;
        int square = readentry(begin, comma, &king);
        if (square != 0)
            place(p, square, king ? kings : men);
        if (comma == end)
            break;
        begin = comma + 1;
    }
}

}  // namespace

void parseposition(const char* text, Position* p, int* colour)
{
    *p = Position{0, 0, 0, 0};
    const char* end = text + std::strlen(text);
    const char* field[3];
    const char* fieldend[3];
    const char* c = text;
    for (int f = 0; f < 3; f++) {
        field[f] = c;
        while (c < end && *c != ':')
            c++;
        fieldend[f] = c;
        if (c < end)
            c++;  // past the ':'; a later field that is missing stays empty
    }
    *colour = fieldend[0] - field[0] == 1 && field[0][0] == 'W' ? WHITE : BLACK;
    readlist(field[1], fieldend[1], p, &Position::wm, &Position::wk);
    readlist(field[2], fieldend[2], p, &Position::bm, &Position::bk);
}
