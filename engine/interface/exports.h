// Marks the four functions of the calling contract: unmangled and visible,
// while everything else in the library stays hidden.
#pragma once

#include "tolm/engine.h"

#if defined(_WIN32)
#define TOLM_EXPORT extern "C" __declspec(dllexport)
#else
#define TOLM_EXPORT extern "C" __attribute__((visibility("default")))
#endif
