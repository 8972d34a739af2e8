#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_Graphic;

// The radius dial (skin type "RadiusDial"): two parameters as polar coordinates. A ball
// graphic sits at an angle (port 0; 0 points to the top left corner, growing clockwise,
// a full turn is the angle's maximum) and a distance from the centre (port 1, the rim at
// the radius's maximum). Dragging the ball sets both; dragging elsewhere turns only the
// endless angle; a double click snaps the ball to the centre or a corner in one undo step.
// Ports 2 and 3 place a meter mark the same way, polled at each tick. GUI thread only.
class AM_View_RadiusDial : public AM_ControlClass<AM_View_RadiusDial, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPortAngle = 0, kPortRadius = 1, kPortAngleMeter = 2, kPortRadiusMeter = 3;
    static constexpr std::int32_t kGraphicBackground = 0, kGraphicBall = 1, kGraphicMeter = 2;

    AM_View_RadiusDial(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "RadiusDial", .width = 64.0f, .height = 64.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void timerTick() override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    void draw(AM_Context& context) override;

    // Where graphic g sits for angle a and distance d.
    AM_Rect placeGraphic(AM_Graphic& g, float a, float d) const;

    float angleMin = 0.0f, angleMax = 100.0f, angleDefault = 50.0f;
    float radiusMin = 0.0f, radiusMax = 100.0f, radiusDefault = 50.0f;
    float angle = 50.0f, radius = 50.0f, angleMeter = 0.0f, radiusMeter = 0.0f;
    float angleDragScale = 1.0f;
    std::int32_t dragMode = 0;
    vec2 pressPoint{0.0f, 0.0f};
    float startAngle = 0.0f;
    vec2 ballCentre{0.0f, 0.0f};

private:
    // Turns the angle by t pixels of travel from startAngle, wrapping round the turn.
    void turnAngle(float t);
    void sendValue(std::int32_t port, float v);
    bool hidesPointer();
};
