#include "platform/processend.h"

#ifdef _WIN32

#include <windows.h>

namespace {

int ending;

}  // namespace

// The library's entry point (not an export). The runtime calls it on
// detaching before it runs the library's static destructors, which read
// the flag.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // A detach with a reserved pointer is the process ending, not an unload.
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr)
        ending = 1;
    return TRUE;
}

int processending()
{
    return ending;
}

#else

int processending()
{
    return 0;
}

#endif
