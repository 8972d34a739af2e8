#pragma once

#include <memory>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"

class AM_View_Interface;

// A view manager without a window that draws into the context the test gives it (none
// until then); it may refuse offscreen contexts, as a renderer that cannot make one.
class DrawingViewMan : public AM_ViewMan
{
public:
    DrawingViewMan() = default;
    explicit DrawingViewMan(AM_View_Interface* vi) : AM_ViewMan(vi, nullptr) {}
    // Drawing into `into`, with the control types and colours registered, ready for a skin.
    explicit DrawingViewMan(AM_Context& into) : context(&into) { registerControlTypesAndColours(); }
    DrawingViewMan(AM_View_Interface* vi, AM_Context& into) : AM_ViewMan(vi, nullptr), context(&into)
    {
        registerControlTypesAndColours();
    }
    AM_Context* getContext() override { return context; }
    std::unique_ptr<AM_Context> createOffscreenContext(const AM_Rect& rect) override
    {
        return refuseOffscreen ? nullptr : AM_ViewMan::createOffscreenContext(rect);
    }
    AM_Context* context = nullptr;
    bool refuseOffscreen = false;
};
