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
//
// A full pool must not leave a note hanging. Controller-like events (controllers, pitch
// bend, mod wheel, pressure, note expressions) only say the newest value of their
// target, so once the pool is full an older event of the same target gives way to the
// newer one; events that release something (note-offs, sustain up, all notes off) have
// a reserve of their own beyond the capacity, so a flood of other events never crowds
// them out. Only what cannot be coalesced is dropped, with a line in the real-time log.
class AM_EventPool
{
public:
    static constexpr std::int32_t kCapacity = 3072;
    static constexpr std::int32_t kReleaseReserve = 1024;
    static constexpr std::int32_t kStorage = kCapacity + kReleaseReserve;

    AM_EventPool();
    AM_EventPool(const AM_EventPool&) = delete;
    AM_EventPool& operator=(const AM_EventPool&) = delete;

    // Copies the event into the write pool; false (and a log line) when it had to be
    // dropped.
    bool append(const AM_MidiEvent& event);
    // Events that end what a voice holds: never crowded out by other events.
    static bool isReleasing(const AM_MidiEvent& event);
    // Events of which only the newest value of their target matters.
    static bool isCoalescable(const AM_MidiEvent& event);
    // Makes the events appended since the last swap the read range; the write pool
    // starts empty.
    void swap();
    // Stable sort of the read range by time stamp (unsigned, ascending).
    void sort();

    // Marks everything the write pool holds now as carried over from the block just
    // rendered; events appended later are new to the next block.
    void markCarried();
    AM_MidiEvent* begin() { return readBegin; }
    AM_MidiEvent* end() { return readEnd; }
    // The end of the read range's carried events, which lead it until the sort.
    AM_MidiEvent* carriedEnd() { return readCarriedEnd; }
    std::int32_t size() const { return static_cast<std::int32_t>(readEnd - readBegin); }
    // Events waiting in the write pool (for tests and diagnostics).
    std::int32_t pendingCount() const;

private:
    enum class Stored
    {
        appended,
        coalesced,
        dropped,
    };
    Stored store(const AM_MidiEvent& event);
    bool replaceOlderOfSameTarget(const AM_MidiEvent& event);
    std::int32_t removeSupersededEvents();
    void lock();
    void unlock() { poolLock.store(0, std::memory_order_release); }
    static void insertionSort(AM_MidiEvent* first, AM_MidiEvent* last);
    void mergeSort(AM_MidiEvent* first, AM_MidiEvent* last);

    std::unique_ptr<AM_MidiEvent[]> pools[2];
    std::unique_ptr<AM_MidiEvent[]> mergeTemp; // half a pool, rounded up
    // Open-addressing table of targets for removeSupersededEvents; a slot is in use when
    // its stamp equals the current pass.
    struct TargetSlot
    {
        std::uint32_t stamp;
        std::int32_t index;
    };
    static constexpr std::int32_t kTargetSlots = 8192; // a power of two above twice kStorage
    std::unique_ptr<TargetSlot[]> targets;
    std::uint32_t targetStamp = 0;
    // The pool holds no superseded event any more: set after a pass that found none, so
    // a flood of distinct events does not repeat it; cleared by the next store.
    bool nothingToCoalesce = false;
    std::int32_t droppedSinceSwap = 0;
    AM_MidiEvent* writeBase;
    std::atomic<std::int64_t> writeIndex{0};
    AM_MidiEvent* readBegin;
    AM_MidiEvent* readEnd;
    AM_MidiEvent* readCarriedEnd;
    std::int64_t carriedCount = 0; // the write pool's leading carried events
    std::atomic<std::int64_t> poolLock{0};
};
