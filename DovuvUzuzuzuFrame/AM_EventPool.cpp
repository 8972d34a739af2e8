#include "DovuvUzuzuzuFrame/AM_EventPool.h"

#include <algorithm>

#include "ObjectLibrary/AM_RealtimeLog.h"

namespace
{
constexpr std::int32_t kInsertionSortLimit = 32;
}

AM_EventPool::AM_EventPool()
{
    pools[0] = std::make_unique<AM_MidiEvent[]>(kCapacity);
    pools[1] = std::make_unique<AM_MidiEvent[]>(kCapacity);
    mergeTemp = std::make_unique<AM_MidiEvent[]>((kCapacity + 1) / 2);
    writeBase = pools[0].get();
    readBegin = readEnd = pools[1].get();
}

void AM_EventPool::lock()
{
    std::int64_t expected = 0;
    while (!poolLock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        expected = 0;
}

bool AM_EventPool::append(const AM_MidiEvent& event)
{
    lock();
    // The index keeps growing past the end on overflow, so every later append of the
    // block fails until the swap starts a fresh pool.
    const std::int64_t slot = writeIndex.fetch_add(1, std::memory_order_relaxed);
    const bool stored = slot < kCapacity;
    if (stored) writeBase[slot] = event;
    unlock();
    if (!stored)
    {
        char text[128];
        event.describe(text, sizeof text);
        const auto bytes =
            static_cast<std::int32_t>((kCapacity - slot) * static_cast<std::int64_t>(sizeof(AM_MidiEvent)));
        AM_RealtimeLog::post("BAD! difference between write and after-write pointer %d", bytes);
        AM_RealtimeLog::post("%s", text);
    }
    return stored;
}

void AM_EventPool::swap()
{
    lock();
    AM_MidiEvent* former = writeBase;
    const std::int64_t count = std::min<std::int64_t>(writeIndex.load(std::memory_order_relaxed), kCapacity);
    writeBase = former == pools[0].get() ? pools[1].get() : pools[0].get();
    writeIndex.store(0, std::memory_order_relaxed);
    readBegin = former;
    readEnd = former + count;
    unlock();
}

std::int32_t AM_EventPool::pendingCount() const
{
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(writeIndex.load(std::memory_order_relaxed), kCapacity));
}

void AM_EventPool::sort()
{
    if (size() <= kInsertionSortLimit)
        insertionSort(readBegin, readEnd);
    else
        mergeSort(readBegin, readEnd);
}

void AM_EventPool::insertionSort(AM_MidiEvent* first, AM_MidiEvent* last)
{
    for (AM_MidiEvent* i = first + (first != last ? 1 : 0); i < last; ++i)
    {
        if (!(i->timestamp < (i - 1)->timestamp)) continue;
        AM_MidiEvent moving = *i;
        AM_MidiEvent* j = i;
        while (j > first && moving.timestamp < (j - 1)->timestamp)
        {
            *j = *(j - 1);
            --j;
        }
        *j = moving;
    }
}

// Top-down merge sort: the left half is copied into the temporary and merged back with
// the right half in place. Taking from the left on ties keeps the arrival order.
void AM_EventPool::mergeSort(AM_MidiEvent* first, AM_MidiEvent* last)
{
    const std::ptrdiff_t n = last - first;
    if (n <= kInsertionSortLimit)
    {
        insertionSort(first, last);
        return;
    }
    AM_MidiEvent* middle = first + (n + 1) / 2;
    mergeSort(first, middle);
    mergeSort(middle, last);
    if (!(middle->timestamp < (middle - 1)->timestamp)) return;

    const std::ptrdiff_t leftCount = middle - first;
    for (std::ptrdiff_t k = 0; k < leftCount; ++k)
        mergeTemp[k] = first[k];
    AM_MidiEvent* left = mergeTemp.get();
    AM_MidiEvent* leftEnd = left + leftCount;
    AM_MidiEvent* right = middle;
    AM_MidiEvent* out = first;
    while (left < leftEnd && right < last)
        *out++ = right->timestamp < left->timestamp ? *right++ : *left++;
    while (left < leftEnd)
        *out++ = *left++;
}
