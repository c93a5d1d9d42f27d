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

// A square number 1..32 at *s, at most two digits; moves *s past it.
int readsquare(const char** s, const char* end)
{
    int square = 0, digits = 0;
    for (; *s < end && **s >= '0' && **s <= '9'; (*s)++, digits++)
        if (digits < 2)
            square = 10 * square + (**s - '0');
    return digits >= 1 && digits <= 2 && square >= 1 && square <= 32 ? square : 0;
}

// One strict list [begin, end) after its colour letter into men and kings;
// 0 on anything malformed.
int readstrictlist(const char* begin, const char* end, int white, Position* p)
{
    uint32_t* men = white ? &p->wm : &p->bm;
    uint32_t* kings = white ? &p->wk : &p->bk;
    uint32_t crowning = white ? ROW0 : ROW7;
    int count = 0;
    const char* c = begin;
    while (c < end) {
        int king = *c == 'K' || *c == 'k';
        if (king)
            c++;
        int first = readsquare(&c, end);
        int last = first;
        if (c < end && *c == '-') {
            c++;
            last = readsquare(&c, end);
        }
        if (first == 0 || last < first || (c < end && *c != ','))
            return 0;
        for (int square = first; square <= last; square++) {
            uint32_t bit = squaremask(square);
            if (((p->bm | p->bk | p->wm | p->wk) & bit) || (!king && (bit & crowning)) || ++count > 12)
                return 0;
            *(king ? kings : men) |= bit;
        }
        if (c < end && ++c == end)
            return 0;  // a list may not end in a comma
    }
    return 1;
}

}  // namespace

int parsepositionstrict(const char* text, Position* p, int* colour)
{
    *p = Position{0, 0, 0, 0};
    const char* end = text + std::strlen(text);
    if (end > text && end[-1] == '.')
        end--;
    const char* first = static_cast<const char*>(std::memchr(text, ':', static_cast<size_t>(end - text)));
    if (first == nullptr || first - text != 1 || (text[0] != 'B' && text[0] != 'W' && text[0] != 'b' && text[0] != 'w'))
        return 0;
    *colour = text[0] == 'W' || text[0] == 'w' ? WHITE : BLACK;
    const char* second = static_cast<const char*>(std::memchr(first + 1, ':', static_cast<size_t>(end - first - 1)));
    if (second == nullptr || std::memchr(second + 1, ':', static_cast<size_t>(end - second - 1)) != nullptr)
        return 0;
    const char* fields[2][2] = {{first + 1, second}, {second + 1, end}};
    int seen[2] = {0, 0};
    for (auto& f : fields) {
        if (f[0] == f[1])
            return 0;
        char letter = f[0][0];
        int white = letter == 'W' || letter == 'w';
        if ((!white && letter != 'B' && letter != 'b') || seen[white]++)
            return 0;
        if (!readstrictlist(f[0] + 1, f[1], white, p))
            return 0;
    }
    return 1;
}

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
