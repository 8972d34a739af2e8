#pragma once

#include <array>
#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_KeyFocusSearch.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// The key focus as the user steers it with the arrow keys, and the control that shows
// it (skin type "KeyFocusViz"): a small switch that turns key control on and off, and
// while it is on a frame of four corner brackets around the focused control, gliding
// from control to control by "Speed" hundredths a tick. The frame is drawn in the view
// manager's overlay pass, clipped to what the focused control's ancestors show. The
// tracked control is not owned: a control deleted in edit mode is forgotten. GUI thread
// only.
class AM_KeyFocusVisualizer : public AM_ControlClass<AM_KeyFocusVisualizer, AM_ViewControl>
{
public:
    AM_KeyFocusVisualizer(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_KeyFocusVisualizer() override;
    static constexpr AM_ControlTypeFields typeFields{.typeName = "KeyFocusViz",
                                                     .width = 64.0f,
                                                     .height = 64.0f,
                                                     .labelPlacement = kLabel_BelowCentred,
                                                     .defaultName = "KeyFocusVisualizer"};

    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    bool mouseEnter(const vec2& point, const vec2& previous) override;
    void timerTick() override;
    // The switch.
    void draw(AM_Context& context) override;
    // The frame, in the overlay pass.
    void drawOverlay(AM_Context& context, const AM_Rect& rect) override;
    // The frame's current rectangle.
    const AM_Rect& getDrawBounds() const { return current; }
    const AM_Rect& getTargetRect() const { return target; }
    const AM_Rect& getClipRect() const { return clip; }
    AM_ViewControl* getTrackedControl() const { return tracked; }
    float getProgress() const { return progress; }
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    // The arrow keys' search, which the view manager runs.
    using Search = AM_KeyFocusSearch;

private:
    AM_Rect grown(const AM_Rect& r) const;
    void updateClip();
    void leaveOverlays();
    void forgetFocus();
    void invalidateFrame();

    AM_ViewControl* tracked = nullptr;
    bool acceptsKeys = false;
    AM_Rect clip{};
    AM_Rect current{};
    AM_Rect target{};
    AM_Rect start{};
    float progress = 1.0f;
    float speed = 8.0f;
    float excess = 5.0f;
    float frameWidth = 3.0f;
    float corner = 12.0f;
    float border = 1.0f;
};
