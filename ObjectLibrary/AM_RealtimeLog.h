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
    // A finished line, written unchanged (the debug log's redirection).
    static bool postText(const char* text);

    // Real-time threads: while a Scope lives on a thread, the debug log written from it
    // goes into this ring instead of its file (whose first use takes a lock and whose
    // writes block). No thread-local storage: a host-loaded library's thread-locals are
    // allocated on a thread's first touch.
    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::atomic<std::uintptr_t>* slot = nullptr; // null: an outer scope owns the mark
    };
    static bool onRealtimeThread() noexcept;
    // Debug-log messages written on real-time threads since the process started: code
    // that should have posted here directly (the real-time test expects none).
    static std::uint64_t debugLogCalls() noexcept { return redirectedCount.load(std::memory_order_relaxed); }
    static void countDebugLogCall() noexcept { redirectedCount.fetch_add(1, std::memory_order_relaxed); }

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
    static constexpr std::size_t kThreads = 64;
    static std::atomic<std::uintptr_t> realtimeThreads[kThreads];
    static std::atomic<std::uint64_t> redirectedCount;
};
