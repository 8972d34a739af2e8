#pragma once

#include <cstdint>
#include <memory>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// The background layer of a pane's offscreen composition: it paints its one graphic
// ("SurfaceBackground") over the whole of its parent. It carries the surface flag, so a
// pane that paints offscreen paints it into its offscreen context together with its
// filter and light children, and the filters and lights act on the surface's picture. In
// a pane without an offscreen it paints like any other child. GUI thread only.
class AM_View_Surface : public AM_ControlClass<AM_View_Surface, AM_ViewControl>
{
public:
    static constexpr std::uint32_t kSurfaceFlag = 0x4000;

    AM_View_Surface(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_Surface() override;

    // The graphic over the parent's bounds at full opacity; nothing without one.
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    // A context of the parent's bounds, its origin at the parent's corner; logged and
    // skipped without a parent.
    virtual void addOffScreenContext();
    // Follows the parent's size (whole pixels) and position.
    void updateOffScreenContext();
    AM_Context* getOffScreenContext() const { return offscreen.get(); }

    std::int32_t BlendMode = 0;
    std::int32_t compositing = 0; // "switch blendmode", "offscreen buffer", "live drawing"
    bool keepOffscreenCached = true;

    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Surface", .width = 32.0f, .height = 32.0f, .category = 7};

private:
    std::unique_ptr<AM_Context> offscreen;
};
