#include "tools/clap_host/ClapAllocationProbe.h"

#include <cstddef>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SARVO_PROBE_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SARVO_PROBE_OFF 1
#endif
#endif

namespace
{
// Thread-locals of the program itself live in its static TLS: touching them allocates nothing.
thread_local bool tlCounting = false;
thread_local long tlCount = 0;
thread_local long tlLocks = 0;
} // namespace

#ifndef SARVO_PROBE_OFF
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);

    void* malloc(std::size_t n)
    {
        if (tlCounting) ++tlCount;
        return __libc_malloc(n);
    }
    void* calloc(std::size_t count, std::size_t size)
    {
        if (tlCounting) ++tlCount;
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, std::size_t n)
    {
        if (tlCounting) ++tlCount;
        return __libc_realloc(p, n);
    }

    // The C library's own entry points under their versioned names; the public names are
    // this program's (exported to the plug-in, see CMakeLists.txt).
    int realMutexLock(pthread_mutex_t*);
    int realMutexTrylock(pthread_mutex_t*);
    int realRwlockRdlock(pthread_rwlock_t*);
    int realRwlockWrlock(pthread_rwlock_t*);
    __asm__(".symver realMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
    __asm__(".symver realMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
    __asm__(".symver realRwlockRdlock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
    __asm__(".symver realRwlockWrlock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

    int pthread_mutex_lock(pthread_mutex_t* m)
    {
        if (tlCounting) ++tlLocks;
        return realMutexLock(m);
    }
    int pthread_mutex_trylock(pthread_mutex_t* m)
    {
        if (tlCounting) ++tlLocks;
        return realMutexTrylock(m);
    }
    int pthread_rwlock_rdlock(pthread_rwlock_t* l)
    {
        if (tlCounting) ++tlLocks;
        return realRwlockRdlock(l);
    }
    int pthread_rwlock_wrlock(pthread_rwlock_t* l)
    {
        if (tlCounting) ++tlLocks;
        return realRwlockWrlock(l);
    }
}
#endif

namespace clap_test_host
{
bool allocationProbeAvailable()
{
#ifdef SARVO_PROBE_OFF
    return false;
#else
    return true;
#endif
}

void startCountingAllocations()
{
    tlCount = 0;
    tlLocks = 0;
    tlCounting = true;
}

long stopCountingAllocations()
{
    tlCounting = false;
    return tlCount;
}

long countedLocks()
{
    return tlLocks;
}

NotCounted::NotCounted() : was(tlCounting)
{
    tlCounting = false;
}

NotCounted::~NotCounted()
{
    tlCounting = was;
}
} // namespace clap_test_host
