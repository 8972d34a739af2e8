#include "DovuvUzuzuzuFrame/AM_EventPool.h"

#include <algorithm>
#include <cstring>

#include "ObjectLibrary/AM_RealtimeLog.h"

namespace
{
constexpr std::int32_t kInsertionSortLimit = 32;
}

AM_EventPool::AM_EventPool()
{
    pools[0] = std::make_unique<AM_MidiEvent[]>(kStorage);
    pools[1] = std::make_unique<AM_MidiEvent[]>(kStorage);
    mergeTemp = std::make_unique<AM_MidiEvent[]>((kStorage + 1) / 2);
    targets = std::make_unique<TargetSlot[]>(kTargetSlots);
    writeBase = pools[0].get();
    readBegin = readEnd = readCarriedEnd = pools[1].get();
}

void AM_EventPool::lock()
{
    std::int64_t expected = 0;
    while (!poolLock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        expected = 0;
}

bool AM_EventPool::isReleasing(const AM_MidiEvent& e)
{
    return e.type == AMET_NoteOff || (e.type == AMET_Note && e.field2 == 0.0f) || e.type == AMET_AllNotesOff ||
           e.type == AMET_NoteChoke ||
           (e.type == AMET_Sustain && e.field2 < 64.0f);
}

bool AM_EventPool::isCoalescable(const AM_MidiEvent& e)
{
    switch (e.type)
    {
    case AMET_Controller:
    case AMET_PitchBend:
    case AMET_ModWheel:
    case AMET_Pressure:
    case AMET_ControlA:
    case AMET_ControlB:
    case AMET_ControlC:
    case AMET_ControlD:
    case AMET_NoteExpression_Volume:
    case AMET_NoteExpression_Pan:
    case AMET_NoteExpression_Tuning:
    case AMET_NoteExpression_Expression:
    case AMET_NoteExpression_Brightness:
    case AMET_NoteExpression_Vibrato:
    case AMET_MPE_PitchBend:
    case AMET_MPE_Pressure:
    case AMET_MPE_Timbre:
    case AMET_MPE_PitchBendRange:
        return true;
    default:
        return false;
    }
}

namespace
{
// Everything but the value (field2, value) and the time names the target; field1 is the
// controller number or key where the type has one and constant otherwise.
bool sameTarget(const AM_MidiEvent& a, const AM_MidiEvent& b)
{
    return a.type == b.type && a.id == b.id && a.field1 == b.field1 && a.key == b.key && a.channel == b.channel &&
           a.noteId == b.noteId && a.controller == b.controller;
}

std::uint32_t targetHash(const AM_MidiEvent& e)
{
    std::uint32_t f1 = 0;
    std::memcpy(&f1, &e.field1, sizeof f1);
    std::uint32_t h = 2166136261u;
    for (const std::uint32_t word :
         {static_cast<std::uint32_t>(e.type), static_cast<std::uint32_t>(e.id), f1, static_cast<std::uint32_t>(e.key),
          static_cast<std::uint32_t>(e.channel), static_cast<std::uint32_t>(e.noteId),
          static_cast<std::uint32_t>(e.controller)})
        h = (h ^ word) * 16777619u;
    return h ^ (h >> 15);
}
} // namespace

// The newest event of a target keeps the place of the older one: in a full pool the
// value matters more than its exact position among the other events.
bool AM_EventPool::replaceOlderOfSameTarget(const AM_MidiEvent& event)
{
    const std::int64_t count = writeIndex.load(std::memory_order_relaxed);
    for (std::int64_t i = count - 1; i >= 0; --i)
        if (sameTarget(writeBase[i], event))
        {
            writeBase[i] = event;
            return true;
        }
    return false;
}

// Removes every coalescable event that a later event of the same target supersedes and
// closes the gaps in arrival order; answers the number removed.
std::int32_t AM_EventPool::removeSupersededEvents()
{
    if (++targetStamp == 0)
    {
        for (std::int32_t i = 0; i < kTargetSlots; ++i)
            targets[i].stamp = 0;
        targetStamp = 1;
    }
    const auto count = static_cast<std::int32_t>(writeIndex.load(std::memory_order_relaxed));
    // Walking from the newest, the first event seen of a target survives.
    std::int32_t removed = 0;
    for (std::int32_t i = count - 1; i >= 0; --i)
    {
        AM_MidiEvent& e = writeBase[i];
        if (!isCoalescable(e)) continue;
        for (std::uint32_t slot = targetHash(e) & (kTargetSlots - 1);; slot = (slot + 1) & (kTargetSlots - 1))
        {
            TargetSlot& t = targets[slot];
            if (t.stamp != targetStamp)
            {
                t = {targetStamp, i};
                break;
            }
            if (sameTarget(writeBase[t.index], e))
            {
                e.type = AMET_Removed;
                ++removed;
                break;
            }
        }
    }
    if (removed == 0) return 0;
    std::int32_t out = 0;
    std::int64_t carriedLeft = 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (writeBase[i].type != AMET_Removed)
        {
            if (i < carriedCount) ++carriedLeft;
            writeBase[out++] = writeBase[i];
        }
    writeIndex.store(out, std::memory_order_relaxed);
    carriedCount = carriedLeft;
    return removed;
}

AM_EventPool::Stored AM_EventPool::store(const AM_MidiEvent& event)
{
    const std::int64_t limit = isReleasing(event) ? kStorage : kCapacity;
    if (writeIndex.load(std::memory_order_relaxed) >= limit)
    {
        if (isCoalescable(event) && replaceOlderOfSameTarget(event)) return Stored::coalesced;
        if (nothingToCoalesce || removeSupersededEvents() == 0)
        {
            nothingToCoalesce = true;
            return Stored::dropped;
        }
    }
    // Coalescing is only for a full pool: below it every event keeps its own time. A
    // full pool holds the events the reserve took in, so the bound is checked again.
    const std::int64_t slot = writeIndex.load(std::memory_order_relaxed);
    if (slot >= limit) return Stored::dropped;
    writeBase[slot] = event;
    writeIndex.store(slot + 1, std::memory_order_relaxed);
    nothingToCoalesce = false;
    return Stored::appended;
}

bool AM_EventPool::append(const AM_MidiEvent& event)
{
    lock();
    const Stored result = store(event);
    const bool firstDrop = result == Stored::dropped && droppedSinceSwap++ == 0;
    unlock();
    if (firstDrop)
    {
        // One report per block; the swap tells how many followed it.
        char text[128];
        event.describe(text, sizeof text);
        AM_RealtimeLog::post("BAD! difference between write and after-write pointer %d", 0);
        AM_RealtimeLog::post("%s", text);
    }
    return result != Stored::dropped;
}

void AM_EventPool::swap()
{
    lock();
    AM_MidiEvent* former = writeBase;
    const std::int64_t count = writeIndex.load(std::memory_order_relaxed);
    const std::int32_t dropped = droppedSinceSwap;
    writeBase = former == pools[0].get() ? pools[1].get() : pools[0].get();
    writeIndex.store(0, std::memory_order_relaxed);
    nothingToCoalesce = false;
    droppedSinceSwap = 0;
    readBegin = former;
    readEnd = former + count;
    readCarriedEnd = former + carriedCount;
    carriedCount = 0;
    unlock();
    if (dropped > 1) AM_RealtimeLog::post("ERROR: event pool full, %d events dropped", dropped);
}

void AM_EventPool::markCarried()
{
    lock();
    carriedCount = writeIndex.load(std::memory_order_relaxed);
    unlock();
}

std::int32_t AM_EventPool::pendingCount() const
{
    return static_cast<std::int32_t>(writeIndex.load(std::memory_order_relaxed));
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
