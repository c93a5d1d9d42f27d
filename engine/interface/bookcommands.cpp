#include "interface/bookcommands.h"

#include <cstdio>

#include "book/book.h"
#include "interface/initengine.h"
#include "interface/parseposition.h"
#include "interface/textbuffer.h"

// The book is read by the start-up, so the answer needs a started engine.
int bookinfocommand(char* text)
{
    if (!enginestarted)
        initengine(text);
    std::snprintf(text, TEXTSIZE, "%s", bookstatus);
    return 1;
}

int booklookupcommand(const char* position, char* text)
{
    Position p;
    int colour;
    if (!parsepositionstrict(position, &p, &colour)) {
        std::snprintf(text, TEXTSIZE, "not a position");
        return 0;
    }
    if (!enginestarted)
        initengine(text);
    if (booktable == nullptr) {
        std::snprintf(text, TEXTSIZE, "%s", bookstatus);
        return 1;
    }
    int value = 0, depth = 0, index = 0;
    if (!bookmove(p, colour, &value, &depth, &index, text))
        std::snprintf(text, TEXTSIZE, "not in the book");
    return 1;
}
