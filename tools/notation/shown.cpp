/*
 * Escapes outside text byte by byte for error messages, and builds the message for a failed file
 * operation on top of that.
 */
#include "notation/shown.h"

#include <cstdio>

std::string shown(const std::string& text, size_t longest)
{
    std::string out;
    size_t i = 0;
    // The limit counts bytes read, not characters written: one byte can become four, as 0x07
    // becomes \x07.
    for (; i < text.size() && i < longest; i++) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and print as two hex digits.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    if (i < text.size())
        out += "...";
    return out;
}

std::string cannot(const std::string& verb, const std::string& path, const std::string& why)
{
    return "cannot " + verb + " " + shown(path, 200) + ": " + why;
}
