// No book yet: nothing is loaded and no position is found.
#include "book/book.h"

void loadbook() {}

int bookmove(const Position& p, int colour, int* value, int* depth, int* index, char* text)
{
    (void)p;
    (void)colour;
    (void)value;
    (void)depth;
    (void)index;
    (void)text;
    return 0;
}
