#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"

// The engine's double-buffered input events.
//
// Any thread appends to the write pool (host event delivery, the editor's keyboard, the
// audio thread carrying events into the next block); at the start of a block the render
// swaps the pools and reads the events of the previous block from the other one. A spin
// lock serialises appends with each other and with the swap; it is held for one record
// copy or a few pointer moves, so the audio thread never waits for long. All storage,
// the sort's temporary included, exists from construction on: nothing here allocates.
class AM_EventPool
{
public:
    static constexpr std::int32_t kCapacity = 3072;

    AM_EventPool();
    AM_EventPool(const AM_EventPool&) = delete;
    AM_EventPool& operator=(const AM_EventPool&) = delete;

    // Copies the event into the write pool; false (and a log line) when the pool is full.
    bool append(const AM_MidiEvent& event);
    // Makes the events appended since the last swap the read range; the write pool
    // starts empty.
    void swap();
    // Stable sort of the read range by time stamp (unsigned, ascending).
    void sort();

    AM_MidiEvent* begin() { return readBegin; }
    AM_MidiEvent* end() { return readEnd; }
    std::int32_t size() const { return static_cast<std::int32_t>(readEnd - readBegin); }
    // Events waiting in the write pool (for tests and diagnostics).
    std::int32_t pendingCount() const;

private:
    void lock();
    void unlock() { poolLock.store(0, std::memory_order_release); }
    static void insertionSort(AM_MidiEvent* first, AM_MidiEvent* last);
    void mergeSort(AM_MidiEvent* first, AM_MidiEvent* last);

    std::unique_ptr<AM_MidiEvent[]> pools[2];
    std::unique_ptr<AM_MidiEvent[]> mergeTemp; // half a pool, rounded up
    AM_MidiEvent* writeBase;
    std::atomic<std::int64_t> writeIndex{0};
    AM_MidiEvent* readBegin;
    AM_MidiEvent* readEnd;
    std::atomic<std::int64_t> poolLock{0};
};
