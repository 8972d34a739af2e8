#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// Diagnostics of the audio thread. The debug log writes files and takes a lock, which the
// render must never do, so the render formats its lines into a fixed ring here and the
// engine timer hands them to the debug log on the main thread.
//
// Any thread may post (the event pools log from whichever thread appends); a full ring
// drops the line and counts it, so posting never waits. Formatting uses only the C
// library's snprintf into the slot, which allocates nothing for the integer and text
// conversions these lines use.
class AM_RealtimeLog
{
public:
    static constexpr std::size_t kSlots = 128;
    static constexpr std::size_t kLineLength = 192;

    // Formats one line into the ring; false when the ring was full.
    static bool post(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Writes every waiting line to the debug log (main thread); answers how many.
    static std::int32_t flush();
    // Lines lost to a full ring since the last flush.
    static std::uint32_t dropped() { return instance().droppedCount.load(std::memory_order_relaxed); }

private:
    struct Slot
    {
        std::atomic<std::size_t> sequence{0};
        char text[kLineLength];
    };
    struct Ring
    {
        Ring();
        std::array<Slot, kSlots> slots;
        alignas(64) std::atomic<std::size_t> head{0}; // next slot to write
        alignas(64) std::atomic<std::size_t> tail{0}; // next slot to read
        std::atomic<std::uint32_t> droppedCount{0};
    };
    static Ring& instance();
};
