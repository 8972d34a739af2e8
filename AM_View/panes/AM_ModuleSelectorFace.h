#pragma once

#include <cstdint>

#include "AM_View/graphics/AM_Rect.h"

class AM_Context;

// The module selector and the module grid meet here (the selector lives with the
// controls, which the grid may not see). GUI thread only.

// What the selector asks of its delegate, the grid: install the module of this index
// (−1: nothing chosen), and draw a module button as the grid draws the module's cell.
class AM_ModuleSelectorDelegate
{
public:
    virtual ~AM_ModuleSelectorDelegate() = default;
    virtual void moduleSelected(std::int32_t moduleIndex) = 0;
    virtual void drawModule(AM_Context& context, const AM_Rect& rect, std::int32_t moduleIndex) = 0;
};

// What the grid asks of the selector: its slide state (0 out, 1 in; the grid sets 1
// before it slides the selector in), whether a slide runs, the two slides, and taking the
// grid as its delegate.
class AM_ModuleSelectorFace
{
public:
    virtual ~AM_ModuleSelectorFace() = default;
    virtual std::int32_t getSlideState() const = 0;
    virtual void setSlideState(std::int32_t state) = 0;
    virtual bool isSliding() const = 0;
    virtual void slideIn() = 0;
    virtual void slideOut() = 0;
    virtual void setDelegate(AM_ModuleSelectorDelegate* delegate) = 0;
};
