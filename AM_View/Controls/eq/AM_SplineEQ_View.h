#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// One band of the spline EQ view.
struct SplineEqBand
{
    std::int32_t type = 0;     // 0 bell, 2 low shelf, 4 high shelf
    float frequency = 1000.0f; // Hz
    float pitchValue = 0.0f;   // the frequency as a note number minus 33 (the port value)
    float gain = 0.0f;         // dB
    float q = 1.0f;            // 0.1 .. 12
    float qPercent = 0.0f;     // the Q as a port value 0..100, written by the wheel
    std::int32_t index = 0;
};

// The spline EQ view (skin type "SplineEQ_View"): a low shelf, two bells and a high shelf
// as filled response curves of state-variable filters at 48 kHz over a logarithmic
// frequency axis, their sum ("Mixed Curve") and a handle per band. A drag moves a band's
// frequency and gain, the wheel over a handle its Q, a double click resets its gain; the
// values go out through the ports, and engine values on the ports move the bands except
// while a handle is dragged or hovered. The responses are computed at every redraw. GUI
// thread only.
class AM_View_SplineEQ : public AM_ControlClass<AM_View_SplineEQ, AM_FontControl>
{
public:
    static constexpr std::int32_t kBands = 4;
    static constexpr std::int32_t kBandSlots = 8;
    static constexpr std::int32_t kPortFreq = 0, kPortGain = 8, kPortQ = 16;
    static constexpr std::int32_t kPortGlobalGain = 24, kPortSnapshotMorph = 25, kPortMorphGain = 26;
    static constexpr std::int32_t kPortCount = 27;
    static constexpr float kMinFrequency = 20.0f, kMaxFrequency = 20000.0f;
    static constexpr float kMinGain = -12.0f, kMaxGain = 12.0f;
    static constexpr float kMinQ = 0.1f, kMaxQ = 12.0f;
    static constexpr float kSampleRate = 48000.0f;
    static constexpr float kInset = 8.0f, kHandleRadius = 8.0f;
    enum Colour : std::int32_t
    {
        kColBackground,
        kColZeroLine,
        kColMixedCurve,
        kColHandle1,
        kColCurve1 = 7,
        kColFill1 = 11,
        kColHoveredHandle1 = 15,
        kColHoveredCurve1 = 19,
        kColHoveredFill1 = 23,
        kColourCount = 27
    };

    AM_View_SplineEQ(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_SplineEQ() override;
    static constexpr AM_ControlTypeFields typeFields{.typeName = "SplineEQ_View",
                                                     .width = 221.0f,
                                                     .height = 117.0f,
                                                     .labelPlacement = kLabel_BelowCentred,
                                                     .defaultName = "EQ_Spline_View"};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool mouseEnter(const vec2&, const vec2&) override { return true; }
    void mouseMoved(const vec2& point, const vec2& global) override;
    void mouseExited(const vec2& point, const vec2& global) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;

    // The band's response as points relative to the plot area, one per pixel column; the
    // band's handle centre is appended to the handle centres and answered in `centre`.
    virtual void computeBandCurve(const SplineEqBand& band, std::vector<vec2>& points, vec2& centre);

    // The conversions of the axes (x relative to the plot area's left edge).
    float frequencyToX(float frequency) const;
    float xToFrequency(float x) const;
    float gainToY(float gain) const
    {
        return plot.height - (gain - kMinGain) / (kMaxGain - kMinGain) * plot.height;
    }
    static float pitchToFrequency(float pitchValue);
    static float qFromPercent(float percent);
    static float percentFromQ(float q);
    // The first handle of the last draw under the point, or -1.
    std::int32_t hitHandle(const vec2& point) const;
    // Recomputed at every draw: left, top, width and height inside the 8-pixel inset.
    void updatePlot();

    std::array<SplineEqBand, kBands> bands{};
    AM_Rect plot{};
    float gainOffset = 0.0f;
    std::int32_t draggedBand = -1;
    std::int32_t hoveredBand = -1;
    bool dragging = false;
    bool hovering = false;
    std::vector<vec2> handleCentres;
    std::vector<std::vector<vec2>> bandCurves;

private:
    void drawBandCurve(AM_Context& context, const SplineEqBand& band, const AM_Colour* curve,
                       const AM_Colour* fill);
    void drawMixedCurve(AM_Context& context);
    void drawHandleLabel(AM_Context& context, const vec2& centre, float frequency);
    float zeroLine() const { return plot.height * 0.5f + plot.y + gainOffset; }
    void sendBand(std::int32_t port, float value);
};
