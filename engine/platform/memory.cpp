/*
 * Hands out zero-filled areas that go back through releasezeroed, as the Windows ones are not heap
 * memory.
 */
#include "platform/memory.h"

#ifdef _WIN32

#include <windows.h>

void* allocatezeroed(size_t bytes)
{
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
}

void releasezeroed(void* area)
{
    if (area)
        VirtualFree(area, 0, MEM_RELEASE);
}

#else

#include <cstdlib>

void* allocatezeroed(size_t bytes)
{
    // calloc may return null for zero bytes, which would look like a failure.
    return std::calloc(bytes > 0 ? bytes : 1, 1);
}

void releasezeroed(void* area)
{
    std::free(area);
}

#endif
