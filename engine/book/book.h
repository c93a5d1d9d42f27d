// The opening book: loaded whole at start-up, consulted before every
// search unless book use is off.
#pragma once

#include "board/position.h"
#include "book/bookformat.h"

// The book's records as read, and their number; null and 0 without a book.
extern BookEntry* booktable;
extern int bookcount;

// Why there is no book, or the size of the one loaded.
extern char bookstatus[];

// Loads engines/book.bin (engines\book.bin on Windows) from the working
// directory, replacing any book loaded before. Without a usable file the
// engine plays without a book and text receives the reason (a text
// starting "no book").
void loadbook(char* text);

// Nonzero when the position is in the book: value, depth and the index of
// the move to play in generation order are filled in, as the usebook
// setting chooses it, and text shows the choice. Leaves hashkey and
// hashlock of p behind.
int bookmove(const Position& p, int colour, int* value, int* depth, int* index, char* text);
