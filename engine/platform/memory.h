// Large zero-filled areas held until the library is unloaded: committed
// virtual memory on Windows, an ordinary zeroed allocation elsewhere.
#pragma once

#include <cstddef>

// Null when the memory cannot be had.
void* allocatezeroed(size_t bytes);

// Gives back an area allocatezeroed returned; null is ignored.
void releasezeroed(void* area);
