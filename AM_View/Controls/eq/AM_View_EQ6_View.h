#pragma once

#include <array>
#include <cstdint>

#include "AM_View/AM_ControlClass.h"
#include "AM_View/AM_Menu.h"
#include "AM_View/AM_Modifiers.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/eq/AM_BandEQ_Common.h"

// The six-band EQ view's band pictures. They evaluate no filter: each adds an offset in
// screen pixels (y grows downward) to the y of a range of a 101-point polyline, from the
// band's position (a point index 0..100), an amount in pixels and a shape (Q or slope,
// 0..100). Plain functions of their arguments, callable from any thread.
namespace AM_EQ6Shapes
{
// The single-precision odd Taylor sine through the ninth power the pictures are drawn with.
float sine(float l);
void bell(vec2* points, std::int32_t count, float position, float amount, float shape);
void lowShelf(vec2* points, std::int32_t count, float position, float amount, float shape);
void highShelf(vec2* points, std::int32_t count, float position, float amount, float shape);
void lowCut(vec2* points, std::int32_t count, float position, float amount, float shape);
void highCut(vec2* points, std::int32_t count, float position, float amount, float shape);
void peak(vec2* points, std::int32_t count, float position, float amount, float shape);
// The bell and the shelves with the exact raised cosine in place of the Taylor sine (the
// four-band EQ view's pictures; its cuts and band-passes are the ones above).
void bellCosine(vec2* points, std::int32_t count, float position, float amount, float shape);
void lowShelfCosine(vec2* points, std::int32_t count, float position, float amount, float shape);
void highShelfCosine(vec2* points, std::int32_t count, float position, float amount, float shape);
} // namespace AM_EQ6Shapes

// The six-band EQ view (skin type "EQ6_View"): the curve of six bands and an output gain
// as set ("Value") and as the engine modulates them ("Meter", polled on the timer), one
// handle graphic per band and one for the output gain. A drag moves a band's frequency
// and gain, a drag with the context button its Q, a drag of the gain handle the output
// gain; a small menu copies, pastes and clears the nineteen values. "EQ Mode" switches
// between the EQ layouts (0, 1) and the filter layouts (2 and up). GUI thread only.
class AM_View_EQ6_View : public AM_ControlClass<AM_View_EQ6_View, AM_ViewControl>
{
public:
    static constexpr std::int32_t kValues = 19;
    static constexpr std::int32_t kPortOutputGain = 18;
    static constexpr std::int32_t kPortModulated = 19;
    static constexpr std::int32_t kPortEQMode = 38;
    static constexpr std::int32_t kPortCount = 39;
    static constexpr std::int32_t kCurvePoints = 101;
    static constexpr std::int32_t kGainHandle = 6;
    static constexpr std::uint32_t kContextFlag = AM_Modifier::Secondary, kAltFlag = AM_Modifier::Alt;
    using Colour = AM_BandEQ::Colour;
    using enum AM_BandEQ::Colour;
    enum Graphic : std::int32_t
    {
        kGraphicBackground,
        kGraphicHandle1,
        kGraphicGainHandle = 7
    };

    AM_View_EQ6_View(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_EQ6_View() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "EQ6_View", .width = 221.0f, .height = 117.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void* getPortComplexData(std::int32_t port) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    void timerTick() override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;

    virtual void addBell(vec2* points, std::int32_t count, float position, float amount, float shape);
    virtual void addLowShelf(vec2* points, std::int32_t count, float position, float amount, float shape);
    virtual void addHighShelf(vec2* points, std::int32_t count, float position, float amount, float shape);
    virtual void addLowCut(vec2* points, std::int32_t count, float position, float amount, float shape);
    virtual void addHighCut(vec2* points, std::int32_t count, float position, float amount, float shape);
    virtual void addPeak(vec2* points, std::int32_t count, float position, float amount, float shape);

    // The 101 points of the modulated curve (from the modulated values) or the set curve.
    void buildCurve(bool modulated, vec2* points);
    // The context menu: "Copy", "Paste", "Clear" and, with a parameter on port 26, "EQ".
    void fillContextMenu(AM_Menu::Menu& menu);
    // The menu's actions.
    void copyValues();
    void pasteValues();
    void clearValues();
    // The process-wide copy buffer every six-band view shares.
    static std::array<float, kValues>& copyBuffer();

    std::array<float, kValues> values{0, 20, 40, 60, 80, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::array<float, kValues> modulated{20, 40, 60, 80, 20, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::int32_t selected = -1;
    bool contextDrag = false;
    float margin = 10.0f;
    std::array<vec2, kCurvePoints> curve{};
    // 0 until "EQ Mode" delivers a value.
    std::int32_t eqMode = 0;
    // The pointer's height at the last vertical drag step or press, from which the gain
    // and Q drags measure their steps.
    float rememberedY = 0.0f;

private:
    float mid() const { return (bounds.height - 1.0f) * 0.5f; }
    AM_Rect handleRect(std::int32_t band) const;
    AM_Rect gainHandleRect() const;
    AM_BandEQ::Handles handles() const;
    void send(std::int32_t port, float value);
};
