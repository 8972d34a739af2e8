#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// The RGB encoder (skin type "EncoderRGB"): an endless rotary encoder with a push button
// and a coloured light. The wheel steps the position through 24 detents per turn (port
// 0); a click sends 1 on the button port and 0 at the release or after three ticks,
// whichever comes first; a right click holds the button down until the next click's
// release. Ports 1..3 (meters, 0..1) colour the ring, or the square pad in "Pad Mode",
// polled at each tick. GUI thread only.
class AM_View_EncoderRGB : public AM_ControlClass<AM_View_EncoderRGB, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPortPosition = 0, kPortRed = 1, kPortGreen = 2, kPortBlue = 3,
                                  kPortButton = 4;
    static constexpr std::int32_t kDetents = 24;
    static constexpr std::int32_t kReleaseTicks = 3;

    AM_View_EncoderRGB(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "EncoderRGB", .width = 64.0f, .height = 64.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void timerTick() override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    // The encoder declines the hover: it has no hover look, and the pointer passing over
    // it neither follows nor reports its host parameter's hover.
    bool mouseEnter(const vec2& point, const vec2& previous) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void playMouseUp(const vec2& point) override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    std::int32_t position = 0;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    std::int32_t releaseCountdown = 0;
    bool pressed = false;
    bool latched = false;
    bool padMode = false;

private:
    void sendButton(float v);
};
