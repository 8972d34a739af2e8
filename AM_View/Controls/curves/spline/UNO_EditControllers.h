/*
 * Names the editor's commands and declares the objects that turn pointer, menu, palette and key
 * input into edits of a curve. The editor talks to one abstract interface; a shared base class
 * answers most of it and keeps the press, hover and tool state, while three subclasses add the
 * views and tools for placing shapes, editing a curve and morphing between two. A controller needs
 * its shared tools, its setup and a layout with curves before input makes sense. A hit test then
 * pairs the view under the pointer with the tools for its parts, and press, drag and release
 * follow. Curves, grid and shared tools are borrowed, so they must outlive their use here.
 */
#pragma once

#include "UNO_CurveStyle.h"
#include "UNO_CurveView.h"
#include "UNO_Edit.h"
#include "UNO_Grid.h"
#include "UNO_ToolClasses.h"

#include "AM_View/control/AM_PaletteClient.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "DovuvUzuzuzuFrame/UnoSplineMorph.h"
#include "ObjectLibrary/AM_Clipboard.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AM_Colour;
class AM_Context;
class AM_Graphic;
class AM_ViewMan;

// The spline editor's command codes the controllers know.
namespace ToolCode
{
// The values are spelled out because they have gaps: 11 to 13 and 15 to 18 have no name here, so a
// loop over a numeric range meets codes that stand for nothing in this list.
constexpr std::int32_t GridSnapXY = 6, GridSnapX = 7, GridSnapY = 8, GX = 9, GY = 10;
constexpr std::int32_t Spacer = 14, EditGuide = 19, Guide1 = 20, Guide2 = 21, Guide3 = 22;
constexpr std::int32_t Select = 23, HSelect = 24, MoveXY = 25, MoveX = 26, MoveY = 27, MorphVector = 28;
constexpr std::int32_t AddPoints = 29, L = 31, S = 32, Handles = 34, Scale = 35, Multiply = 36;
constexpr std::int32_t WarpLinear = 37, WarpExpo = 38, WarpCubic = 39, Rotate = 40, Paint = 42;
constexpr std::int32_t PointSplit = 43, ExpoForm = 44, Simplify = 45;
constexpr std::int32_t Copy = 48, CopySVG = 49, Paste = 50, FlipX = 51, FlipY = 52, Delete = 53;
constexpr std::int32_t SelectSimilar = 54, SelectAll = 55, InvertSelection = 56, ExpandSelectionL = 57;
constexpr std::int32_t ExpandSelectionR = 58, MoveSelectionL = 59, MoveSelectionR = 60, SinOMatic = 61;
constexpr std::int32_t LineUp = 62, DistributeX = 63, CleanUp = 65, MaxTo = 66, MinTo = 67;
constexpr std::int32_t ScaleBelow = 68, ScaleAbove = 69, CutAbove = 70, CutBelow = 71, PrintTo = 72;
// Shape01 to Shape12 span 76 to 87, twelve values, so a shape code minus 76 runs from 0 to 11, the
// index range of kShapeTexts. Inserting a code inside this span would break that match.
constexpr std::int32_t AddFitting = 75, Shape01 = 76, Shape12 = 87, ShapeAutoFlip = 88, GridMoveY = 89;
constexpr std::int32_t GridStep = 90, MorphType = 91, MorphEaseOut = 92, MorphEaseIn = 93, Lsharp = 94;
constexpr std::int32_t Lpointy = 95, Ssharp = 96, Beautify = 97, ArrowTool = 98, CurvatureSelect = 99;
constexpr std::int32_t ShapeFlipX = 101, ShapeFlipY = 102, CloseShapeLeft = 103, CloseShapeRight = 104;
constexpr std::int32_t HandleRotate = 105, HarmonicGrid = 119, Add1 = 120, Add4 = 121, Double = 122;
constexpr std::int32_t Half = 123, SetLoopStart = 124, SetLoopEnd = 125, SetLoopToSelection = 126;
constexpr std::int32_t ExportWav = 127;
} // namespace ToolCode

// The tool for each part of a curve in one mode (null: the mode does nothing there).
struct UNO_HitTools
{
    // These are borrowed addresses. Copying the struct copies no tool, so each tool has to outlive
    // all copies, including those stored in a controller's modeMap.
    Abstract_UNO_Edit* pointTool = nullptr;
    Abstract_UNO_Edit* segmentTool = nullptr;
    Abstract_UNO_Edit* backgroundTool = nullptr;
    Abstract_UNO_Edit* handleTool = nullptr;
    Abstract_UNO_Edit* morphVectorTool = nullptr;
    Abstract_UNO_Edit* regionTool = nullptr;
};

struct UNO_Hint
{
    // Only the pointer is stored, so the text must live as long as the hint, as a string literal
    // does. The cursor name below is an owned string and has no such limit.
    const char* text = nullptr;
    std::int32_t part = 0; // 8 point, 9 segment, 10 handle, 11 morph vector, 14 background, 15 loop region
    std::string cursor;
};

// The editor's tools that every controller uses.
struct UNO_SharedTools
{
    // The tools are held by value here while controllers hold a pointer to the struct, so whatever
    // a tool remembers is seen by each controller that points at the same struct.
    UNO_Point_Tool pointTool;
    UNO_SelectionRectangle selectionRectangle;
    UNO_P2PSelector p2pSelector;
    UNO_Region_Tool regionTool;
};

// The editor's own colours by slot name ("Line", "Background" ...); a slot missing here
// takes the view manager's named colour.
using UNO_ColourSet = std::map<std::string, const AM_Colour*>;

// The editor's drawing metrics, copied into the current controller before every draw.
struct UNO_ControllerMetrics
{
    // Because a controller works on its own copy, a value written straight into that copy lasts
    // only until the next one is taken. Lasting changes belong in the editor's struct.
    float curveSeparation = 8.0f;
    float lineWidth = 1.5f;
    float dotRadius = 3.0f;
    float labelSize = 10.0f, labelX = 2.0f, labelY = 2.0f;
    std::int32_t labelAlignment = 0;
    float lineOverflow = 0.0f;
    float bandTop = 0.0f, bandBottom = 0.0f;
    float regionSize = 0.0f, regionOffset = 0.0f, regionHandleWidth = 0.0f, regionHandleSpread = 0.0f;
    // Copying the metrics copies these two pointers, not the graphics. Null is the default, so
    // drawing code has to allow for a missing graphic.
    AM_Graphic* loopStartGraphic = nullptr;
    AM_Graphic* loopEndGraphic = nullptr;
};

// The editor's edit handler for curve text and wave files.
class UNO_Edit_OSM_Handler
{
public:
    virtual ~UNO_Edit_OSM_Handler() = default;
    // The curve comes in by reference and is filled in place; the returned bool is the only
    // separate word on the outcome.
    virtual bool pasteText(const std::string& text, UnoSpline::Array& curve) = 0;
    virtual bool pasteWave(const AM_Clipboard::WidePath& path, UnoSpline::Array& curve) = 0;
};

using UNO_MenuCodes = std::vector<std::int32_t>;
using UNO_MenuLabels = std::map<std::int32_t, std::string>;

// The interface through which the spline editor drives the controller of its mode.
class Abstract_UNO_EditController
{
public:
    // Virtual, so that a controller held through this interface is destroyed completely, with the
    // tools and arrays its subclass owns.
    virtual ~Abstract_UNO_EditController() = default;
    virtual void setup(AM_ViewMan* viewMan, const UNO_ColourSet& colours) = 0;
    // What the second curve means depends on the mode: UNO_Curve_MorphController takes the pair as
    // source and target. Both arrays are passed as pointers and stay the caller's.
    virtual void setLayout(const AM_Rect& rect, UnoSpline::Array* curve, UnoSpline::Array* second,
                           float zoomStart, float zoomEnd) = 0;
    // Gives two answers at once: the view under the position as the result, and the tools for that
    // view's parts through the reference.
    virtual UNO_CurveView* hitTest(vec2 position, UNO_HitTools& tools) = 0;
    virtual bool contextMenu(vec2 position, UNO_MenuCodes& codes, UNO_MenuLabels& labels) = 0;
    virtual bool mouseDown(vec2 position, bool shift, bool secondary, bool control) = 0;
    virtual void mouseDrag(vec2 position, float dx, float dy) = 0;
    virtual void mouseUp(vec2 position, bool dragged, std::uint32_t modifiers) = 0;
    virtual bool wantsDoubleClick(vec2 position, std::uint32_t modifiers) = 0;
    virtual void doubleClick(vec2 position) = 0;
    // hoverPoint is a reference that the controller may rewrite, so the caller should read it
    // again after the call.
    virtual bool mouseMoved(vec2 position, vec2& hoverPoint, std::uint32_t modifiers) = 0;
    virtual bool keyDown(std::int32_t key, std::uint32_t modifiers) = 0;
    virtual void draw(AM_Context& context) = 0;
    virtual bool selectTool(std::int32_t code, std::int32_t activate) = 0;
    virtual void updatePaletteItems(std::vector<PaletteItem*>& items) = 0;
    virtual bool canExecuteTool(std::int32_t code, std::int32_t activate) = 0;
    virtual bool getInfoText(std::string& title, std::string& value) = 0;
    // Returns a reference, not a copy. A caller that wants to keep the hints beyond a later change
    // or the controller's life has to copy the vector.
    virtual const std::vector<UNO_Hint>& getHints(vec2 position) = 0;
    // This and editCurve may differ. The shapes and morph controllers return the same array from
    // both, while UNO_Curve_EditController defines this one separately and answers editCurve from
    // curveView.
    virtual UnoSpline::Array* targetCurve() = 0;
    virtual UnoSpline::Array* editCurve() = 0;
    virtual UnoSpline::Array* curveAt(vec2 position) = 0;
    // A negative result means that no guide is shown, so check it before using it as an index.
    virtual std::int32_t guideIndex() const = 0;
    virtual std::int32_t currentToolCode() const = 0;
    virtual void setTool(Abstract_UNO_Edit* tool) = 0;
    virtual Abstract_UNO_Edit* currentTool() const = 0;
    virtual void setGrid(Abstract_UNO_Grid* grid) = 0;
    virtual void resortCurve(UnoSpline::Array& curve) = 0;
};

// What the base class records of a hit: the curve view's answer, kept per press and per
// context click.
using MouseParameters = UNO_HitInfo;

// Leaves six methods to its subclasses: setup, setLayout, hitTest, draw, targetCurve and
// editCurve. The unique_ptr members make it impossible to copy, which also keeps the raw pointers
// to member tools from ending up in a second controller.
class UNO_Curve_BaseController : public Abstract_UNO_EditController
{
public:
    UNO_ControllerMetrics metrics;
    // Null during construction, so a subclass constructor can't use the shared tools; code that
    // fills tool tables from them has to run after this is set.
    UNO_SharedTools* sharedTools = nullptr; // the editor's, set after construction

    // Hover state.
    const UnoSpline::Array* hoverCurve = nullptr;
    // Zero is a valid point index, so -1 stands for no point. The segment pair below follows the
    // same rule.
    std::int32_t hoverIndex = -1;
    std::int32_t hoverSegment[2] = {-1, -1};
    std::int32_t hoverKind = 0;

    std::string infoTitle, infoValue;
    std::vector<UNO_Hint> hints;
    UNO_CurveView* currentView = nullptr;
    // Points at a tool owned elsewhere, either a member of the controller or one of the shared
    // tools, and is null when there is none. It must never be deleted through this pointer.
    Abstract_UNO_Edit* activeTool = nullptr;
    Abstract_UNO_Grid* grid = nullptr; // the editor's, not owned
    MouseParameters press, context;
    vec2 pressPosition{0.0f, 0.0f};
    UNO_ToolPoint pressCurvePosition;
    bool segmentDragActive = false;
    bool snapX = true, snapY = true, moveXAllowed = true, moveYAllowed = true;
    // Allocated together with the controller, so it can be written to on the first press without a
    // null check.
    std::unique_ptr<UnoSpline::Array> snapshot = std::make_unique<UnoSpline::Array>();
    // Reading with operator[] adds an entry of null tools for a missing code, which then looks
    // like a mode that does nothing. Use find to learn whether a mode exists.
    std::map<std::int32_t, UNO_HitTools> modeMap;
    // Unlike modeMap, this map owns its tools: replacing or erasing an entry destroys the tool, so
    // no raw pointer to it may be left in use.
    std::map<std::int32_t, std::unique_ptr<UNO_Function_Tool>> functionTools;
    std::int32_t toolCode = 0;
    AM_ViewMan* viewMan = nullptr;

    bool contextMenu(vec2 position, UNO_MenuCodes& codes, UNO_MenuLabels& labels) override;
    bool mouseDown(vec2 position, bool shift, bool secondary, bool control) override;
    void mouseDrag(vec2 position, float dx, float dy) override;
    void mouseUp(vec2 position, bool dragged, std::uint32_t modifiers) override;
    // None of the three subclasses here overrides this, so each of them accepts a double click at
    // every position and with all modifiers.
    bool wantsDoubleClick(vec2, std::uint32_t) override { return true; }
    void doubleClick(vec2 position) override;
    bool mouseMoved(vec2 position, vec2& hoverPoint, std::uint32_t modifiers) override;
    // False tells the caller that the key was not used. Of the subclasses here only
    // UNO_Curve_EditController handles keys itself.
    bool keyDown(std::int32_t, std::uint32_t) override { return false; }
    bool selectTool(std::int32_t code, std::int32_t activate) override;
    void updatePaletteItems(std::vector<PaletteItem*>& items) override;
    bool canExecuteTool(std::int32_t code, std::int32_t activate) override;
    bool getInfoText(std::string& title, std::string& value) override;
    const std::vector<UNO_Hint>& getHints(vec2 position) override;
    UnoSpline::Array* curveAt(vec2 position) override;
    std::int32_t guideIndex() const override { return -1; }
    std::int32_t currentToolCode() const override { return toolCode; }
    // Swaps the pointer and nothing else: toolCode keeps its value, so currentToolCode can still
    // report the earlier mode, and the new tool is not armed with a curve.
    void setTool(Abstract_UNO_Edit* tool) override { activeTool = tool; }
    Abstract_UNO_Edit* currentTool() const override { return activeTool; }
    void setGrid(Abstract_UNO_Grid* g) override { grid = g; }
    void resortCurve(UnoSpline::Array& curve) override;

    // The five function tools every controller has.
    void createBaseFunctionTools();
    // Takes the unique_ptr by value, so the caller gives the tool up with std::move and must not
    // rely on its own pointer afterwards.
    void addFunctionTool(std::int32_t code, std::unique_ptr<UNO_Function_Tool> tool);
    // 0 nothing, 1 curve text, 2 a number, 3 a wave, 4 SVG.
    static std::int32_t clipboardPasteKind(const AM_Clipboard::Items& items);
    // Static, like the other clipboard helpers around it, so it sees no controller state; the
    // handler for curve text and waves therefore has to be passed in.
    static bool pasteIntoCurve(const AM_Clipboard::Items& items, UnoSpline::Array& curve,
                               UNO_Edit_OSM_Handler* handler);
    static bool pasteOSM(UnoSpline::Array& curve, UNO_Edit_OSM_Handler* handler, const std::string& text);
    static std::int32_t countPasteItemsOnClipboard(const AM_Clipboard::Items& items);
    // The text Copy puts on the clipboard.
    static std::string copyText(UnoSpline::Array& curve);
    // Needs the view manager as an argument because a static method can't reach the viewMan
    // member.
    static void copyCurveToClipboard(AM_ViewMan* viewMan, UnoSpline::Array& curve);
    static void flipSelectionY(UnoSpline::Array& curve);

    // Screen and curve coordinates of a view.
    static UNO_ToolPoint toCurve(const UNO_CurveView& view, vec2 p);
    // Works on a copy and leaves the controller unchanged, so a caller can keep the raw point next
    // to the snapped one, as pressPointFor needs both.
    UNO_ToolPoint snapToGrid(UNO_ToolPoint p) const;
    void setPointValueText(UNO_ToolPoint p);

protected:
    // The colour of an editor slot, else the view manager's colour of that name.
    const AM_Colour* colourOf(const UNO_ColourSet& colours, const char* slot, const char* named) const;
    // The curve style's colours from the editor's slots and its sizes from the metrics;
    // the line colour and what a mode shows are the controller's own.
    void styleFromSkin(UNO_CurveStyle& s, const UNO_ColourSet& colours) const;
    // The clipboard's items now (empty without a view manager).
    AM_Clipboard::Items pasteItems() const;
    void deselectAll(UnoSpline::Array& curve);
    void armTool(Abstract_UNO_Edit* tool, UnoSpline::Array* curve, bool shift, bool control);
    UNO_ToolPoint pressPointFor(const Abstract_UNO_Edit& tool, UNO_ToolPoint raw,
                                UNO_ToolPoint snapped) const;
    // Changes the point and both distances in the caller's variables, so keep a copy first if the
    // unconstrained values are still needed.
    void constrain(UNO_ToolPoint& p, float& dx, float& dy) const;
    bool setRegionMode(std::int32_t part);
    void fillSelectionRect(AM_Context& context, const UNO_CurveView& view) const;
    void appendWithPaletteLabels(UNO_MenuCodes& codes, std::initializer_list<std::int32_t> list) const;
    UNO_HitTools currentTools;
    bool firstSetupDone = false;
};

// Overrides none of the mouse methods, so presses and drags run through the base class with the
// tools that this class's hitTest supplies.
class UNO_Shapes_EditController : public UNO_Curve_BaseController
{
public:
    UNO_CurveView view;
    UNO_CurveStyle style;
    UNO_Place_A_Shape_Tool placeTool;
    UNO_Grid_Move_Y_Tool moveYTool;
    UNO_Grid_Step_Tool stepTool;
    bool shapesChanged = false;
    bool flippedX = false, flippedY = false;
    // Each shape lives in its own allocation, so a view's pointer to one stays good when the
    // vector grows, but not when that shape is removed.
    std::vector<std::unique_ptr<UnoSpline::Array>> shapes;
    const AM_Colour* selectionColour = nullptr;

    void setup(AM_ViewMan* viewMan, const UNO_ColourSet& colours) override;
    void setLayout(const AM_Rect& rect, UnoSpline::Array* curve, UnoSpline::Array* second, float zoomStart,
                   float zoomEnd) override;
    UNO_CurveView* hitTest(vec2 position, UNO_HitTools& tools) override;
    bool contextMenu(vec2 position, UNO_MenuCodes& codes, UNO_MenuLabels& labels) override;
    void draw(AM_Context& context) override;
    bool selectTool(std::int32_t code, std::int32_t activate) override;
    void updatePaletteItems(std::vector<PaletteItem*>& items) override;
    // The view keeps its curve as const. Casting that away is valid only because setLayout
    // receives a modifiable array; a view given a truly const curve must not be edited through
    // this.
    UnoSpline::Array* targetCurve() override { return const_cast<UnoSpline::Array*>(view.curve); }
    UnoSpline::Array* editCurve() override { return const_cast<UnoSpline::Array*>(view.curve); }
    // The twelve built-in shapes' texts.
    static const char* const kShapeTexts[12];
};

class UNO_Curve_EditController : public UNO_Curve_BaseController
{
public:
    // Borrowed pointers. The guide index selects here and in guideColours, which has three slots,
    // so an index used for both must be from 0 to 2 and below this vector's size.
    std::vector<UnoSpline::Array*> guides; // the editor's, set before every draw
    UNO_CurveView curveView, guideView;
    UNO_CurveStyle mainStyle, referenceStyle;
    const AM_Colour* curveColour = nullptr;
    const AM_Colour* guideColours[3] = {};
    // The tools are members, so their addresses stay fixed for the controller's life and can be
    // stored in modeMap or activeTool. They are destroyed before the base class, whose raw
    // pointers must not be followed from then on.
    UNO_Paint_Tool paintTool;
    UNO_PointHandle_Tool handleTool;
    UNO_HandleRotate_Tool handleRotateTool;
    UNO_Segment_L_Tool segmentL;
    UNO_Segment_Lpointy_Tool segmentLpointy;
    UNO_Segment_Lsharp_Tool segmentLsharp;
    UNO_Segment_Ssharp_Tool segmentSsharp;
    UNO_Segment_S_Tool segmentS;
    UNO_Segment_Q_Tool segmentQ;
    UNO_Segment_Cut_Tool segmentCut;
    UNO_PointAdd_Tool pointAdd;
    UNO_ScaleTool scaleTool;
    UNO_LinWarpTool linWarp;
    UNO_WarpTool warp;
    UNO_ExpLogWarpTool expLogWarp;
    UNO_MultiplyTool multiply;
    UNO_ExpoFormTool expoForm;
    UNO_RotateTool rotate;
    UNO_PinchTool pinch;
    UNO_pointSplitTool pointSplit;
    bool handlesShown = false, guideShown = false, editingGuide = false;
    std::int32_t guide = 0; // the guide index
    const AM_Colour* selectionColour = nullptr;

    void setup(AM_ViewMan* viewMan, const UNO_ColourSet& colours) override;
    void setLayout(const AM_Rect& rect, UnoSpline::Array* curve, UnoSpline::Array* second, float zoomStart,
                   float zoomEnd) override;
    UNO_CurveView* hitTest(vec2 position, UNO_HitTools& tools) override;
    bool contextMenu(vec2 position, UNO_MenuCodes& codes, UNO_MenuLabels& labels) override;
    bool keyDown(std::int32_t key, std::uint32_t modifiers) override;
    void draw(AM_Context& context) override;
    bool selectTool(std::int32_t code, std::int32_t activate) override;
    void updatePaletteItems(std::vector<PaletteItem*>& items) override;
    UnoSpline::Array* targetCurve() override;
    UnoSpline::Array* editCurve() override { return const_cast<UnoSpline::Array*>(curveView.curve); }
    // Hiding a guide doesn't forget it: with guide at 2 the result is -1 while guideShown is
    // false, and 2 again once it is true.
    std::int32_t guideIndex() const override { return guideShown ? guide : -1; }
    virtual void refreshValueText();

    // Takes the choice of guide and whether it is being edited together, since showing a guide as
    // a reference and working on it are separate states.
    void showGuide(std::int32_t index, bool editing);
    // The curve the guide commands reshape: the other one.
    UnoSpline::Array* otherCurve();

private:
    void createEditFunctionTools();
    void guideCommand(std::int32_t code, UnoSpline::Array& a);
};

// Blends two borrowed curves into a third that it owns. It replaces the base class's press and
// drag handling with its own, unlike the other two controllers.
class UNO_Curve_MorphController : public UNO_Curve_BaseController
{
public:
    UNO_CurveView sourceView, targetView, resultView;
    UNO_CurveStyle shadowStyle, resultStyle;
    std::unique_ptr<UnoSpline::UNO_MorphLogic::morphData> data =
        std::make_unique<UnoSpline::UNO_MorphLogic::morphData>();
    // All five logics exist for the controller's whole life, so changing the morph type only moves
    // logicInUse and allocates nothing.
    UnoSpline::Crossfade_Morph crossfade;
    UnoSpline::PointByPoint_Morph pointByPoint;
    UnoSpline::ClosestXY_Morph closestXY;
    UnoSpline::ClosestX_Morph closestX;
    UnoSpline::PeaksAndValleys_Morph peaksAndValleys;
    // Null until a logic has been chosen, so it must be set before it is first used. It points at
    // one of the members above and owns nothing.
    UnoSpline::UNO_MorphLogic* logicInUse = nullptr;
    UNO_MorphVector_Tool morphVectorTool;
    std::unique_ptr<UnoSpline::Array> result = std::make_unique<UnoSpline::Array>();
    float morphPosition = 0.0f;
    std::uint32_t connectionColour = 0x00FFFF80u;
    // The polylines of the last drawConnections, for tests and benchmarks.
    std::vector<std::vector<vec2>> lastConnections;

    UNO_Curve_MorphController();
    void setup(AM_ViewMan* viewMan, const UNO_ColourSet& colours) override;
    void setLayout(const AM_Rect& rect, UnoSpline::Array* source, UnoSpline::Array* target, float zoomStart,
                   float zoomEnd) override;
    UNO_CurveView* hitTest(vec2 position, UNO_HitTools& tools) override;
    bool contextMenu(vec2 position, UNO_MenuCodes& codes, UNO_MenuLabels& labels) override;
    bool mouseDown(vec2 position, bool shift, bool secondary, bool control) override;
    void mouseDrag(vec2 position, float dx, float dy) override;
    void draw(AM_Context& context) override;
    bool selectTool(std::int32_t code, std::int32_t activate) override;
    void updatePaletteItems(std::vector<PaletteItem*>& items) override;
    // Both curve queries give the result, so an edit made through them changes neither the source
    // nor the target.
    UnoSpline::Array* targetCurve() override { return result.get(); }
    UnoSpline::Array* editCurve() override { return result.get(); }
    virtual void drawConnections(AM_Context& context, std::int32_t hoveredSource, std::int32_t hoveredTarget);
    virtual void morph(float position);

    // Same cast as in the other controllers: the view's pointer is const, but the array came in
    // modifiable through setLayout.
    UnoSpline::Array* source() { return const_cast<UnoSpline::Array*>(sourceView.curve); }
    UnoSpline::Array* target() { return const_cast<UnoSpline::Array*>(targetView.curve); }
    // The logic the source's morph type names; the one in use for any other type.
    void chooseLogic();
    float eased(float p);

private:
    // The order is the lookup table: index 2 is closestX and 3 is closestXY, the reverse of their
    // declaration order. Check the index against 0 to 4 before use, and raise the array size when
    // adding a logic.
    std::array<UnoSpline::UNO_MorphLogic*, 5> byType()
    {
        return {&crossfade, &pointByPoint, &closestX, &closestXY, &peaksAndValleys};
    }
};
