#include "AM_AllocationCounter.h"

#include <cstdlib>
#include <new>
#include <pthread.h>

namespace
{
thread_local bool tlCounting = false;
thread_local std::int64_t tlCount = 0;
thread_local std::int64_t tlLocks = 0;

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
    tlLocks = 0;
    tlCounting = true;
}

std::int64_t AM_AllocationCounter::locks()
{
    return tlLocks;
}

// The sanitizers bring their own lock interceptors, and a second definition in the test
// binary leaves the C++ runtime's early calls (static initialisers) without a target; lock
// counting is left to the plain builds there.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
bool AM_AllocationCounter::countsLocks()
{
    return false;
}
#else
bool AM_AllocationCounter::countsLocks()
{
    return true;
}

// The C library's own entry points under their versioned names: the public names below
// are this binary's, which every caller outside the C library reaches.
extern "C" int realMutexLock(pthread_mutex_t*);
extern "C" int realMutexTrylock(pthread_mutex_t*);
extern "C" int realRwlockRdlock(pthread_rwlock_t*);
extern "C" int realRwlockWrlock(pthread_rwlock_t*);
// The versions are each architecture's oldest: x86-64's C library starts at 2.2.5, the i386
// one has the mutex functions from 2.0 and the read-write locks from 2.2.
#if defined(__i386__)
#define AM_GLIBC_MUTEX_VERSION "GLIBC_2.0"
#define AM_GLIBC_RWLOCK_VERSION "GLIBC_2.2"
#else
#define AM_GLIBC_MUTEX_VERSION "GLIBC_2.2.5"
#define AM_GLIBC_RWLOCK_VERSION "GLIBC_2.2.5"
#endif
__asm__(".symver realMutexLock, __pthread_mutex_lock@" AM_GLIBC_MUTEX_VERSION);
__asm__(".symver realMutexTrylock, __pthread_mutex_trylock@" AM_GLIBC_MUTEX_VERSION);
__asm__(".symver realRwlockRdlock, __pthread_rwlock_rdlock@" AM_GLIBC_RWLOCK_VERSION);
__asm__(".symver realRwlockWrlock, __pthread_rwlock_wrlock@" AM_GLIBC_RWLOCK_VERSION);

extern "C" int pthread_mutex_lock(pthread_mutex_t* m)
{
    if (tlCounting) ++tlLocks;
    return realMutexLock(m);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m)
{
    if (tlCounting) ++tlLocks;
    return realMutexTrylock(m);
}
extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    if (tlCounting) ++tlLocks;
    return realRwlockRdlock(l);
}
extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    if (tlCounting) ++tlLocks;
    return realRwlockWrlock(l);
}
#endif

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
