#pragma once

#include <array>
#include <cstdint>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/eq/AM_BandEQ_Common.h"

// The six-band EQ view (skin type "EQ6_View"): the curve of six bands and an output gain
// as set ("Value") and as the engine modulates them ("Meter", polled on the timer), one
// handle graphic per band and one for the output gain. A drag moves a band's frequency
// and gain, a drag with the context button its Q, a drag of the gain handle the output
// gain; a small menu copies, pastes and clears the nineteen values. "EQ Mode" switches
// between the EQ layouts (0, 1) and the filter layouts (2 and up). GUI thread only.
class AM_View_EQ6_View : public AM_BandEQView<AM_View_EQ6_View, 6>
{
public:
    static constexpr std::int32_t kPortOutputGain = kPortGlobalGain;
    static constexpr std::int32_t kPortModulated = kPortMeter;
    static constexpr std::int32_t kPortEQMode = kPortMode;
    static constexpr std::uint32_t kContextFlag = kSecondaryFlag, kAltFlag = AM_Modifier::Alt;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "EQ6_View", .width = 221.0f, .height = 117.0f, .labelPlacement = kLabel_BelowCentred};
    // Only a changed modulated value is delivered again.
    static constexpr AM_BandEQ::Manner kManner{};
    static constexpr Values kFirstCopy{20, 0, 50, 40, 0, 25, 60, 0, 25, 80, 0, 50, 0, 0, 0, 0, 0, 0, 0};

    AM_View_EQ6_View(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_EQ6_View() override;

    // With Alt the set values take over the modulated ones; else as every band view.
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;

    // The shapes after the bell and the shelves, in their slot order.
    virtual void addLowCut(vec2* points, std::int32_t count, float position, float amount, float shape);
    virtual void addHighCut(vec2* points, std::int32_t count, float position, float amount, float shape);
    virtual void addPeak(vec2* points, std::int32_t count, float position, float amount, float shape);

    // The 101 points of the modulated curve (from the modulated values) or the set curve.
    void buildCurve(bool modulated, vec2* points);
    // The context menu: "Copy", "Paste", "Clear" and, with a parameter on port 26, "EQ".
    void fillContextMenu(AM_Menu::Menu& menu);
};
