#pragma once
// The editor view and the host frame it lives in.
//
// The host creates the view through IEditController::createView, asks which window system it
// can embed into (on Linux kPlatformTypeX11EmbedWindowID: `parent` is an X11 window id),
// calls attached with the parent, resizes it through onSize, and calls removed before the
// last release. The view asks the host for a new size through IPlugFrame::resizeView. All
// calls happen on the host's main (UI) thread; on Linux the frame also answers IRunLoop
// (runloop.h), through which the view gets its timers and file-descriptor callbacks.

#include "sdk/vst3/funknown.h"
#include "sdk/vst3/keycodes.h"

namespace Steinberg
{

inline constexpr FIDString kPlatformTypeHWND = "HWND";
inline constexpr FIDString kPlatformTypeHIView = "HIView";
inline constexpr FIDString kPlatformTypeNSView = "NSView";
inline constexpr FIDString kPlatformTypeUIView = "UIView";
inline constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

struct ViewRect
{
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

class IPlugFrame;

class IPlugView : public FUnknown
{
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    // key: the character, keyCode: a VirtualKeyCodes value, modifiers: KeyModifier bits.
    // kResultTrue when the view handled the key.
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;

    SARVO_VST3_INTERFACE_ID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

class IPlugFrame : public FUnknown
{
public:
    // The host answers by calling the view's onSize (possibly before returning).
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;

    SARVO_VST3_INTERFACE_ID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

// Optional face of the view: the host tells it the display's scale (1.0 = 100 %).
class IPlugViewContentScaleSupport : public FUnknown
{
public:
    using ScaleFactor = float;

    virtual tresult setContentScaleFactor(ScaleFactor factor) = 0;

    SARVO_VST3_INTERFACE_ID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
};

} // namespace Steinberg
