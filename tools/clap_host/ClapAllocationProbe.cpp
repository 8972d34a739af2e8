/*
 * Takes the place of malloc, calloc and realloc for the whole program, adds to a per-thread count
 * while that thread's switch is on, and passes the request on to glibc. A caller brackets the code
 * it measures with startCountingAllocations() and stopCountingAllocations() on one thread, as
 * neither switch nor count is seen by another. NotCounted turns the switch off for a scope.
 */
#include "tools/clap_host/ClapAllocationProbe.h"

#include <cstddef>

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
        // Forwarding to glibc's internal name, not to malloc, keeps this function from calling
        // itself.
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
    tlCounting = true;
}

long stopCountingAllocations()
{
    tlCounting = false;
    return tlCount;
}

NotCounted::NotCounted() : was(tlCounting)
{
    tlCounting = false;
}

NotCounted::~NotCounted()
{
    // Restores the earlier state instead of true, so a nested guard, or one used outside a counted
    // call, does not start counting.
    tlCounting = was;
}
} // namespace clap_test_host
