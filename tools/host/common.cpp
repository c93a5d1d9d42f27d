/*
 * Prints errors and turns argument text into positions and numbers; the readers return false on
 * bad text, and the number readers then leave *value untouched and print nothing.
 */
#include "host/common.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "notation/fen.h"

int fail(const std::string& message)
{
    std::fprintf(stderr, "tolm: %s\n", message.c_str());
    return EXIT_USAGE;
}

bool readposition(const std::string& text, Position* p, int* colour, int* status)
{
    std::string error;
    if (parsefen(text, p, colour, &error))
        return true;
    *status = fail(error);
    return false;
}

bool readint(const std::string& text, int low, int high, int* value)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    // No digits, trailing text as in "12x", and overflow are refused before the cast to int.
    if (end == s || *end != '\0' || errno == ERANGE || v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool readseconds(const std::string& text, double high, double* value)
{
    const char* s = text.c_str();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    // strtod also accepts "inf" and "nan"; nan would pass both comparisons.
    if (end == s || *end != '\0' || !std::isfinite(v) || v <= 0 || v > high)
        return false;
    *value = v;
    return true;
}
