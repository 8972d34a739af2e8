/*
 * Builds the state an editor's GUI timer works from and turns preference texts and clock readings
 * into plain values. The constructor takes the calling thread as the GUI thread, so it must run
 * there. The option matchers write their modes into that same record.
 */
#include "AM_View/viewman/AM_ViewRuntime.h"

#include <chrono>
#include <cstring>

#include "AM_View/graphics/AM_GraphicCursor.h"
#include "ObjectLibrary/AM_Locale.h"

AM_ViewRuntime::AM_ViewRuntime() : guiThread(std::this_thread::get_id())
{
    // Slot i must start at sequence i: were they all 0, pushPort would find position 1 taken and
    // report a full ring.
    for (std::uint32_t i = 0; i < kTaskSlots; ++i)
        taskRing[i].sequence.store(i, std::memory_order_relaxed);
}

AM_ViewRuntime::~AM_ViewRuntime() = default;

const AM_GraphicCursorSource* AM_ViewRuntime::keepCursorSource(AM_Graphic& graphic)
{
    // Each source is its own heap object, so pointers returned earlier survive the vector's
    // growth.
    cursorSources.push_back(std::make_unique<AM_GraphicCursorSource>(graphic));
    return cursorSources.back().get();
}

namespace
{
std::uint64_t nowNanoseconds()
{
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    // Microsecond resolution, as the redraw spacing that reads it expects.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(t).count()) * 1000u;
}
} // namespace

void AM_ViewStopWatch::restart() { start = nowNanoseconds(); }

float elapsedMilliseconds(AM_ViewStopWatch& watch)
{
    watch.lastElapsed = nowNanoseconds() - watch.start;
    // 2,500,000 ns gives 2.5. Without an earlier restart() the lap counts from the clock's epoch.
    return static_cast<float>(static_cast<double>(watch.lastElapsed) * 0.000001);
}

void matchAnimationOption(AM_ViewRuntime& runtime, const char* text)
{
    const char* t = text ? text : "";
    // The match is case-sensitive, so "fast" gives 2.
    runtime.animationMode = std::strcmp(t, "None") == 0 ? 0 : std::strcmp(t, "Fast") == 0 ? 1 : 2;
}

void matchWheelOption(AM_ViewRuntime& runtime, const char* text)
{
    const char* t = text ? text : "";
    runtime.wheelFocusMode = std::strcmp(t, "scroll only") == 0                ? 1
                             : std::strcmp(t, "on controls & scrollbars") == 0 ? 2
                                                                               : 0;
}

std::string lowerAlnumKey(const char* text)
{
    std::string key;
    // Null gives an empty key; "Ab-1 c" gives "ab1c".
    for (const char* p = text; p && *p; ++p)
    {
        const char c = *p;
        if (c >= 'A' && c <= 'Z')
            key.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key.push_back(c);
    }
    return key;
}
