#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class AM_Locale;

// What one editor keeps beside its control tree for the GUI timer: the thread that
// created it (work handed in from other threads is queued for that one), the ring of
// deferred task slots, the editor's locale and the settings taken from the UI
// preferences. One per view manager, created and destroyed with it.
struct AM_ViewRuntime
{
    static constexpr std::uint32_t kTaskSlots = 2048;
    static constexpr std::uint32_t kTaskMask = kTaskSlots - 1;

    // A slot is free for the writer whose position equals its sequence number.
    struct TaskSlot
    {
        std::atomic<std::uint32_t> sequence{0};
        std::int32_t task = -1;
    };

    AM_ViewRuntime();
    ~AM_ViewRuntime();
    AM_ViewRuntime(const AM_ViewRuntime&) = delete;
    AM_ViewRuntime& operator=(const AM_ViewRuntime&) = delete;

    bool onGuiThread() const { return std::this_thread::get_id() == guiThread; }

    std::thread::id guiThread;
    std::unique_ptr<AM_Locale> locale; // installed when the editor starts
    std::array<TaskSlot, kTaskSlots> taskRing;
    std::atomic<std::uint32_t> taskRead{0};
    std::atomic<std::uint32_t> taskWrite{0};

    std::int32_t wheelFocusMode = 0; // 0 adaptive, 1 scroll only, 2 controls and scroll bars
    std::int32_t animationMode = 2;  // 0 none, 1 fast, 2 smooth
    float animationSpeedFactor = 1.0f;
};

// Lap timing of the editor: two times of the monotonic clock in nanoseconds.
struct AM_ViewStopWatch
{
    std::uint64_t lastElapsed = 0;
    std::uint64_t start = 0;
    void restart();
};
// Milliseconds since the start (at microsecond resolution); the elapsed time is kept.
float elapsedMilliseconds(AM_ViewStopWatch& watch);

// "None" and "Fast" choose their modes; any other text is smooth.
void matchAnimationOption(AM_ViewRuntime& runtime, const char* text);
// "scroll only" and "on controls & scrollbars" choose their modes; any other text is adaptive.
void matchWheelOption(AM_ViewRuntime& runtime, const char* text);
// Letters and digits only, ASCII letters in lower case: product keys compare this way.
std::string lowerAlnumKey(const char* text);
