#include "egdb/dbnotes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Enough for a few hundred reasons; past that the first ones tell.
char notes[16384];
size_t used;
bool cut;

void add(const char* line)
{
    size_t n = std::strlen(line);
    // A file looked at twice is reported once.
    for (const char* at = notes; (at = std::strstr(at, line)) != nullptr; at += n)
        if ((at == notes || at[-1] == '\n') && at[n] == '\n')
            return;
    std::printf("\n%s", line);
    if (used + n + 2 > sizeof notes) {
        if (!cut && used + 5 < sizeof notes) {
            std::memcpy(notes + used, "...\n", 5);
            used += 4;
        }
        cut = true;
        return;
    }
    std::memcpy(notes + used, line, n);
    used += n;
    notes[used++] = '\n';
    notes[used] = 0;
}

// A fault in the installed files also goes to dberr.txt.
void vnote(bool fault, const char* pattern, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof line, pattern, args);
    add(line);
    if (!fault)
        return;
    if (FILE* f = std::fopen("dberr.txt", "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
}

}  // namespace

void dbnote(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    vnote(false, pattern, args);
    va_end(args);
}

void dbfault(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    vnote(true, pattern, args);
    va_end(args);
}

const char* dbnotestext()
{
    return notes;
}

void cleardbnotes()
{
    used = 0;
    cut = false;
    notes[0] = 0;
}
