#pragma once

#include <cstdint>

// Counts the heap allocations (global operator new) the current thread makes while a
// scope is open. The replaced operators live in AM_AllocationCounter.cpp of this binary.
namespace AM_AllocationCounter
{
void begin();
// Allocations of this thread since begin().
std::int64_t end();
} // namespace AM_AllocationCounter
