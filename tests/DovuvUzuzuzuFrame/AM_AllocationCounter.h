#pragma once

#include <cstdint>

// Counts the heap allocations (global operator new) the current thread makes while a
// scope is open. The replaced operators live in AM_AllocationCounter.cpp of this binary.
namespace AM_AllocationCounter
{
void begin();
// Allocations of this thread since begin().
std::int64_t end();
// Mutex and read-write locks this thread took between begin() and end() (calls into the
// C library's lock functions, std::mutex included). Under ThreadSanitizer, which owns
// those functions, nothing is counted.
std::int64_t locks();
bool countsLocks();
} // namespace AM_AllocationCounter
