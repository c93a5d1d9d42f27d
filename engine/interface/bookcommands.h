// Text commands about the opening book, for hosts that show whether the
// engine found one and what it knows of a position.
#pragma once

// "bookinfo": "book: N slots", or why there is no book.
int bookinfocommand(char* text);

// "booklookup POSITION": the book's moves for the side to move with their
// values and depths, as a move request reports them ("book  11-15 v0 d16
// ..."), "not in the book", or why there is no book. Whether the book is
// in use does not matter. A POSITION that is not a FEN is refused: 0, "not
// a position".
int booklookupcommand(const char* position, char* text);
