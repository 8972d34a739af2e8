#pragma once

#include <array>
#include <cstdint>

#include "AM_View/AM_ControlClass.h"
#include "AM_View/AM_Menu.h"
#include "AM_View/AM_Modifiers.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/eq/AM_BandEQ_Common.h"

// The four-band EQ view ("EQView"): the curve of four bands as set ("Value") and as the
// engine reports them ("Meter", polled on the timer), a handle graphic per band and one
// for the global gain. A drag moves a band's position and gain, a drag with the secondary
// button its width, a drag of the gain handle the global gain; a double click takes the
// engine's values over; the context menu copies, pastes and clears the thirteen values
// (one copy buffer for every view of the process) and chooses the curve mode. GUI thread
// only.
class AM_View_EQView : public AM_ControlClass<AM_View_EQView, AM_ViewControl>
{
public:
    static constexpr std::int32_t kValues = 13;
    static constexpr std::int32_t kBands = 4;
    static constexpr std::int32_t kPortGlobalGain = 12;
    static constexpr std::int32_t kPortMeter = 13;
    static constexpr std::int32_t kPortMode = 26;
    static constexpr std::int32_t kPortCount = 27;
    static constexpr std::int32_t kCurvePoints = 101;
    static constexpr std::int32_t kGainHandle = 4;
    static constexpr std::uint32_t kSecondaryFlag = AM_Modifier::Secondary;
    using Colour = AM_BandEQ::Colour;
    using enum AM_BandEQ::Colour;
    enum Graphic : std::int32_t
    {
        kGraphicBackground,
        kGraphicHandle1,
        kGraphicGainHandle = 5
    };

    AM_View_EQView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_EQView() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "EQView", .width = 221.0f, .height = 117.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void* getPortComplexData(std::int32_t port) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    void timerTick() override;
    void draw(AM_Context& context) override;

    // The shapes, in their slot order.
    virtual void addBell(vec2* points, std::int32_t count, float position, float amount, float width);
    virtual void addLowShelf(vec2* points, std::int32_t count, float position, float amount, float width);
    virtual void addHighShelf(vec2* points, std::int32_t count, float position, float amount, float width);
    virtual void addLowPass(vec2* points, std::int32_t count, float position, float amount, float width);
    virtual void addHighPass(vec2* points, std::int32_t count, float position, float amount, float width);
    virtual void addBandPass(vec2* points, std::int32_t count, float position, float amount, float width);

    // The 101 points of the meter curve or the edit curve.
    void buildCurve(bool meter, vec2* points);
    // "Copy", "Paste", "Clear" and, with a parameter on port 26, the modes.
    void fillContextMenu(AM_Menu::Menu& menu);
    void copyValues();
    void pasteValues();
    void clearValues();
    void takeMeterValues();
    static std::array<float, kValues>& copyBuffer();
    // The global gain as its handle shows it: ±28 beyond ±24.
    static float shownGain(float gain);

    std::array<float, kValues> values{20, 40, 60, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::array<float, kValues> meters{20, 40, 60, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::int32_t mode = 0;
    std::int32_t dragged = -1;
    bool secondaryDrag = false;
    float inset = 10.0f;
    float lastY = 0.0f;
    std::array<vec2, kCurvePoints> curve{};

private:
    float middle() const { return (bounds.height - 1.0f) * 0.5f; }
    // Where a band's handle is hit (about the area's half height) and where it is drawn
    // (about the middle line).
    AM_Rect handleRect(std::int32_t band) const;
    AM_Rect drawnHandleRect(std::int32_t band) const;
    AM_BandEQ::Handles handles(bool drawn) const;
    AM_Rect gainHandleRect() const;
    void send(std::int32_t port, float value);
};
