#pragma once
// The host's event loop on Linux.
//
// Linux has no global event loop, so a plug-in registers timer and file-descriptor handlers
// with the host's IRunLoop, and the host calls them back on its main (UI) thread. Hosts offer
// the run loop in two places: on the IPlugFrame given to the view (setFrame), and on the
// context passed to IPluginFactory3::setHostContext, which is the one to use for timers that
// must run while no editor is open. A handler stays registered until it is unregistered; the
// host holds a reference meanwhile.

#include "sdk/vst3/funknown.h"

namespace Steinberg
{
namespace Linux
{

using TimerInterval = uint64;
using FileDescriptor = int;

class IEventHandler : public FUnknown
{
public:
    // fd became readable.
    virtual void onFDIsSet(FileDescriptor fd) = 0;

    SARVO_VST3_INTERFACE_ID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

class ITimerHandler : public FUnknown
{
public:
    virtual void onTimer() = 0;

    SARVO_VST3_INTERFACE_ID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

class IRunLoop : public FUnknown
{
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;

    SARVO_VST3_INTERFACE_ID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

} // namespace Linux
} // namespace Steinberg
