// Replaces the global allocation functions of the test program with
// counting ones. In a file of its own, so that no caller sees them inline;
// every plain and array form is replaced, so that each allocation is freed
// by its own kind.
#include "allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

static std::atomic<long> allocations;

long allocationcount()
{
    return allocations.load();
}

static void* allocate(std::size_t size) noexcept
{
    allocations++;
    return std::malloc(size ? size : 1);
}

void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
