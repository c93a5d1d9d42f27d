/*
 * Reads a line through editline when it is built in and both input and output are terminals, else
 * through plain standard streams.
 */
#include "host/lineinput.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifdef TOLM_HAVE_EDITLINE
#include <editline/readline.h>
#endif

bool readuserline(const char* prompt, std::string* line)
{
#ifdef TOLM_HAVE_EDITLINE
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        char* text = readline(prompt);
        if (text == nullptr)
            return false;
        *line = text;
        if (*text)
            add_history(text);
        // readline allocates the line, so it is freed here once copied.
        std::free(text);
        return true;
    }
#endif
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    return static_cast<bool>(std::getline(std::cin, *line));
}
