#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/eq/AM_GenericEQ_BandCurve.h"
#include "AM_View/Controls/eq/AM_GenericEQ_Editing.h"
#include "AM_View/Controls/eq/AM_GenericEQ_Layout.h"
#include "AM_View/Controls/eq/AM_GenericEQ_Ports.h"
#include "AM_View/Controls/eq/AM_GenericEQ_Shapes.h"
#include "DovuvUzuzuzuFrame/AM_EqDescription.h"

class AM_Context;
namespace AM_Menu
{
class Menu;
}

// The generic EQ view ("GenericEQ_View"): an engine equaliser of up to eight bands whose
// layout the engine's "EQ Mode" chooses. Each band is drawn from the skin's animation
// frames (peaking, shelving, bandpass and highpass SVGs morphed to the band's Q and fitted
// to its frequency and gain), or from simple shapes when there are none; the bands are
// summed into one curve, the engine's meter values into another, and handles drag
// frequency, gain and Q. Its 79 ports can be connected by the skin or by the engine's
// EqDescription record. Editor thread only.
class AM_View_GenericEQ_View : public AM_ControlClass<AM_View_GenericEQ_View, AM_FontControl>,
                               public AM_GenericEQ_Layout::Host
{
public:
    static constexpr std::int32_t kMaxBands = AM_GenericEQ_Layout::kMaxBands;
    static constexpr float kDesignWidth = 221.0f, kDesignHeight = 117.0f;
    enum Colour : std::int32_t
    {
        kColBackground = 0,
        kColBorder = 1,
        kColValue = 2,
        kColMeter = 3,
        kColHandle1 = 4,
        kColHandleOutline = 12,
        kColHandleText = 13,
        kColFill1 = 14,
        kColOutline1 = 22,
        kColNeutralLine = 30,
        kColGainHandle = 31,
    };

    AM_View_GenericEQ_View(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_GenericEQ_View() override;
    static constexpr AM_ControlTypeFields typeFields{.typeName = "GenericEQ_View",
                                                     .width = kDesignWidth,
                                                     .height = kDesignHeight,
                                                     .labelPlacement = kLabel_BelowCentred,
                                                     .defaultName = "EQ_Generic_View"};

    // --- ports ------------------------------------------------------------------------------
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    // The float a port 0 .. 24 shows (frequencies, gains, Qs, output gain); none for the others.
    void* getPortComplexData(std::int32_t port) override;
    float* getPortValuePointer(std::int32_t port);
    void applyEqDescription(const EqDescription& record);
    // Polls the meter ports 25 .. 48.
    void timerTick() override;
    void boundsChanged() override;

    // --- drawing ----------------------------------------------------------------------------
    void draw(AM_Context& context) override;
    // The summed point buffer's count (-1 before the first draw) and points.
    std::int32_t summedCount() const { return pointCount; }
    const std::vector<GenericEQBandCurve::SumPoint>& summedPoints() const { return sum; }

    // --- editing ----------------------------------------------------------------------------
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    // Copy, Paste, Clear, the formant presets, the modes and the actions.
    void fillContextMenu(AM_Menu::Menu& menu);
    void showBandInfo(std::int32_t band, std::int32_t infoKind);
    // The process-wide EQ clipboard: ports 0 .. 24 and whether a Copy filled it.
    struct Clipboard
    {
        std::array<float, 25> values{};
        bool filled = false;
    };
    static Clipboard& clipboard();

    // --- skin ---------------------------------------------------------------------------------
    std::int32_t describeProperties(AM_View_Property* records) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;

    // --- the layout's host --------------------------------------------------------------------
    bool holdsEqDescription() override { return description != nullptr; }
    void applyEqDescription() override;
    bool modeParameter(AM_GenericEQ_Layout::ModeParameter& out) override;
    std::string modeDisplayText(float value) override;
    void sendPortValue(std::int32_t port, float value) override;
    void invalidate() override { AM_FontControl::invalidate(); }

    // Frames from graphic slots 1 .. 4 (multi-frame graphics of SVGs).
    void loadSvgFrames();
    const std::array<GenericEQBandCurve::FrameList, 4>& frameLists() const { return frames; }
    GenericEQEditing::Box handleBox(std::int32_t band) const;
    GenericEQEditing::Box outputGainBox() const;

    AM_GenericEQ_Layout layout{*this};
    std::array<float, kMaxBands> frequency{}, gain{}, Q{}, pan{}, stereoShift{};
    std::array<float, kMaxBands> meterFrequency{}, meterGain{}, meterQ{};
    std::array<float, kMaxBands> startFrequency{}, startGain{}, startQ{};
    float outputGain = 0.0f, meterOutputGain = 0.0f;
    const EqDescription* description = nullptr;
    GenericEQPorts::DescriptionCounter descriptionCounter;
    std::int32_t activeBand = 0, selectedBand = 0;
    bool rightButtonDrag = false, dragEditsQ = false, shiftHeld = false, ctrlHeld = false;
    float xScale = 1.0f, yScale = 1.0f;
    vec2 dragOffset{}, mouseDownAt{};
    float lastMouseY = 0.0f;
    std::array<std::array<float, 2>, kMaxBands> handleSizes{};

    // Properties.
    float meterLineWidth = 1.0f, neutralLineWidth = 0.1f, handleSize = 13.0f, bandOutlineWidth = 0.1f;
    float handleInactiveAlpha = 0.5f, bandOutlineAlpha = 0.5f, handleHighlightAlpha = 0.1f;
    bool bandOutlineCompleteEQ = true;
    float handleOffAlpha = 0.2f;
    bool bandDrawStereo = false;

private:
    bool connected(std::int32_t port) { return getParamInfo(port) != nullptr; }
    bool gainKindFlag = true;
    bool makeSpline(AM_Context& context, std::int32_t band, std::int32_t n, bool meter, std::int32_t variant);
    void drawBandFallback(AM_Context& context, std::int32_t band, std::int32_t n, float left, float baseline);
    void drawSumCurve(AM_Context& context);
    void drawBandHandle(AM_Context& context, std::int32_t band, float zc);
    void drawOutputGainHandle(AM_Context& context, float zc);
    void applyShapeToSum(std::int32_t band);
    GenericEQEditing::View editingView() const;
    GenericEQBandCurve::Geometry geometry() const;
    void setOutlineColour(AM_Context& context, std::int32_t band);
    void sendValue(std::int32_t port, float value);
    std::string portDisplayText(std::int32_t port, float value);

    std::array<GenericEQBandCurve::FrameList, 4> frames;
    UnoSpline::Array bandCurve;
    UnoSpline::UNO_MorphLogic::morphData morphScratch;
    std::int32_t pointCount = -1;
    std::vector<GenericEQBandCurve::SumPoint> sum;
    std::vector<GenericEQShapes::Point> polygon;
};
