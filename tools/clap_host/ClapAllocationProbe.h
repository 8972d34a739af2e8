#pragma once

// Counts heap allocations (malloc, calloc, realloc) made on the calling thread while
// counting is on, the plug-in library's included: a library the host loads resolves
// malloc to this program's. Allocations glibc makes for a library's thread-locals on a
// thread's first touch are counted too, which operator-new counters never see.
// Sanitizer builds own malloc themselves; there the probe is not available.

namespace clap_test_host
{
bool allocationProbeAvailable();
void startCountingAllocations();
long stopCountingAllocations();

// The host's own allocations inside a counted call (copying the plug-in's output
// events) are not the plug-in's.
class NotCounted
{
public:
    NotCounted();
    ~NotCounted();
    NotCounted(const NotCounted&) = delete;
    NotCounted& operator=(const NotCounted&) = delete;

private:
    bool was;
};
} // namespace clap_test_host
