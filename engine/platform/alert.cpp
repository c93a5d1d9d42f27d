#include "platform/alert.h"

#ifdef _WIN32

#include <windows.h>

#ifdef _MSC_VER
#pragma comment(lib, "user32.lib")
#endif

void showalert(const char* caption, const char* text)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}

#else

#include <cstdio>

// A terminal has no caption: the text alone, ended as a line.
void showalert(const char*, const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

#endif
