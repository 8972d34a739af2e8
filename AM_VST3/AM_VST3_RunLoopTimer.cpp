/*
 * Finds the host's run loop, hangs a reference-counted handler on it and pumps the engine's timers
 * from its callback. create asks the given context first and the plug-in factory's second; the
 * object it answers holds one reference on the loop and owes one to its caller. stop ends the
 * registration and gives up the caller's reference, and the destructor lets go of the loop.
 */
#include "AM_VST3/AM_VST3_RunLoopTimer.h"

#include "AM_VST3/AM_VST3_PluginFactory.h"
#include "DovuvUzuzuzuFrame/AM_EngineTimer.h"
#include "ObjectLibrary/AM_STD_Log.h"

using namespace Steinberg;

namespace
{
Linux::IRunLoop* findRunLoop(FUnknown* context)
{
    void* loop = nullptr;
    if (context && context->queryInterface(Linux::IRunLoop::iid, &loop) == kResultOk && loop)
        return static_cast<Linux::IRunLoop*>(loop);
    return nullptr;
}
} // namespace

AM_VST3_RunLoopTimer* AM_VST3_RunLoopTimer::create(FUnknown* context)
{
    Linux::IRunLoop* loop = findRunLoop(context);
    if (!loop) loop = findRunLoop(AM_VST3_PluginFactory::hostContext());
    if (!loop)
    {
        AM_STD::logPrintf("VST3: the host offers no run loop, the engine timer does not tick");
        return nullptr;
    }
    // A refused registration still yields a timer, with registered false, and its caller has to
    // end it with stop as well.
    auto* timer = new AM_VST3_RunLoopTimer(loop);
    if (loop->registerTimer(timer, kIntervalMs) == kResultOk)
        timer->registered = true;
    else
        AM_STD::logPrintf("VST3: the host's run loop refused the engine timer");
    return timer;
}

AM_VST3_RunLoopTimer::AM_VST3_RunLoopTimer(Linux::IRunLoop* loop) : runLoop(loop) {}

AM_VST3_RunLoopTimer::~AM_VST3_RunLoopTimer()
{
    if (runLoop) runLoop->release();
}

void AM_VST3_RunLoopTimer::stop()
{
    if (registered && runLoop) runLoop->unregisterTimer(this);
    registered = false;
    // This may delete the object, so no member can be touched after it.
    release();
}

tresult AM_VST3_RunLoopTimer::queryInterface(const TUID iid, void** obj)
{
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Linux::ITimerHandler::iid))
    {
        addRef();
        *obj = static_cast<Linux::ITimerHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 AM_VST3_RunLoopTimer::addRef()
{
    return ++refCount;
}

uint32 AM_VST3_RunLoopTimer::release()
{
    const uint32 left = --refCount;
    if (left == 0) delete this;
    return left;
}

void AM_VST3_RunLoopTimer::onTimer()
{
    if (registered) AM_EngineTimer::pump();
}
