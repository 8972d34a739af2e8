#pragma once

#include <cstdint>

#include "AM_View/control/AM_DragResult.h"
#include "AM_View/objects/AM_GuiObject.h"

class AM_ViewControl;

// Handlers that a view attaches to the controls it builds in code (state buttons in
// browser views, menu panes, the D-pad's mode buttons): the control has no behaviour of
// its own for these events and hands them, with itself, to the delegate. A delegate is
// never owned by the control that calls it. GUI thread only.

// The mouse events of a control. A press answers whether the gesture stays with the
// control; a drag answers the pointer request of AM_ViewControl::mouseDrag.
class AM_View_MouseDelegate
{
public:
    virtual ~AM_View_MouseDelegate() = default;
    virtual void delegateDoubleClick(AM_ViewControl* control, const vec2& point, std::uint32_t modifiers) = 0;
    virtual bool delegateMouseDown(AM_ViewControl* control, const vec2& point, std::uint32_t modifiers) = 0;
    virtual AM_DragResult delegateMouseDrag(AM_ViewControl* control, const vec2& point) = 0;
    virtual void delegateMouseUp(AM_ViewControl* control, const vec2& point) = 0;
    virtual void delegateMouseWheel(AM_ViewControl* control, std::int32_t dx, std::int32_t dy,
                                    std::uint32_t modifiers, const vec2& point) = 0;
};

// How far a task the control stands for has come: 0 nothing, 1 (or more) done.
class AM_View_ProgressDelegate
{
public:
    virtual ~AM_View_ProgressDelegate() = default;
    virtual float getProgress(AM_ViewControl* control) = 0;
};

// Keys while the control has the key focus; true when the key was used.
class AM_View_KeyDelegate
{
public:
    virtual ~AM_View_KeyDelegate() = default;
    virtual bool delegateKeyEvent(AM_ViewControl* control, std::int32_t key, std::uint32_t modifiers) = 0;
};
