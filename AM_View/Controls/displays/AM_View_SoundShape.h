#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// A screen of the sound panel ("SoundShape") that draws what a module's settings make of
// the sound, redrawn whenever one of them moves: the two oscillators' and the sub's
// waveforms, an envelope with its stages, the filter's response or an LFO over time (the
// pictures of AM_SoundShapes). The "Shape" property picks the picture; the meaning of its
// eight input ports follows it:
//   0 oscillators: Wave1, Wave2, subWav, subOct, PWDpt, saw1Fa, saw2Fa
//   1 envelope:    Atk, Dec, Sus, Rel, FR
//   2 filter:      VCFMode, Cutoff, Res, MixSp, Stages
//   3 LFO:         Wave, Rate, Sync, Phse, Polar, Dly (over two seconds, at most a cycle
//                  every six pixels)
// An input without a parameter keeps the module's default. Nothing is edited here. GUI
// thread only.
class AM_View_SoundShape : public AM_ControlClass<AM_View_SoundShape, AM_ViewControl>
{
public:
    enum Shape : std::int32_t
    {
        kOscillators = 0,
        kEnvelope = 1,
        kFilter = 2,
        kLfo = 3,
    };
    enum Colour : std::int32_t
    {
        kColourBackground = 0,
        kColourBorder = 1,
        kColourGrid = 2,
        kColourValue = 3,
        kColourValue2 = 4,
        kColourValue3 = 5,
        kColourFill = 6,
    };
    static constexpr std::int32_t kInputs = 8;
    // Lowest and highest level of the filter picture, in dB.
    static constexpr float kFilterTopDb = 24.0f, kFilterBottomDb = -60.0f;

    AM_View_SoundShape(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "SoundShape", .width = 200.0f, .height = 100.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    // The value an input stands at: its parameter's, else the module's default.
    float input(std::int32_t port) const;
    // The curves of the current picture in the control's coordinates, one per line drawn
    // (three for the oscillators, one otherwise), worked out from the inputs.
    std::vector<std::vector<vec2>> curves() const;
    // The envelope's stage corners (attack peak, decay end, release start) in the same
    // coordinates; empty for the other pictures.
    std::vector<vec2> stagePoints() const;

    std::int32_t shape = kOscillators;
    float lineWidth = 1.5f;

private:
    AM_Rect plotRect() const;
    void drawGrid(AM_Context& context, const AM_Rect& r);

    std::array<float, kInputs> values{};
    std::array<bool, kInputs> given{};
};
