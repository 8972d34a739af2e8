/*
 * Keeps one process-wide assertion handler in an atomic pointer, which installers swap and reports
 * read.
 */
#include "sdk/aax/AAX.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<AAX_AssertHandler> gHandler{nullptr};
}

AAX_AssertHandler AAX_SetAssertHandler(AAX_AssertHandler handler)
{
    // Returns the handler that was replaced, so a caller can put it back later.
    return gHandler.exchange(handler);
}

void AAX_AssertReport(const char* sourceStem, std::int32_t line, const char* condition)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // the handler in between.
    if (AAX_AssertHandler h = gHandler.load())
        h(sourceStem, line, condition);
    else
        std::fprintf(stderr, "AAX assertion failed in %s (%d): %s\n", sourceStem, line, condition);
}
