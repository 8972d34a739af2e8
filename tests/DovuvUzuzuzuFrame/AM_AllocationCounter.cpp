#include "AM_AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool tlCounting = false;
thread_local std::int64_t tlCount = 0;

void* allocate(std::size_t size)
{
    if (tlCounting) ++tlCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void AM_AllocationCounter::begin()
{
    tlCount = 0;
    tlCounting = true;
}

std::int64_t AM_AllocationCounter::end()
{
    tlCounting = false;
    return tlCount;
}

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (tlCounting) ++tlCount;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (tlCounting) ++tlCount;
    return std::malloc(size ? size : 1);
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
