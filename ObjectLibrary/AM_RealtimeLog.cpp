/*
 * Carries log lines from any thread to the debug log through one process-wide ring, and keeps a
 * table of the threads currently marked as real-time. post formats a line in a slot it has
 * claimed; flush later writes the waiting lines in the order their slots were claimed and reports
 * how many were lost.
 */
#include "ObjectLibrary/AM_RealtimeLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <pthread.h>

#include "ObjectLibrary/AM_STD_Log.h"

// A bounded queue with one sequence number per slot: a producer claims a slot by moving
// `head` with a compare-exchange and publishes the text by advancing the slot's sequence,
// so neither side ever waits on the other.

AM_RealtimeLog::Ring::Ring()
{
    // A slot's sequence says whose turn it is: p means free for position p, p + 1 text ready, p +
    // 128 free for the next round. Slot 5 goes through 5, 6, 133, 134.
    for (std::size_t i = 0; i < kSlots; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

AM_RealtimeLog::Ring& AM_RealtimeLog::instance()
{
    static Ring ring;
    return ring;
}

std::atomic<std::uintptr_t> AM_RealtimeLog::realtimeThreads[AM_RealtimeLog::kThreads] = {};
std::atomic<std::uint64_t> AM_RealtimeLog::redirectedCount{0};

namespace
{
std::uintptr_t currentThread() noexcept
{
    return static_cast<std::uintptr_t>(pthread_self());
}
} // namespace

AM_RealtimeLog::Scope::Scope() noexcept
{
    const std::uintptr_t self = currentThread();
    for (auto& t : realtimeThreads)
        if (t.load(std::memory_order_relaxed) == self) return; // nested: the outer scope keeps the mark
    for (auto& t : realtimeThreads)
    {
        // Set anew for each entry, since a failed exchange overwrites it with the entry's value.
        std::uintptr_t empty = 0;
        if (t.compare_exchange_strong(empty, self, std::memory_order_relaxed))
        {
            slot = &t;
            return;
        }
    }
    // More real-time threads than slots: this one logs as any thread does.
}

AM_RealtimeLog::Scope::~Scope()
{
    // Scopes on a thread must end in reverse order; were the outer one to end first, the inner
    // would run on unmarked.
    if (slot) slot->store(0, std::memory_order_relaxed);
}

bool AM_RealtimeLog::onRealtimeThread() noexcept
{
    const std::uintptr_t self = currentThread();
    for (const auto& t : realtimeThreads)
        if (t.load(std::memory_order_relaxed) == self) return true;
    return false;
}

bool AM_RealtimeLog::postText(const char* text)
{
    return post("%s", text ? text : "");
}

bool AM_RealtimeLog::post(const char* format, ...)
{
    Ring& r = instance();
    std::size_t position = r.head.load(std::memory_order_relaxed);
    Slot* slot = nullptr;
    for (;;)
    {
        slot = &r.slots[position % kSlots];
        const std::size_t sequence = slot->sequence.load(std::memory_order_acquire);
        // Negative means the slot is not yet free from the last round: at position 128, slot 0
        // still holding 1 gives -127, so the ring is full. Positive means another producer took
        // this position.
        const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
        if (difference == 0)
        {
            if (r.head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) break;
        }
        else if (difference < 0)
        {
            r.droppedCount.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        else
            position = r.head.load(std::memory_order_relaxed);
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(slot->text, kLineLength, format, args);
    va_end(args);
    // The release pairs with the acquire in flush, so the text is visible before the new number
    // is.
    slot->sequence.store(position + 1, std::memory_order_release);
    return true;
}

std::int32_t AM_RealtimeLog::flush()
{
    Ring& r = instance();
    std::int32_t written = 0;
    for (;;)
    {
        std::size_t position = r.tail.load(std::memory_order_relaxed);
        Slot& slot = r.slots[position % kSlots];
        const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
        // Stops at the first unpublished slot even if later ones are ready; those wait for a later
        // flush.
        if (sequence != position + 1) break;
        if (!r.tail.compare_exchange_strong(position, position + 1, std::memory_order_relaxed)) continue;
        AM_STD::logText(slot.text);
        // Freed only after the text was handed on; any sooner, a producer could overwrite it.
        slot.sequence.store(position + kSlots, std::memory_order_release);
        ++written;
    }
    if (const std::uint32_t lost = r.droppedCount.exchange(0, std::memory_order_relaxed))
        AM_STD::logPrintf("%u render log lines dropped", lost);
    return written;
}
