/*
 * Converts between FEN text and the four piece masks of a position. Parsing splits the text at its
 * two colons, reads the side to move, then hands each piece list to a reader that sets bits entry
 * by entry and stops at the first error. The masks fill up as the lists are read, so each new
 * square is checked against everything placed before it, whichever side came first. Formatting
 * walks the squares in order and writes text that the parser accepts.
 */
#include "notation/fen.h"
#include "notation/shown.h"

#include <bit>
#include <cctype>

#include "board/squares.h"

namespace {

constexpr int MAXPIECES = 12;  // a side never has more than it started with

std::string trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        a++;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        b--;
    return s.substr(a, b - a);
}

// Reads a square number 1..32 at s[*i]; digits only, at most two of them
// before the range check so that a long number cannot overflow.
bool readsquare(const std::string& s, size_t* i, int* square, std::string* error)
{
    size_t start = *i;
    int n = 0;
    while (*i < s.size() && std::isdigit(static_cast<unsigned char>(s[*i]))) {
        // At most three digits go into n, which therefore stays below 1000; further digits are
        // only stepped over, and the length test below refuses them.
        if (*i - start < 3)
            n = 10 * n + (s[*i] - '0');
        (*i)++;
    }
    if (*i == start) {
        *error = "malformed piece list: expected a square number in '" + shown(s) + "'";
        return false;
    }
    // The length counts as well as the value: "05" is read as 5, but "005" is refused although n
    // is 5.
    if (*i - start > 2 || n < 1 || n > 32) {
        *error = "square " + s.substr(start, *i - start) + " is outside 1..32";
        return false;
    }
    *square = n;
    return true;
}

// One side's list after its colour letter: entries separated by commas, each
// a square or a range of squares, 'K' in front for kings.
bool readlist(const std::string& list, bool white, Position* p, std::string* error)
{
    const char* side = white ? "white" : "black";
    uint32_t& men = white ? p->wm : p->bm;
    uint32_t& kings = white ? p->wk : p->bk;
    // An empty list is valid and leaves that side without pieces, as in "B:W:B1-12".
    if (trim(list).empty())
        return true;
    size_t i = 0;
    while (true) {
        std::string entry;
        size_t comma = list.find(',', i);
        // A trailing comma leaves i at the end of the list, where substr still works; the empty
        // entry then fails in readsquare.
        entry = trim(list.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
        bool king = !entry.empty() && (entry[0] == 'K' || entry[0] == 'k');
        size_t j = king ? 1 : 0;
        int first, last;
        if (!readsquare(entry, &j, &first, error))
            return false;
        // A single square is handled as a range of one.
        last = first;
        if (j < entry.size() && entry[j] == '-') {
            j++;
            if (!readsquare(entry, &j, &last, error))
                return false;
            if (last < first) {
                *error = "malformed piece list: range " + shown(entry) + " runs backwards";
                return false;
            }
        }
        if (j != entry.size()) {
            *error = "malformed piece list: unexpected '" + shown(entry.substr(j)) + "' in " + side + "'s list";
            return false;
        }
        // A K in front covers the whole range: "K10-12" puts kings on 10, 11 and 12.
        for (int sq = first; sq <= last; sq++) {
            uint32_t bit = squaremask(sq);
            // Looks at both sides' men and kings, so overlapping ranges such as "1-5,4" are caught
            // here too.
            if ((p->bm | p->bk | p->wm | p->wk) & bit) {
                *error = "square " + std::to_string(sq) + " is given twice";
                return false;
            }
            if (!king && (bit & (white ? ROW0 : ROW7))) {
                *error = std::string("a ") + side + " man on square " + std::to_string(sq) + " would already be a king";
                return false;
            }
            (king ? kings : men) |= bit;
        }
        if (comma == std::string::npos)
            break;
        i = comma + 1;
    }
    return true;
}

void appendlist(std::string* out, uint32_t men, uint32_t kings)
{
    bool first = true;
    for (int sq = 1; sq <= 32; sq++) {
        uint32_t bit = squaremask(sq);
        if (!((men | kings) & bit))
            continue;
        // Squares are written singly, never as ranges: men on 1 to 3 come out as "1,2,3".
        if (!first)
            *out += ',';
        first = false;
        if (kings & bit)
            *out += 'K';
        *out += std::to_string(sq);
    }
}

}  // namespace

bool parsefen(const std::string& input, Position* p, int* colour, std::string* error)
{
    std::string text = trim(input);
    if (!text.empty() && text.back() == '.')  // PDN may close a FEN with a full stop
        text.pop_back();
    *p = Position{0, 0, 0, 0};
    size_t c1 = text.find(':');
    // Without a first colon c2 becomes npos too, so one test covers both missing colons.
    size_t c2 = c1 == std::string::npos ? c1 : text.find(':', c1 + 1);
    if (c2 == std::string::npos || text.find(':', c2 + 1) != std::string::npos) {
        *error = "malformed position '" + shown(input) + "': expected side:list:list, as in " + STARTFEN;
        return false;
    }
    std::string side = trim(text.substr(0, c1));
    if (side == "B" || side == "b")
        *colour = BLACK;
    else if (side == "W" || side == "w")
        *colour = WHITE;
    else {
        *error = "unknown side to move '" + shown(side) + "': expected B or W";
        return false;
    }
    bool seen[2] = {false, false};
    // The lists may come in either order. Two fields and no repeated colour mean that both sides
    // have been given.
    for (const std::string& field : {text.substr(c1 + 1, c2 - c1 - 1), text.substr(c2 + 1)}) {
        std::string f = trim(field);
        if (f.empty() || (f[0] != 'W' && f[0] != 'B' && f[0] != 'w' && f[0] != 'b')) {
            *error = "malformed piece list '" + shown(f) + "': it must start with W or B";
            return false;
        }
        bool white = f[0] == 'W' || f[0] == 'w';
        if (seen[white]) {
            *error = std::string("malformed position: two lists for ") + (white ? "white" : "black");
            return false;
        }
        seen[white] = true;
        if (!readlist(f.substr(1), white, p, error))
            return false;
    }
    // Checked once both lists are in, since one range can add many pieces.
    if (std::popcount(p->wm | p->wk) > MAXPIECES || std::popcount(p->bm | p->bk) > MAXPIECES) {
        *error = std::string(std::popcount(p->wm | p->wk) > MAXPIECES ? "white" : "black") + " has more than 12 pieces";
        return false;
    }
    return true;
}

std::string formatfen(const Position& p, int colour)
{
    std::string out = colour == BLACK ? "B:W" : "W:W";
    appendlist(&out, p.wm, p.wk);
    out += ":B";
    appendlist(&out, p.bm, p.bk);
    return out;
}
