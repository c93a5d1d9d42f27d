/*
 * Answers the book commands either with the start-up's bookstatus line or with what bookmove
 * writes into the reply for the parsed position.
 */
#include "interface/bookcommands.h"

#include <cstdio>

#include "book/book.h"
#include "interface/commandposition.h"
#include "interface/initengine.h"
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
    if (!commandposition(position, &p, &colour, text))
        return 0;
    if (booktable == nullptr) {
        std::snprintf(text, TEXTSIZE, "%s", bookstatus);
        return 1;
    }
    int value = 0, depth = 0, index = 0;
    // A miss overwrites whatever text already holds, such as progress lines left by a start-up
    // that this same call triggered.
    if (!bookmove(p, colour, &value, &depth, &index, text))
        std::snprintf(text, TEXTSIZE, "not in the book");
    return 1;
}
