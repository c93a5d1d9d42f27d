#include "book/book.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "board/captures.h"
#include "board/hashkeys.h"
#include "board/movetext.h"
#include "board/quietmoves.h"
#include "interface/settings.h"
#include "interface/textbuffer.h"

BookEntry* booktable;
int bookcount;
char bookstatus[TEXTSIZE] = "no book (not loaded yet)";

namespace {

// A successor the book does not know.
constexpr int NOENTRY = -2000;

// The broad choice (usebook 1) takes successors less than this far below
// the best one, and none at or below the floor.
constexpr int BROADWINDOW = 10;
constexpr int BROADFLOOR = -30;

// A move of the position with what the book says of its successor.
struct BookChoice {
    Move move;
    int value;  // the successor's book value from the mover's side, NOENTRY without one
    int depth;  // the successor's book depth plus the move
    int order;  // index in generation order
};

// The last entry in the window of the current keys counts: a later record
// of the same position overrides an earlier one.
void probesuccessor(const Position& q, int side, BookChoice* choice)
{
    computehashkeys(q);
    int slot = lastbookslot(booktable, bookcount, hashkey, hashlock, side);
    if (slot < 0)
        return;
    choice->value = -bookvalue(booktable[slot].info);
    choice->depth = bookdepth(booktable[slot].info) + 1;
}

// Equal keys keep their generation order: only a strictly greater key moves
// forward.
void sortchoices(BookChoice* choices, int count)
{
    for (int pass = 0; pass < count - 1; pass++)
        for (int k = 0; k < count - 1 - pass; k++)
            if (choices[k + 1].value * 100 + choices[k + 1].depth > choices[k].value * 100 + choices[k].depth) {
                BookChoice swap = choices[k];
                choices[k] = choices[k + 1];
                choices[k + 1] = swap;
            }
}

// The last sorted position that the setting lets compete with the first;
// -1 when the setting keeps the stored move.
int lastcandidate(const BookChoice* choices, int count)
{
    int last = 0;
    if (usebook == 2) {
        for (int k = 1; k < count; k++)
            if (choices[k].value == choices[0].value)
                last = k;
        return last;
    }
    if (usebook == 1) {
        for (int k = 1; k < count; k++)
            if (choices[k].value > choices[0].value - BROADWINDOW && choices[k].value > BROADFLOOR)
                last = k;
        return last;
    }
    return -1;
}

// The position's entry is found: set the outputs from it, then let the
// successors' entries and the setting decide the move.
void choosebookmove(const Position& p, int colour, uint32_t info, int* value, int* depth, int* index, char* text)
{
    *depth = bookdepth(info);
    *value = bookvalue(info);
    *index = bookmoveindex(info);

    Move movelist[MAXMOVES];
    int scores[MAXMOVES];
    int count = generatecaptures(p, movelist, scores, colour, 0);
    if (count == 0)
        count = generatemoves(p, movelist, scores, colour, 0, 0);
    // An index the position has no move for names nothing; the driver then
    // searches.
    Move stored = *index < count ? movelist[*index] : Move{0, 0, 0, 0};

    BookChoice choices[MAXMOVES];
    int opponent = booksideof(colour ^ 3);
    for (int k = 0; k < count; k++) {
        choices[k] = BookChoice{movelist[k], NOENTRY, 0, k};
        Position q = p;
        domove(q, movelist[k]);
        probesuccessor(q, opponent, &choices[k]);
    }

    char move[MOVETEXTSIZE];
    if (count == 0 || choices[0].value == NOENTRY) {
        movetotext(stored, p, colour, move);
        std::snprintf(text, TEXTSIZE, "book move: %s v %i d %i", move, *value, *depth);
        return;
    }

    sortchoices(choices, count);
    int length = std::snprintf(text, TEXTSIZE, "book  ");
    int known = 0;
    for (int k = 0; k < count; k++) {
        if (choices[k].value == NOENTRY)
            continue;
        known++;
        if (length < TEXTSIZE) {
            movetotext(choices[k].move, p, colour, move);
            length += std::snprintf(text + length, static_cast<size_t>(TEXTSIZE - length), "%s v%i d%i   ", move,
                                    choices[k].value, choices[k].depth);
        }
    }
    if (known <= 1)
        return;
    int last = lastcandidate(choices, count);
    if (last < 0)
        return;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const BookChoice& chosen = choices[std::rand() % (last + 1)];
    *depth = chosen.depth;
    *value = chosen.value;
    *index = chosen.order;
}

}  // namespace

void loadbook(char* text)
{
    delete[] booktable;
    booktable = nullptr;
    bookcount = 0;
    BookEntry* table = nullptr;
    int count = 0;
    if (readbookfile(BOOKFILE, &table, &count, bookstatus, TEXTSIZE)) {
        booktable = table;
        bookcount = count;
        std::snprintf(bookstatus, TEXTSIZE, "book: %i slots", bookcount);
        return;
    }
    std::snprintf(text, TEXTSIZE, "%s", bookstatus);
}

int bookmove(const Position& p, int colour, int* value, int* depth, int* index, char* text)
{
    if (booktable == nullptr)
        return 0;
    computehashkeys(p);
    int result = 0;
    int slot = findbookslot(booktable, bookcount, hashkey, hashlock, booksideof(colour));
    if (slot >= 0) {
        result = 1;
        choosebookmove(p, colour, booktable[slot].info, value, depth, index, text);
    }
    computehashkeys(p);
    return result;
}
