#pragma once

#include <array>
#include <cstdint>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/eq/AM_BandEQ_Common.h"

// The four-band EQ view ("EQView"): the curve of four bands as set ("Value") and as the
// engine reports them ("Meter", polled on the timer), a handle graphic per band and one
// for the global gain. A drag moves a band's position and gain, a drag with the secondary
// button its width, a drag of the gain handle the global gain; a double click takes the
// engine's values over; the context menu copies, pastes and clears the thirteen values
// (one copy buffer for every view of the process) and chooses the curve mode. GUI thread
// only.
class AM_View_EQView : public AM_BandEQView<AM_View_EQView, 4>
{
public:
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "EQView", .width = 221.0f, .height = 117.0f, .labelPlacement = kLabel_BelowCentred};
    // A band is hit about the area's half height, and every polled meter is delivered.
    static constexpr AM_BandEQ::Manner kManner{
        .exactCosine = true, .hitAtHalfHeight = true, .redeliversMeters = true};
    static constexpr Values kFirstCopy{};

    AM_View_EQView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_EQView() override;

    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;

    // The shapes after the bell and the shelves, in their slot order.
    virtual void addLowPass(vec2* points, std::int32_t count, float position, float amount, float width);
    virtual void addHighPass(vec2* points, std::int32_t count, float position, float amount, float width);
    virtual void addBandPass(vec2* points, std::int32_t count, float position, float amount, float width);

    // The 101 points of the meter curve or the edit curve.
    void buildCurve(bool meter, vec2* points);
    // "Copy", "Paste", "Clear" and, with a parameter on port 26, the modes.
    void fillContextMenu(AM_Menu::Menu& menu);
};
