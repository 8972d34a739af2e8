#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"

class AM_Context;
struct AM_ParamInfo;
namespace AM_Menu
{
class Menu;
}

// The step editor (skin type "GenericStep"): a row of up to 128 values in -1 … 1 that an
// engine module keeps in one data block (port "Steps", 32-bit floats), drawn as stairs,
// lines or bars, with the module's step count, drawing mode, playing position, grid and
// snapping on ports of their own. While the module's wave mode reads 0 it draws a fading
// trace of the module's phase and output instead.
//
// Every edit changes the control's own copy of the values and sends the whole block;
// commands push an undo record of the old block first. A selection of steps limits most
// edits to the selected steps. The draw and modifier tool choices are shared by every
// step editor of the process. GUI thread only.
class AM_View_GenericStep : public AM_ControlClass<AM_View_GenericStep, AM_ViewControl>
{
public:
    static constexpr std::int32_t kMaxSteps = 128;
    static constexpr std::int32_t kMaxBlockBytes = kMaxSteps * 4;
    enum Port : std::int32_t
    {
        kPortSteps = 0,
        kPortMeter = 1,
        kPortNumSteps = 2,
        kPortStepMode = 3,
        kPortWaveMode = 4,
        kPortWaveVal = 5,
        kPortGridLines = 6,
        kPortGridSnap = 7,
        kPortUnipolarEdit = 8,
    };
    enum Colour : std::int32_t
    {
        kColBackground,
        kColBorder,
        kColDot,
        kColLine,
        kColText,
        kColSelectDot,
        kColMeter,
        kColFill,
        kColSelectStep,
        kColMeterStep,
        kColGridLines,
        kColBaseLine,
    };
    enum DrawTool : std::int32_t
    {
        kFreehand = 0,
        kLine = 1,
        kLevel = 2,
        kHalfsine = 3
    };
    enum ModifierTool : std::int32_t
    {
        kErase = 0,
        kScale = 1,
        kShift = 2,
        kWarp = 3,
        kFine = 4,
        kMirror = 5
    };
    enum Shape : std::int32_t
    {
        kRamp,
        kTriangle,
        kSine,
        kCosine,
        kRoot,
        kQuadric
    };
    // The kind of the last clipboard reading.
    enum ClipKind : std::int32_t
    {
        kClipNothing = 0,
        kClipCurve = 1,
        kClipNumbers = 2
    };
    // The step counts an index on NumSteps selects.
    static constexpr std::array<std::int32_t, 18> kStepCountList{2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                                 11, 12, 16, 24, 32, 48, 64, 96, 128};

    AM_View_GenericStep(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_GenericStep() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "GenericStep", .width = 132.0f, .height = 68.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool mouseEnter(const vec2& point, const vec2& previous) override;
    void mouseMoved(const vec2& point, const vec2& previous) override;
    void mouseExited(const vec2& point, const vec2& previous) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    // The editor window hands Alt combinations to the key-focus control only when it asks.
    bool wantsAltKeys() const override { return true; }
    void timerTick() override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    // At top level the menu is headed by the control's name, then the base's entries.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool checkKeyFocus() override { return true; }
    void boundsChanged() override { setInnerRectFromBounds(); }
    std::int32_t describeProperties(AM_View_Property* records) override;

    // --- the model ------------------------------------------------------------------
    struct Hit
    {
        std::int32_t step = 0;
        float value = 0.0f;
        bool onHandle = false;
    };
    // The step width of the current inner rectangle.
    float stepWidth() const;
    Hit hitTest(float x, float y, std::int32_t bank) const;
    float snapValue(float v) const;
    // The drag of a step's handle pressed at the height y from the value, in a grid that
    // tall: a step per two pixels of 0.02, 0.01 or 0.005 as the grid grows past 200 and
    // 400 pixels, a ten-thousandth a pixel with the fine modifier.
    static AM_ValueDrag handleDrag(float gridHeight, float y, float value, bool fine)
    {
        AM_ValueDrag drag{.step = gridHeight > 400   ? 0.005f
                                  : gridHeight > 200 ? 0.01f
                                                     : 0.02f,
                          .fineFactor = 0.0001f};
        drag.begin({0.0f, y}, value, fine);
        return drag;
    }
    // The change of a wheel turn of d notches: whole ten-thousandths, a hundred a notch or
    // one with the fine modifier.
    static float wheelChange(float d, bool fine)
    {
        AM_ValueDrag drag{.orientation = AM_ValueDrag::Orientation::Horizontal,
                          .fineFactor = 1.0f,
                          .fineDivisor = 10000.0f,
                          .wholePixels = true};
        drag.begin({0.0f, 0.0f}, 0.0f, true);
        return drag.moved({fine ? d : 100.0f * d, 0.0f});
    }
    AM_Rect stepBarRect(std::int32_t step) const;
    float valueHeight(float v) const { return innerRect.y + innerRect.height / 2 - innerRect.height / 2 * v; }
    void backupSteps();
    void restoreUnselected();
    void prepareWorkbench();
    void commitWorkbench();
    // The common end of an edit: the undo of the old block, then the block sent.
    void recordAndSend();
    void sendSteps();
    void showStepInfo(std::int32_t step);
    void setInnerRectFromBounds();

    // --- commands -------------------------------------------------------------------
    void applyShape(Shape shape);
    void applyPhase(float increment);
    void spectralize();
    void randomizeSteps();
    void softenSteps();
    void selectedRange(float& lo, float& hi) const;
    void normalizeSteps();
    void makeUnipolar();
    void straightenSteps();
    void reverseSteps();
    void invertSteps();
    void resetSteps();
    void quantiseSteps(float levels, bool wholeSelection);
    void snapToGrid(std::int32_t mode);
    void handleSetNumVerticalLines(std::int32_t n);
    void setStepCount(std::int32_t index);
    void selectAll();
    void selectEveryNth(std::int32_t n);
    void deselectAllSteps();
    void invertSelection();
    void shiftSelectionLeft();
    void shiftSelectionRight();
    // The context menu of a right-button press; the answer is the press's.
    bool buildContextMenu(const vec2& point, std::uint32_t modifiers);
    // The same menu without showing it (tests and the press above).
    void fillContextMenu(AM_Menu::Menu& menu);

    // --- the clipboard --------------------------------------------------------------
    std::string stepsAsText() const;
    void copyStepsAsText();
    ClipKind readClipboardValues();
    bool pasteOSM(const std::string& text);
    void pasteIntoSteps();

    // The tool choices every step editor of the process shares.
    static std::int32_t drawTool;
    static std::int32_t modifierTool;

    // State (see the class comment); public for the gestures' and drawing's tests.
    std::array<float, kMaxSteps> steps{};
    std::array<float, kMaxSteps> backup{};
    std::array<std::uint8_t, kMaxSteps> selected{};
    bool selectionActive = false;
    std::array<float, kMaxSteps> workbenchIn{};
    std::array<float, kMaxSteps> workbenchOut{};
    std::int32_t workbenchCount = 0;
    std::int32_t numSteps = 16;
    bool numStepsIsIndex = false;
    std::int32_t stepMode = 2;
    std::int32_t gridLines = 4;
    std::int32_t gridSnap = 1;
    bool unipolarEdit = false;
    float meterValue = 0.0f;
    std::int32_t meterStep = -1;
    std::int32_t stepsShown = 1;
    float wavePhase = 0.0f, waveValue = 0.0f;
    std::array<float, 8> traceX{}, traceY{};
    std::int32_t idleTicks = 0;
    std::int32_t idleTickLimit = 60;
    std::int32_t hoverStep = -1;
    bool hoverOnDot = false;
    bool drawnOnce = false;
    std::int32_t dragKind = 0;
    std::int32_t dragHandle = -1;
    float pressX = 0.0f, pressY = 0.0f;
    std::uint32_t pressFlags = 0;
    std::int32_t pressStep = 0;
    bool pressOnDot = false;
    std::int32_t hitStep = 0;
    float hitValue = 0.0f;
    float pressValue = 0.0f;
    std::int32_t rangeLo = 0, rangeHi = 0;
    bool pendingDeselect = true;
    std::vector<float> clipValues;
    ClipKind clipKind = kClipNothing;
    AM_Rect innerRect{};

    // Inspector fields.
    float lineWidth = 1.0f;
    float dotSize = 5.0f;
    std::int32_t dotShape = 0;
    float faderWidth = 95.0f;
    std::int32_t pixelAlignment = 0;
    float dotSenseRadius = 5.0f;
    float gridLineWidth = 1.0f;
    float baseLineWidth = 1.0f;

private:
    bool connected(std::int32_t port);
    std::int32_t clampedStep(std::int32_t step) const;
    void dragFreehand(const vec2& point);
    void dragTool(const vec2& point);
    void dragModifier(const vec2& point);
    void dragHandleTo(const vec2& point);
    void pushUndo(std::int32_t port);
    // Drawing.
    bool setChain(AM_Context& context, std::initializer_list<std::int32_t> slots) const;
    void drawStairs(AM_Context& context);
    void drawLines(AM_Context& context);
    void drawBars(AM_Context& context);
    void drawStepDot(AM_Context& context, std::int32_t i);
    void drawHoverOutline(AM_Context& context, std::int32_t i);
    void drawWaveTrace(AM_Context& context);
};

// The half circles around a and b joined into one closed outline of 23 points.
std::vector<vec2> makeCapsulePath(const vec2& a, const vec2& b, float r);
