/*
 * Parses before it starts the engine, so a malformed position is refused without loading the
 * databases, book and network.
 */
#include "interface/commandposition.h"

#include <cstdio>

#include "interface/initengine.h"
#include "interface/parseposition.h"
#include "interface/textbuffer.h"

int commandposition(const char* position, Position* p, int* colour, char* text)
{
    if (!parsepositionstrict(position, p, colour)) {
        std::snprintf(text, TEXTSIZE, "not a position");
        return 0;
    }
    if (!enginestarted)
        initengine(text);
    return 1;
}
