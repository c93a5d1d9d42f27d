#include "interface/bookcommands.h"

#include <cstdio>

#include "book/book.h"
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
