/*
 * Joins input from four sides, the host view, a range slider, a palette and drag and drop, in one
 * object that holds the curves being edited. Item changes from the palette pass through
 * itemChanged into itemChosen, and its keys go to handleKeyEvent, the same entry the control uses
 * for its own keys. The three mode controllers are owned here, while a plain pointer marks the
 * active one. Curves and controllers sit behind owning pointers and are handed out by reference,
 * so those getters may be called only once the objects exist.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_PaletteClient.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/graphics/AM_View_SVG.h"
#include "AM_View/Controls/values/AM_View_RangeSlider.h"
#include "AM_View/Controls/curves/spline/UNO_EditControllers.h"
#include "AM_View/Controls/curves/spline/UNO_ModuleDescriptor.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "platform/AM_DropRouting.h"

// The spline wave editor (skin type "ZizAvarezAzir"): the curves of one module, bound
// through the module's descriptor block, drawn and edited by three mode controllers (Edit
// with its guides, Shapes, Morph). A palette and a range slider attach themselves to it by
// their "client" keys: the palette shows its tool items, the slider its visible x range.
// It turns WAV files into one curve or a whole curve set and renders the set into a
// 101-frame wavetable. GUI thread only.
class AM_UnorderedSplineEditor : public AM_ControlClass<AM_UnorderedSplineEditor, AM_ViewControl>,
                                 public iRangeSliderClient,
                                 public iPaletteClient,
                                 public AM_DragDrop::DropTarget
{
public:
    // The values run from 0 without gaps, so kPortCount, kept last, equals the number of ports.
    // The three guide ports are consecutive: guide index i belongs to kPortGuide1 + i, so index 2
    // gives 5 + 2 = 7, which is kPortGuide3. A port inserted between them would break that sum.
    enum Port : std::int32_t
    {
        kPortDescriptor,
        kPortPositions,
        kPortListenCurve,
        kPortEditCurve,
        kPortMorphTarget,
        kPortGuide1,
        kPortGuide2,
        kPortGuide3,
        kPortListenSwitch,
        kPortCount
    };
    static constexpr std::int32_t kColourCount = 26, kGraphicCount = 5, kMaxHints = 14;
    static constexpr std::int32_t kModuleCommand = 0x10005;
    // Tool codes of the editor's own commands (the controllers know the rest).
    enum Code : std::int32_t
    {
        // These numbers share one range with the controllers' own codes, since itemChosen receives
        // both as a plain integer. A new code must therefore be free on both sides, even where
        // this list shows a gap such as 113 and 114.
        kNothing = 0,
        kEdit = 1,
        kShapes = 2,
        kMorph = 3,
        kPreviousCurve = 4,
        kNextCurve = 5,
        kSqueezeTrimStop = 11,
        kHelp = 12,
        kListen = 15,
        kImportToggle = 106,
        kImportTolerance = 107,
        kImportOptimizeEnds = 108,
        kImportOptimizePhase = 109,
        kImportMaxNumPoints = 110,
        kImportReticulator = 111,
        kImportMaxNumFrames = 112,
        kImportDo = 115,
        kAnalysisPrecision = 116,
        kDissimilarity = 117,
        kPitchOrAll = 118,
    };
    // The highest code named above is 118, so each of them is a valid index into these 128
    // entries. A code of 128 or more would need a larger table.
    static const char* const kToolNames[128];

    AM_UnorderedSplineEditor(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_UnorderedSplineEditor() override;
    static constexpr AM_ControlTypeFields typeFields{.typeName = "ZizAvarezAzir",
                                                     .width = 256.0f,
                                                     .height = 64.0f,
                                                     .labelPlacement = kLabel_BelowLeft,
                                                     .defaultName = "SplineWave"};

    // Ports.
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void connectCurvePorts();
    std::int32_t previousCurve(std::int32_t index) const;
    std::int32_t nextCurve(std::int32_t index) const;
    void selectCurve(std::int32_t index, bool send);
    // The vector holds borrowed pointers to const curves: the caller keeps ownership and the
    // curves can't be changed through them.
    void setCurves(const std::vector<const UnoSpline::Array*>& curves);
    void sendCurves();

    // Input.
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    void mouseMoved(const vec2& previous, const vec2& point) override;
    void mouseExited(const vec2& previous, const vec2& point) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    // The range slider's client.
    float getRangeMaximum() override { return 1.0f; }
    // With a maximum of 1, the narrowest span is one hundredth of the full range. Keeping it above
    // zero matters to code that divides by the width of the visible range.
    float getMinimumSpan() override { return 0.01f; }
    void setRange(float minimum, float maximum) override;

    // The palette's client.
    void updateItems() override;
    void itemChanged(std::int32_t id, std::int32_t value) override { itemChosen(id, value); }
    // Keys that reach the palette act as if pressed on the editor, and the result is handed back
    // so that the palette can tell whether the key was used.
    bool handleKey(std::int32_t key, std::uint32_t modifiers) override
    {
        return handleKeyEvent(key, modifiers);
    }
    void itemChosen(std::int32_t code, std::int32_t value);
    bool isItemAvailable(std::int32_t code, std::int32_t value);
    PaletteItem* findItem(std::int32_t code);
    void showControllerInfo();
    // Static, so the names can be had before any editor exists.
    static std::vector<std::string> getCursorNames();

    // Drops: curve text, module scripts, SVG and WAV files onto the curve under the point.
    void dropOver(AM_DragDrop::RoutedDrop& drop) override;
    void dropHere(AM_DragDrop::RoutedDrop& drop) override;
    bool dropItems(const AM_Clipboard::Items& items, const vec2& point);

    // Wave import and wavetable export.
    // Script text (a module script or Bezier curve text): one curve goes into the target,
    // several replace the curve set.
    bool pasteText(const std::string& text, UnoSpline::Array& curve);
    bool pasteWave(const std::string& utf8Path, UnoSpline::Array* curve);
    void importWave(UnoSpline::Array* curve);
    void importWaveToCurveSet();
    void exportWavetable();
    // Where the export goes; the data folder's "Wavetables" folder when empty.
    static inline std::string exportFolderOverride;

    AM_Rect curveArea() const;
    // Dereferences without a check, so the curve must have been created. The reference is good
    // only while editCurve keeps the same object.
    UnoSpline::Array& getEditCurve() { return *editCurve; }
    UnoSpline::Array& getMorphTarget() { return *morphTarget; }
    // The index must be 0, 1 or 2. It isn't checked, and a negative value would turn into a huge
    // one in the cast to size_t.
    UnoSpline::Array& getGuide(std::int32_t i) { return *guides[static_cast<std::size_t>(i)]; }
    const ModuleDescriptor& getDescriptor() const { return descriptor; }
    // Points into the editor's own fixed array, so it stays valid as long as the editor does. Read
    // it together with getPositionCount, because the array's full capacity says nothing about how
    // many entries are in use.
    const CurvePositionEntry* getPositions() const { return positions.data(); }
    std::int32_t getPositionCount() const { return positionCount; }
    std::int32_t getCurrentCurve() const { return currentCurve; }
    std::int32_t getNextIndex() const { return nextIndex; }
    Abstract_UNO_EditController* getActiveController() const { return active; }
    // Tests drive the editor through a controller of their own (not owned).
    void useController(Abstract_UNO_EditController* controller) { active = controller; }
    UNO_Curve_EditController& getEditController() { return *editController; }
    UNO_Curve_MorphController& getMorphController() { return *morphController; }
    UNO_Shapes_EditController& getShapesController() { return *shapesController; }
    float getZoomStart() const { return zoomStart; }
    float getZoomEnd() const { return zoomEnd; }
    bool isListening() const { return listen; }
    bool isHelpOn() const { return help; }
    const std::vector<std::string>& getHintTexts() const { return hintTexts; }
    const std::string& getCursorName() const { return cursorName; }
    void refreshIconsNow() { refreshPaletteIcons(); }

    // Import state.
    struct ImportSettings
    {
        bool panelOpen = false;
        bool waveLoaded = false;
        std::int32_t toleranceIndex = 4;
        std::int32_t maxPoints = 50;
        std::int32_t method = 1;
        bool optimiseEnds = false;
        bool optimisePhase = false;
        std::int32_t dissimilarity = 0;
        std::int32_t precision = 2;
        std::int32_t maxFrames = 10;
        bool pitchOrAll = false;
        bool severalCurves = false;
        vec2 dropPoint{0.0f, 0.0f};
    };
    ImportSettings import;
    std::vector<float> wave; // the loaded wave's first channel
    // Samples per second, so wave.size() divided by this is the length in seconds: 22050 samples
    // at the default rate last half a second.
    std::int32_t waveRate = 44100;

    float mouseTravel = 200.0f;

private:
    void buildPaletteItems();
    void setupPalette();
    void choose(Abstract_UNO_EditController* controller);
    void fillMetrics(UNO_ControllerMetrics& m);
    void sendPort(std::int32_t port, const void* value);
    bool bindTo(std::int32_t port, const std::string& module, const std::string& name, bool own);
    // The guide and shape items' icons in step with their curves; sends changed guides.
    void refreshPaletteIcons();
    void setItemIcon(const UnoSpline::Array& curve, std::int32_t code, std::int32_t colourSlot);
    AM_View_Interface* engine() const;
    UNO_ColourSet colourSet() const;

    ModuleDescriptor descriptor;
    std::array<CurvePositionEntry, kMaxCurvePositions> positions{};
    // The starting values agree with each other: two positions, with currentCurve 0 and nextIndex
    // 1 naming the first and second. Code that lowers the count must keep both indexes below it.
    std::int32_t positionCount = 2;
    // Owning pointers make the editor impossible to copy, which also keeps the plain pointers
    // further down from ending up in a second editor.
    std::unique_ptr<UnoSpline::Array> editCurve, morphTarget;
    std::array<std::unique_ptr<UnoSpline::Array>, 3> guides, sentGuides;
    // Holds plain pointers and owns nothing, so an entry is usable only while the curve it points
    // to lives. Replacing a curve object means updating this list too.
    std::vector<UnoSpline::Array*> guideList;
    std::int32_t currentCurve = 0, nextIndex = 1;
    bool positionsChanged = false;
    std::int32_t iconCountdown = 0;

    // Members are destroyed in reverse order of declaration. The controllers below therefore go
    // first, while these tools, the grids and the curves above still exist. Keep the controllers
    // after whatever they may refer to.
    std::unique_ptr<UNO_SharedTools> tools;
    // Both grids are built with the editor from the same arguments and live as long as it does, so
    // changing from one to the other needs no allocation.
    UNO_Grid_NormalizedAdjustable normalGrid{4, 4, false};
    UNO_Grid_LogarithmicX logGrid{4, 4, false};
    bool harmonicGrid = false;
    std::unique_ptr<UNO_Curve_EditController> editController;
    std::unique_ptr<UNO_Shapes_EditController> shapesController;
    std::unique_ptr<UNO_Curve_MorphController> morphController;
    // Not an owner, and null until a controller is chosen, so code that can run before then must
    // test it.
    Abstract_UNO_EditController* active = nullptr;

    // The visible part of the x axis as fractions of the whole. From 0.25 to 0.75, for example,
    // the middle half fills the width, and a curve is drawn at twice its unzoomed scale.
    float zoomStart = 0.0f, zoomEnd = 1.0f;
    vec2 pressPoint{0.0f, 0.0f};
    bool dragged = false;
    vec2 doubleClickPoint{-1.0f, -1.0f};
    std::int32_t doubleClickCountdown = 0;
    vec2 hoverPoint{0.0f, 0.0f};
    bool hovering = false;
    // Starts far outside the control, so that no real pointer position matches it before the first
    // movement.
    vec2 lastPointer{-1000.0f, -1000.0f};
    std::vector<std::string> hintTexts;
    std::string cursorName = "System.Arrow";
    bool drawnOnce = false;
    bool help = false, listen = false;
    // Kept apart from the code, because 0 is itself a code (kNothing) and couldn't by itself tell
    // a waiting selection from none.
    bool pendingSelection = false;
    std::int32_t pendingCode = 0;
    std::vector<std::string> compatibleModules;
    std::vector<std::unique_ptr<AM_View_SVG>> icons;
    // Starts true, so the shape icons count as out of date from the beginning.
    bool shapeIconRefresh = true;

    // Inspector properties.
    float insets[4] = {10, 10, 10, 10};
    float curveSeparation = 10, lineWidth = 2, dotRadius = 3, labelSize = 8, labelX = 4, labelY = 90;
    std::int32_t labelAlignment = 0;
    float lineOverflow = 0, bandTop = 0, bandBottom = 0, regionSize = 12, regionOffset = 0;
    float regionHandleWidth = 12, regionHandleSpread = 6;
};
