#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AM_View/control/AM_Animation.h"
#include "AM_View/objects/AM_Exec.h"
#include "platform/AM_SignedRequest.h"

class AM_Graphic;
class AM_GraphicCursorSource;
class AM_Locale;
class AM_ViewMan;
struct AM_ParameterPort;

// The web service the update check shares: the queue its completions wait in until the
// editor's timer drains them, and the service itself, which the editor installs when it
// starts the check (the view manager alone never goes on the network). The service is
// declared last so that it stops before the queue goes.
struct AM_ViewWebState
{
    AM::Web::CompletionQueue completions;
    std::unique_ptr<AM::Web::Service> service;
};

// What one editor keeps beside its control tree for the GUI timer: the thread that
// created it (work handed in from other threads is queued for that one), the ring of
// deferred task slots, the web-service state of the update check, the editor's locale
// and the settings taken from the UI preferences. One per view manager, created and
// destroyed with it.
struct AM_ViewRuntime
{
    static constexpr std::uint32_t kTaskSlots = 2048;
    static constexpr std::uint32_t kTaskMask = kTaskSlots - 1;

    // A slot is free for the writer whose position equals its sequence number.
    // A port changed on another thread waits in a slot until the next tick hands its exec
    // entries over: `sequence` is the lap the slot is free for, `ready` the lap it holds
    // a port for.
    struct TaskSlot
    {
        std::atomic<std::uint32_t> sequence{0};
        std::int32_t task = -1;
        std::atomic<std::uint32_t> ready{0xFFFFFFFFu};
        AM_ParameterPort* port = nullptr;
    };

    AM_ViewRuntime();
    ~AM_ViewRuntime();
    AM_ViewRuntime(const AM_ViewRuntime&) = delete;
    AM_ViewRuntime& operator=(const AM_ViewRuntime&) = delete;

    bool onGuiThread() const { return std::this_thread::get_id() == guiThread; }

    std::thread::id guiThread;
    AM_ViewWebState web;
    std::unique_ptr<AM_Locale> locale; // installed when the editor starts
    // The picture source of a cursor drawn from a skin graphic, kept for the editor's life
    // because cursors draw themselves again when the GUI scale changes.
    const AM_GraphicCursorSource* keepCursorSource(AM_Graphic& graphic);
    std::vector<std::unique_ptr<AM_GraphicCursorSource>> cursorSources;
    std::array<TaskSlot, kTaskSlots> taskRing;
    std::atomic<std::uint32_t> taskRead{0};
    std::atomic<std::uint32_t> taskWrite{0};

    // --- the GUI timer's queues (AM_ViewTimer.cpp) ---------------------------------------
    // Work other threads post; it runs on the next tick, outside the lock.
    void post(std::function<void()> task);
    void runPostedTasks();
    // Drops what has not run; later posts are dropped too.
    void close();
    // Deferred entries of the editor thread.
    void post(AM_Exec::Entry entry) { execEntries.push_back(std::move(entry)); }
    void postCopy(const AM_Exec::Entry& entry) { execEntries.push_back(entry); }
    void signal(const void* key) { execEntries.push_back({[](AM_ViewMan&) { return AM_Exec::Repeat::Done; }, key, AM_Exec::Kind::Signal}); }
    void runExecEntries(AM_ViewMan& viewMan);
    // From any thread but the editor's: false (and a log line) when the ring is full.
    bool pushPort(AM_ParameterPort* port);
    // Hands the exec entries of every port the ring holds to the deferred queue.
    void drainPorts();

    std::mutex postedLock;
    std::vector<std::function<void()>> postedTasks;
    bool closed = false;
    std::vector<AM_Exec::Entry> execEntries;
    AM::Animation::Manager animations;

    std::int32_t wheelFocusMode = 0; // 0 adaptive, 1 scroll only, 2 controls and scroll bars
    std::int32_t animationMode = 2;  // 0 none, 1 fast, 2 smooth
    float animationSpeedFactor = 1.0f;
    // Seconds after which a wheel gesture ends, from the preferences; the running
    // gesture's time-out starts at the same value.
    double mouseWheelTimeout = 0.4;
    double touchpadWheelTimeout = 0.4;
    double currentWheelTimeout = 0.4;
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
