#pragma once

// The engine's timers on the host's main thread.
//
// Linux has no process-wide message loop a plug-in could hang a timer on, and the engine
// must not tick from a thread of its own: its timer work talks to the host (restart
// requests) and to state shared with the main thread. VST3 hosts on Linux offer their
// event loop as Linux::IRunLoop, on the context of IPluginBase::initialize or, failing
// that, on the context given to the factory (IPluginFactory3::setHostContext). This handler
// registers with that loop at a short interval and pumps the engine timers from it, so the
// 50 ms engine tick runs on the thread that runs everything else of the plug-in.

#include <atomic>

#include "sdk/vst3/runloop.h"

class AM_VST3_RunLoopTimer final : public Steinberg::Linux::ITimerHandler
{
public:
    // Shorter than the engine's tick so that a tick is never late by more than this.
    static constexpr Steinberg::Linux::TimerInterval kIntervalMs = 10;

    // Registers with the run loop found on context (or the factory's context); answers null
    // when neither offers one.
    static AM_VST3_RunLoopTimer* create(Steinberg::FUnknown* context);
    // Unregisters and drops the creator's reference.
    void stop();

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;
    void onTimer() override;

private:
    explicit AM_VST3_RunLoopTimer(Steinberg::Linux::IRunLoop* loop);
    ~AM_VST3_RunLoopTimer();

    Steinberg::Linux::IRunLoop* runLoop;
    std::atomic<Steinberg::uint32> refCount{1};
    bool registered = false;
};
