/*
 * Edits one curve out of the set a module offers, and keeps parameters, tool palette and three
 * edit controllers in step with it. Values arriving through the ports are copied into the editor's
 * own arrays; mouse and key input goes to the active controller, which works on these arrays, and
 * sendCurves writes the result back to the ports. Palette choices enter through itemChosen, and
 * updateItems reports the state back. Work that has to wait, such as following new curve
 * positions, redrawing icons or selecting a pending tool, is done by the timer. Waves can be
 * fitted to curves, and the set can be exported as a wavetable.
 */
#include "AM_View/Controls/curves/AM_UnorderedSplineEditor.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_SvgCurve.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/editor/AM_View_Palette.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "AM_View/Controls/curves/spline/UNO_WaveTransfer.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_Dialogs.h"
#include "platform/AM_DirectoryFinder.h"
#include "wavetable/WaveImport.h"

namespace
{
const std::int32_t kDescriptorKinds[] = {kParamKind_Complex};
const std::int32_t kPositionKinds[] = {kParamKind_Complex | (10 << 8)};
const std::int32_t kCurveKinds[] = {kParamKind_Complex | (2 << 8)};
const std::int32_t kSwitchKinds[] = {kParamKind_Int};

// Fills the port table once at start-up. The row index is the port number, and names has to hold
// an entry for each port below kPortCount. Port 0 takes the descriptor, 1 the positions and 8 the
// switch; the ports between them carry curves.
struct EditorPorts
{
    AM_ViewPortDefinition table[AM_UnorderedSplineEditor::kPortCount];
    EditorPorts()
    {
        const char* const names[] = {"Module Descriptor", "Curve Positions",    "Pre Listen Curve",
                                     "Edit Curve",        "Morph Target Curve", "Guide Curve 1",
                                     "Guide Curve 2",     "Guide Curve 3",      "Pre Listen Switch"};
        for (std::int32_t p = 0; p < AM_UnorderedSplineEditor::kPortCount; ++p)
        {
            AM_ViewPortDefinition& d = table[p];
            d.number = static_cast<std::uint32_t>(p);
            // Cuts a name that is too long for the field and still ends it with a zero.
            std::snprintf(d.name, sizeof d.name, "%s", names[p]);
            d.numTypes = 1;
            d.types = p == 0   ? kDescriptorKinds
                      : p == 1 ? kPositionKinds
                      : p == 8 ? kSwitchKinds
                               : kCurveKinds;
        }
    }
};
const EditorPorts kPorts;

// The position in this list is the colour slot. Other code uses slots by number, for instance 7
// for the icons of shapes and 16 to 18 for those of the guides, so a name put in the middle would
// shift them.
const char* const kColourNames[AM_UnorderedSplineEditor::kColourCount] = {
    "Background",  "Border",     "Grid",         "Loop",        "Dot",         "DotSelect",    "DotShadow",
    "Line",        "LineSelect", "LineHilite",   "LineShadow",  "Knots",       "MorphVectors", "SelectRect",
    "ToolTipText", "ToolTipBG",  "GuideCurve1",  "GuideCurve2", "GuideCurve3", "GridThick",    "GridLabel",
    "GridBand",    "RegionBack", "RegionSelect", "RegionLine",  "X_Meter"};
// Turns the plain names into the form declareResources takes. Graphic slots 3 and 4, the loop
// handles, are read by number in fillMetrics.
struct Names
{
    AM_Name32 colours[AM_UnorderedSplineEditor::kColourCount];
    AM_Name32 graphics[AM_UnorderedSplineEditor::kGraphicCount];
    Names()
    {
        for (std::int32_t i = 0; i < AM_UnorderedSplineEditor::kColourCount; ++i)
            colours[i].assign(kColourNames[i]);
        const char* const g[] = {"ShapeEditor BG (tut nix)", "SplineEditor BG (tut nix)",
                                 "MorphEditor BG (tut nix)", "LoopHandle L", "LoopHandle R"};
        for (std::int32_t i = 0; i < AM_UnorderedSplineEditor::kGraphicCount; ++i)
            graphics[i].assign(g[i]);
    }
};
// May read kColourNames while it is being built: that table holds constant pointers and is ready
// before any constructor of this file runs.
const Names kNames;

// Marks the menu that buildEditMenu opens, so that executeMenuCommand can tell its module entries
// from those of other menus.
constexpr std::int32_t kEditMenuKind = 0x7FFFFFFF;

// One palette item as the editor declares it.
struct ItemRow
{
    std::int32_t code;
    const char* label; // null: the code's name
    std::int32_t kind;
    std::int32_t group;
    // Copied unchanged into the palette item. updateItems later replaces the value of many rows
    // with the live one, and for GX the range too.
    std::int32_t minimum = 0, maximum = 0, value = 0;
    std::int32_t radio = 0; // 1 first of a radio group, 2 member
    bool selected = false;
    // The names of a choice, where entry i stands for the value i. A choice of three names
    // therefore has the range 0 to 2.
    std::vector<const char*> options = {};
};

// Has the same thirteen entries in the same order as groupNames in buildPaletteItems; a new group
// has to go into both at the same place.
enum Group : std::int32_t
{
    kGlobal,
    kImport,
    kMain,
    kGridConstraints,
    kGuides,
    kShapesGroup,
    kOptions,
    kTools,
    kActions,
    kCopy,
    kSelection,
    kTransition,
    kProperties
};

constexpr std::int32_t kPlain = PaletteItem::kPlain, kToggle = PaletteItem::kOnOff,
                       kTool = PaletteItem::kTwoState, kChoice = PaletteItem::kChoice,
                       kCommand = PaletteItem::kPush, kNumber = PaletteItem::kNumber,
                       kSpacer = PaletteItem::kSeparator;

// Lists the palette's items in their order in the palette list, which is not the order of the
// codes. A row without a label takes its name from kToolNames, so its code has to lie between 0
// and 127.
std::vector<ItemRow> itemRows()
{
    std::vector<ItemRow> rows = {
        {15, "Listen", kToggle, kGlobal},
        {12, "Help", kToggle, kGlobal},
        {14, "----", kSpacer, kGlobal},
        {106, "[close]", kToggle, kImport},
        {107, "Tolerance", kNumber, kImport, 0, 10, 4},
        {110, "Max Points", kNumber, kImport, 8, 100, 50},
        {108, nullptr, kToggle, kImport},
        {109, nullptr, kToggle, kImport},
        {112, "Max Frames", kNumber, kImport, 2, 16, 10},
        {111, nullptr, kChoice, kImport, 0, 2, 1, 0, false, {"Match", "Smooth", "Linear"}},
        {116, nullptr, kChoice, kImport, 0, 3, 2, 0, false, {"Low", "Medium", "High", "Extreme"}},
        {117,
         nullptr,
         kChoice,
         kImport,
         0,
         4,
         0,
         0,
         false,
         {"Total", "Blockwise", "Sequential", "Recursive", "MiddlePoint"}},
        {118, nullptr, kToggle, kImport},
        {115, nullptr, kToggle, kImport},
    };
    for (std::int32_t c : {2, 1, 3, 4, 5})
        rows.push_back({c, nullptr, kTool, kMain});
    rows.push_back({119, nullptr, kToggle, kGridConstraints});
    rows.push_back({9, "Grid X", kNumber, kGridConstraints, 4, 32, 16});
    rows.push_back({10, "Grid Y", kNumber, kGridConstraints, 2, 24, 4});
    // The codes 6, 7 and 8 form a radio group: 6 opens it with radio 1 and starts as the current
    // one, and the other two join with radio 2.
    rows.push_back({6, nullptr, kToggle, kGridConstraints, 0, 0, 0, 1, true});
    rows.push_back({7, nullptr, kToggle, kGridConstraints, 0, 0, 0, 2});
    rows.push_back({8, nullptr, kToggle, kGridConstraints, 0, 0, 0, 2});
    rows.push_back({11,
                    nullptr,
                    kChoice,
                    kGridConstraints,
                    0,
                    3,
                    2,
                    0,
                    false,
                    {"Squish", "Keep Shape", "Keep Order", "Env Mode"}});
    for (std::int32_t c : {19, 20, 21, 22})
        rows.push_back({c, nullptr, kTool, kGuides});
    for (std::int32_t c : {101, 102, 88})
        rows.push_back({c, nullptr, kToggle, kGridConstraints});
    for (std::int32_t c = 76; c <= 87; ++c)
        rows.push_back({c, nullptr, kTool, kShapesGroup});
    rows.push_back({89, nullptr, kTool, kShapesGroup});
    rows.push_back({90, nullptr, kTool, kShapesGroup});
    rows.push_back(
        {99, nullptr, kChoice, kOptions, 0, 4, 0, 0, false, {"L", "S", "Lpointy", "Lsharp", "Ssharp"}});
    // Two radio groups with a single item between them: 25 to 27 start with 25 current, 28 stands
    // alone, and of 23 and 24 the second one starts as current. The constructor sets the selection
    // rectangle to match 24.
    rows.push_back({25, nullptr, kTool, kOptions, 0, 0, 0, 1, true});
    rows.push_back({26, nullptr, kTool, kOptions, 0, 0, 0, 2});
    rows.push_back({27, nullptr, kTool, kOptions, 0, 0, 0, 2});
    rows.push_back({28, nullptr, kTool, kOptions});
    rows.push_back({23, nullptr, kTool, kOptions, 0, 0, 0, 1});
    rows.push_back({24, nullptr, kTool, kOptions, 0, 0, 0, 2, true});
    rows.push_back({34, nullptr, kToggle, kOptions});
    for (std::int32_t c : {98, 29, 43, 42})
        rows.push_back({c, nullptr, kTool, kTools});
    for (std::int32_t c : {48, 49, 50})
        rows.push_back({c, nullptr, kCommand, kCopy});
    rows.push_back({35, nullptr, kTool, kTools});
    rows.push_back({36, nullptr, kTool, kTools});
    rows.push_back({37, nullptr, kTool, kTools, 0, 0, 0, 1, true});
    rows.push_back({38, nullptr, kTool, kTools, 0, 0, 0, 2});
    rows.push_back({39, nullptr, kTool, kTools, 0, 0, 0, 2});
    for (std::int32_t c : {40, 44, 41, 105})
        rows.push_back({c, nullptr, kTool, kTools});
    for (std::int32_t c : {51, 52, 61, 45, 97, 62, 63, 65, 64, 127, 120, 121, 122, 123})
        rows.push_back({c, nullptr, kCommand, kActions});
    rows.push_back({103, nullptr, kToggle, kProperties});
    rows.push_back({104, nullptr, kToggle, kProperties});
    rows.push_back({53, nullptr, kCommand, kActions});
    for (std::int32_t c = 54; c <= 60; ++c)
        rows.push_back({c, nullptr, kCommand, kSelection});
    rows.push_back({73, nullptr, kPlain, kActions});
    rows.push_back({74, nullptr, kPlain, kActions});
    for (std::int32_t c : {66, 67, 68, 69, 70, 71, 72, 75, 124, 125, 126})
        rows.push_back({c, nullptr, kCommand, kActions});
    rows.push_back({91,
                    nullptr,
                    kChoice,
                    kTransition,
                    0,
                    4,
                    4,
                    0,
                    false,
                    {"Crossfade", "Point By Point", "Closest X", "Closest X & Y", "Peaks & Valleys"}});
    rows.push_back({92, "Ease Out", kNumber, kTransition, 0, 100, 0});
    rows.push_back({93, "Ease In", kNumber, kTransition, 0, 100, 0});
    rows.push_back({0, nullptr, kTool, kGlobal});
    return rows;
}

// The answer of a box of two or more named buttons: its index, or none when closed.
std::optional<std::size_t> askChoice(const std::string& title, const std::string& text,
                                     const std::vector<std::string>& buttons)
{
    std::vector<LocaleText> titles;
    for (const std::string& b : buttons)
        titles.push_back(LocaleText{b, false});
    const std::size_t pressed = runMessageBox(nullptr, LocaleText{title, false}, LocaleText{text, false},
                                              titles, MessageBoxIcon::Warning);
    // A closed box gives a number outside the buttons and so an empty optional. Callers compare
    // the answer with the index they want, and a closed box then matches none of them.
    return pressed < buttons.size() ? std::optional<std::size_t>(pressed) : std::nullopt;
}

// The editor's edit handler, made afresh for each drop.
class Standard_UNO_Edit_OSM_Handler : public UNO_Edit_OSM_Handler
{
public:
    // Keeps a reference, so a handler must not outlive its editor; dropItems makes it as a local
    // object.
    explicit Standard_UNO_Edit_OSM_Handler(AM_UnorderedSplineEditor& e) : editor(e) {}
    bool pasteText(const std::string& text, UnoSpline::Array& curve) override
    {
        return editor.pasteText(text, curve);
    }
    bool pasteWave(const AM_Clipboard::WidePath& path, UnoSpline::Array& curve) override
    {
        // The editor's method takes UTF-8 and a pointer, where null would mean the edit curve;
        // here the drop's target is always passed on.
        return editor.pasteWave(AM_STD::wideToUtf8(path), &curve);
    }

private:
    AM_UnorderedSplineEditor& editor;
};

void showFailure(const std::string& title, const std::string& text)
{
    AM_STD::logPrintf("%s: %s", title.c_str(), text.c_str());
    AM_ViewMan::showMessageBoxText(title, text, MessageBoxButtons::OK, MessageBoxIcon::Error);
}
} // namespace

// Indexed by tool code, for palette labels and for the log. The place in the list is the code: 9
// is GX, 10 is GY and 76 to 87 are the twelve shapes. A name inserted in the middle would rename
// all tools after it.
const char* const AM_UnorderedSplineEditor::kToolNames[128] = {"Nothing",
                                                               "Edit",
                                                               "Shapes",
                                                               "Morph",
                                                               "PreviousCurve",
                                                               "NextCurve",
                                                               "GridSnapXY",
                                                               "GridSnapX",
                                                               "GridSnapY",
                                                               "GX",
                                                               "GY",
                                                               "SqueezeTrimStop",
                                                               "Help",
                                                               "Settings",
                                                               "Spacer",
                                                               "Listen",
                                                               "EaseIn",
                                                               "EaseOut",
                                                               "MorphStrategy",
                                                               "EditGuide",
                                                               "Guide1",
                                                               "Guide2",
                                                               "Guide3",
                                                               "Select",
                                                               "HSelect",
                                                               "MoveXY",
                                                               "MoveX",
                                                               "MoveY",
                                                               "MorphVector",
                                                               "AddPoints",
                                                               "Mold",
                                                               "L",
                                                               "S",
                                                               "Q",
                                                               "Handles",
                                                               "Scale",
                                                               "Multiply",
                                                               "WarpLinear",
                                                               "WarpExpo",
                                                               "WarpCubic",
                                                               "Rotate",
                                                               "Pinch",
                                                               "Paint",
                                                               "PointSplit",
                                                               "ExpoForm",
                                                               "Simplify",
                                                               "Tension",
                                                               "StepEdit",
                                                               "Copy",
                                                               "CopySVG",
                                                               "Paste",
                                                               "FlipX",
                                                               "FlipY",
                                                               "Delete",
                                                               "SelectSimilar",
                                                               "SelectAll",
                                                               "InvertSelection",
                                                               "ExpandSelectionL",
                                                               "ExpandSelectionR",
                                                               "MoveSelectionL",
                                                               "MoveSelectionR",
                                                               "SinOMatic",
                                                               "LineUp",
                                                               "DistributeX",
                                                               "ForceGrid",
                                                               "CleanUp",
                                                               "MaxTo",
                                                               "MinTo",
                                                               "ScaleBelow",
                                                               "ScaleAbove",
                                                               "CutAbove",
                                                               "CutBelow",
                                                               "PrintTo",
                                                               "CurveToGuide",
                                                               "GuideToCurve",
                                                               "AddFitting",
                                                               "Shape01",
                                                               "Shape02",
                                                               "Shape03",
                                                               "Shape04",
                                                               "Shape05",
                                                               "Shape06",
                                                               "Shape07",
                                                               "Shape08",
                                                               "Shape09",
                                                               "Shape10",
                                                               "Shape11",
                                                               "Shape12",
                                                               "ShapeAutoFlip",
                                                               "GridMoveY",
                                                               "GridStep",
                                                               "MorphType",
                                                               "MorphEaseOut",
                                                               "MorphEaseIn",
                                                               "Lsharp",
                                                               "Lpointy",
                                                               "Ssharp",
                                                               "Beautify",
                                                               "ArrowTool",
                                                               "CurvatureSelect",
                                                               "ConstraintXY",
                                                               "ShapeFlipX",
                                                               "ShapeFlipY",
                                                               "CloseShapeLeft",
                                                               "CloseShapeRight",
                                                               "HandleRotate",
                                                               "ImportToggle",
                                                               "ImportTolerance",
                                                               "ImportOptimizeEnds",
                                                               "ImportOptimizePhase",
                                                               "ImportMaxNumPoints",
                                                               "ImportReticulator",
                                                               "ImportMaxNumFrames",
                                                               "ImportFrameSelector",
                                                               "ImportMetaData",
                                                               "ImportDo",
                                                               "AnalysisPrecision",
                                                               "Dissimilarity",
                                                               "PitchOrAll",
                                                               "HarmonicGrid",
                                                               "Add1",
                                                               "Add4",
                                                               "Double",
                                                               "Half",
                                                               "SetLoopStart",
                                                               "SetLoopEnd",
                                                               "SetLoopToSelection",
                                                               "ExportWav"};

// Gives the editor curves, guides and tools to work with before any module is bound. The
// controllers and the arrays are owned here, and the controllers are linked to the shared tools
// and the grid through plain pointers.
AM_UnorderedSplineEditor::AM_UnorderedSplineEditor(AM_ViewMan* vm, const AM_Rect& r)
    : AM_ControlClass(vm, r), editCurve(std::make_unique<UnoSpline::Array>()),
      morphTarget(std::make_unique<UnoSpline::Array>()), tools(std::make_unique<UNO_SharedTools>()),
      editController(std::make_unique<UNO_Curve_EditController>()),
      shapesController(std::make_unique<UNO_Shapes_EditController>()),
      morphController(std::make_unique<UNO_Curve_MorphController>())
{
    for (std::size_t g = 0; g < 3; ++g)
    {
        guides[g] = std::make_unique<UnoSpline::Array>();
        sentGuides[g] = std::make_unique<UnoSpline::Array>();
    }
    // Agrees with the palette row for code 24, which starts as the current member of its group.
    tools->selectionRectangle.horizontal = 1;
    setDefaultName(getObjectId());
    declareResources(0, kPortCount, kPorts.table, 0, nullptr, kColourCount, kNames.colours, kGraphicCount,
                     kNames.graphics, true);
    setTakesMouseWheel(true);

    // The saw the editor shows before any module binds it.
    UnoSpline::Array& e = *editCurve;
    // The outer points lack the handle that would reach beyond the curve: the first has no
    // incoming one and the last no outgoing one. The ids 0 to 2 follow the order in x.
    e.pointCount = 3;
    e.points[0] = {0, 0, 0.1f, 0.7f, 0.5f, 0.5f, 0, 0, UnoSpline::Flag::NoInHandle, 0};
    e.points[1] = {0, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.17f, 0.99f, 0, 1};
    e.points[2] = {1, 0, 0.5f, 0.5f, 0.1f, 0.7f, 1, 0, UnoSpline::Flag::NoOutHandle, 2};
    UnoSpline::Array& m = *morphTarget;
    const float xs[7] = {0, 0.13f, 0.33f, 0.5f, 0.64f, 0.83f, 1};
    const float ys[7] = {0, 0.26f, 0.67f, 1, 0.73f, 0.35f, 0};
    const float handles[7][4] = {{0.1f, 0.7f, 0.41f, 0.41f},   {0.73f, 0.73f, 0.41f, 0.41f},
                                 {0.64f, 0.64f, 0.26f, 0.26f}, {0.56f, 0.56f, 0.41f, 0.41f},
                                 {0.73f, 0.73f, 0.4f, 0.4f},   {0.65f, 0.65f, 0.25f, 0.25f},
                                 {0.56f, 0.56f, 0.1f, 0.7f}};
    m.pointCount = 7;
    for (std::int32_t i = 0; i < 7; ++i)
        m.points[i] = {xs[i],
                       ys[i],
                       handles[i][0],
                       handles[i][1],
                       handles[i][2],
                       handles[i][3],
                       0,
                       0,
                       static_cast<std::uint16_t>(i == 0   ? UnoSpline::Flag::NoInHandle
                                                  : i == 6 ? UnoSpline::Flag::NoOutHandle
                                                           : 0),
                       0};
    UnoSpline::sortPointsByX(m.points, m.points + m.pointCount);
    // Numbered after sorting, so that an id equals the point's place in the curve; ids given
    // earlier would travel with their points.
    for (std::int32_t i = 0; i < m.pointCount; ++i)
        m.points[i].id = static_cast<std::uint16_t>(i);
    positions[0] = {0.0f, CurvePositionEntry::kActive};
    positions[1] = {1.0f, CurvePositionEntry::kActive};
    for (std::size_t g = 0; g < 3; ++g)
    {
        *guides[g] = e;
        // The list holds plain pointers to the guides. They stay valid because later changes copy
        // new contents into these arrays and do not replace the arrays themselves.
        guideList.push_back(guides[g].get());
    }
    // Set directly and not through choose(), so no tool selection is left pending at the start.
    active = editController.get();
    for (UNO_Curve_BaseController* c : std::initializer_list<UNO_Curve_BaseController*>{
             editController.get(), shapesController.get(), morphController.get()})
    {
        // All three controllers share one set of tools, so a setting such as the selection
        // direction or the move mode still holds after a change of controller.
        c->sharedTools = tools.get();
        c->setGrid(&normalGrid);
    }
    buildPaletteItems();
    // Goes through itemChosen so that the grids take the same start values, 16 and 4, that the
    // palette rows declare.
    itemChosen(ToolCode::GX, 16);
    itemChosen(ToolCode::GY, 4);
}

// Palette and slider hold this editor as their client and would otherwise be left with a pointer
// to a destroyed object.
AM_UnorderedSplineEditor::~AM_UnorderedSplineEditor()
{
    if (AM_View_Palette* p = getPalette()) p->disconnectClient(this, false);
    if (slider) slider->disconnectClient(this, false);
}

AM_View_Interface* AM_UnorderedSplineEditor::engine() const
{
    return viewMan ? viewMan->getViewInterface() : nullptr;
}

// --- ports ---------------------------------------------------------------------------------

bool AM_UnorderedSplineEditor::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    // The parameter's maximum carries the size of the position table, from which the number of
    // curves is derived.
    if (port == kPortPositions && parameter) positionCount = curvePositionCount(parameter->maxValue);
    // These two ports follow the current curve, so a binding from outside is accepted but has no
    // effect. connectCurvePorts binds them through bindTo, which goes to the base class and past
    // this line.
    if (port == kPortEditCurve || port == kPortMorphTarget) return true;
    return AM_ViewControl::connectParameterPort(port, parameter);
}

// Binds a port to a parameter given by module and name. With own set, the call goes through this
// class, which the positions port needs for its count; without it the call goes to the base class,
// as the edit and morph ports need. The result is false when the engine, the name or the parameter
// is missing.
bool AM_UnorderedSplineEditor::bindTo(std::int32_t port, const std::string& module, const std::string& name,
                                      bool own)
{
    AM_View_Interface* vi = engine();
    const AM_ParamInfo* p = vi && !name.empty() ? vi->findParameter(module.c_str(), name.c_str()) : nullptr;
    if (!p) return false;
    const AM_ParameterPort* bound = getPort(port);
    // Already bound to this parameter: binding again is left out.
    if (bound && bound->parameter == p->ParamID) return true;
    if (own) return connectParameterPort(port, p);
    return AM_ViewControl::connectParameterPort(port, p);
}

// Binds the ports to the parameters named in the descriptor, for the current curve and its
// successor. A current curve outside the descriptor's range leaves the ports alone, which is also
// the case while the descriptor has no curves.
void AM_UnorderedSplineEditor::connectCurvePorts()
{
    if (currentCurve < 0 || currentCurve >= descriptor.curveCount) return;
    using D = ModuleDescriptor;
    const std::string curves = D::field(descriptor.curveModule, D::kNameField);
    // Comes before nextCurve is asked below, because the order of the curves depends on
    // positionCount, which this binding can change.
    bindTo(kPortPositions, curves, D::field(descriptor.positionsParameter, D::kNameField), true);
    // Curve names count from one, indices from zero: the curve with index 0 is looked up as number
    // 1.
    bindTo(kPortEditCurve, curves, descriptor.curveName(currentCurve + 1), false);
    const std::int32_t n = nextCurve(currentCurve);
    // Without a successor the morph port keeps its present binding.
    if (n >= 0) bindTo(kPortMorphTarget, curves, descriptor.curveName(n + 1), false);
    bindTo(kPortListenCurve, curves, D::field(descriptor.listenCurve, D::kNameField), false);
    const std::string owner = D::field(descriptor.ownerModule, D::kNameField);
    const std::string listenSwitch = D::field(descriptor.listenSwitch, D::kNameField);
    if (!bindTo(kPortListenSwitch, owner, listenSwitch, false))
        AM_STD::logPrintf("ParamInfo == nullptr 1 %s %s", owner.c_str(), listenSwitch.c_str());
    const std::string guideModule = D::field(descriptor.guideModule, D::kNameField);
    for (std::int32_t g = 0; g < 3; ++g)
    {
        const std::string name = D::field(descriptor.guide[g], D::kNameField);
        // A missing guide is reported for the first one only, so a module without guides logs one
        // line and not three.
        if (!bindTo(kPortGuide1 + g, guideModule, name, false) && g == 0)
            AM_STD::logPrintf("ParamInfo == nullptr 2 %s %s", guideModule.c_str(), name.c_str());
    }
}

// Takes in a value from a port. Complex values are checked for size and tag before the bytes are
// copied. The comparisons of value with an own buffer matter because sendCurves sends these very
// buffers, and memcpy must not be given overlapping memory. The result is 0 on each path.
std::int32_t AM_UnorderedSplineEditor::setParameterValue(std::int32_t port, const void* value)
{
    if (!value) return 0;
    const AM_ParamInfo* info = getParamInfo(port);
    static const char kNotSpline[] =
        "AM_UnorderedSplineEditor::setParameterValue Port %d is not an Unordered Spline";
    switch (port)
    {
    case kPortDescriptor:
    {
        if (!isComplexRecord(info, value, sizeof(ModuleDescriptor), ModuleDescriptor::kTag,
                             "AM_UnorderedSplineEditor::setParameterValue"))
        {
            AM_STD::logPrintf(
                "AM_UnorderedSplineEditor::setParameterValue Port %d is not an ModuleDescriptor", port);
            return 0;
        }
        ModuleDescriptor incoming;
        std::memcpy(&incoming, value, sizeof incoming);
        // Compared before the old descriptor is overwritten. Only a different owner module resets
        // the X grid, so an update from the same module keeps the grid the user has chosen.
        if (std::memcmp(incoming.ownerModule, descriptor.ownerModule, ModuleDescriptor::kNameField) != 0)
            itemChosen(ToolCode::GX, incoming.gridX);
        std::memcpy(static_cast<void*>(&descriptor), &incoming, 188);
        break;
    }
    case kPortPositions:
    {
        const std::size_t bytes = info ? static_cast<std::size_t>(std::max(info->maxValue, 0.0f)) : 0;
        // The maximum is a size in bytes and an entry takes 8. With a size of 128 and a count of
        // 10, the smaller of 16 and 10 is used and ten entries are copied. Without parameter info
        // nothing is copied.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(positionCount), bytes / 8);
        if (value != positions.data()) std::memcpy(positions.data(), value, n * sizeof(CurvePositionEntry));
        // Just a mark: timerTick picks the selected curve later, so that ports are not bound again
        // and values not sent from within an arriving value.
        positionsChanged = true;
        break;
    }
    case kPortListenCurve:
        // Checked and logged but not stored, since the editor keeps no copy of the listen curve.
        if (!isComplexRecord(info, value, sizeof(UnoSpline::Array), UnoSpline::Array::kTag, "ListenCurve"))
            AM_STD::logPrintf(kNotSpline, port);
        break;
    case kPortEditCurve:
        if (!isComplexRecord(info, value, sizeof(UnoSpline::Array), UnoSpline::Array::kTag, "EditCurve"))
        {
            std::uint32_t tag = 0;
            std::memcpy(&tag, value, sizeof tag);
            AM_STD::logPrintf(
                "AM_UnorderedSplineEditor::setParameterValue Port %d is not an Unordered Spline %X vs %X",
                port, tag, UnoSpline::Array::kTag);
            return 0;
        }
        // When the editor's own buffer comes back there is nothing to copy, but the steps below
        // still run.
        if (value != editCurve.get())
            std::memcpy(static_cast<void*>(editCurve.get()), value, sizeof(UnoSpline::Array));
        // Worked out again for each arriving curve, as the next one may be of the other kind.
        normalGrid.plainNumbering = !editCurve->isEnvelope();
        invalidate();
        break;
    case kPortMorphTarget:
    case kPortGuide1:
    case kPortGuide2:
    case kPortGuide3:
    {
        if (!isComplexRecord(info, value, sizeof(UnoSpline::Array), UnoSpline::Array::kTag, "Curve"))
        {
            AM_STD::logPrintf(kNotSpline, port);
            return 0;
        }
        // The subtraction turns a guide port into an index from 0 to 2, which needs the three
        // guide ports to be numbered in a row.
        UnoSpline::Array* target = port == kPortMorphTarget
                                       ? morphTarget.get()
                                       : guides[static_cast<std::size_t>(port - kPortGuide1)].get();
        if (value != target) std::memcpy(static_cast<void*>(target), value, sizeof(UnoSpline::Array));
        invalidate();
        break;
    }
    case kPortListenSwitch:
    {
        // Rounds to the nearest whole number, so 0.5 switches on and 0.49 does not.
        const float v = std::floor(*static_cast<const float*>(value) + 0.5f);
        listen = v > 0.0f;
        // When listening is switched on, the curve being edited is sent at once, without waiting
        // for the next edit.
        if (listen && active && active->editCurve())
            setAndSendParameterValue(kPortListenCurve, active->editCurve());
        setupPalette();
        invalidate();
        break;
    }
    default:
        break;
    }
    return 0;
}

// Neighbours go by position and not by index: if the positions put the curves in the order 0, 2,
// 1, the curve before 1 is 2. The first curve and an index that is not in the order both give -1.
std::int32_t AM_UnorderedSplineEditor::previousCurve(std::int32_t index) const
{
    const std::vector<std::int32_t> order = orderCurvesByPosition(positions.data(), positionCount);
    const auto it = std::find(order.begin(), order.end(), index);
    return it == order.end() || it == order.begin() ? -1 : *(it - 1);
}

// The counterpart of previousCurve: in the order 0, 2, 1 the curve after 0 is 2, and 1 has none,
// which gives -1.
std::int32_t AM_UnorderedSplineEditor::nextCurve(std::int32_t index) const
{
    const std::vector<std::int32_t> order = orderCurvesByPosition(positions.data(), positionCount);
    const auto it = std::find(order.begin(), order.end(), index);
    return it == order.end() || it + 1 == order.end() ? -1 : *(it + 1);
}

// Makes a curve current and binds the ports to it. The successor is compared too: moved positions
// can leave the same curve with another morph target, and then the ports have to be bound again.
void AM_UnorderedSplineEditor::selectCurve(std::int32_t index, bool send)
{
    if (index == currentCurve && nextCurve(index) == nextIndex)
    {
        // Nothing has changed and the edit port is bound, so there is nothing to do. With that
        // port unbound, binding is tried again as soon as the positions port has a parameter.
        if (getPort(kPortEditCurve) && getPort(kPortEditCurve)->parameter >= 0) return;
        if (getPort(kPortPositions) && getPort(kPortPositions)->parameter >= 0) connectCurvePorts();
        return;
    }
    currentCurve = index;
    nextIndex = nextCurve(index);
    for (std::int32_t i = 0; i < positionCount; ++i)
    {
        std::uint32_t& f = positions[static_cast<std::size_t>(i)].flags;
        // Leaves exactly the chosen entry marked; timerTick later finds the current curve by this
        // mark.
        f = i == index ? (f | CurvePositionEntry::kSelected) : (f & ~CurvePositionEntry::kSelected);
    }
    connectCurvePorts();
    // Callers pass send as false when the change came in through the parameter itself, which keeps
    // it from being sent straight back.
    if (send) sendPort(kPortPositions, positions.data());
    // The last curve has nothing to morph to, so the morph view gives way to the edit view.
    if (nextIndex < 0 && active == morphController.get()) itemChosen(kEdit, 1);
    invalidate();
}

void AM_UnorderedSplineEditor::sendPort(std::int32_t port, const void* value)
{
    const AM_ParameterPort* p = getPort(port);
    // A negative parameter number means unbound; the value is then dropped without a message.
    if (p && p->parameter >= 0) setAndSendParameterValue(port, value);
}

// Spreads a list of curves over the set. Fewer than two are refused before anything changes, which
// also keeps n - 1 from being zero below. Curves beyond positionCount are left out.
void AM_UnorderedSplineEditor::setCurves(const std::vector<const UnoSpline::Array*>& curves)
{
    const std::int32_t n = std::min(positionCount, static_cast<std::int32_t>(curves.size()));
    if (n < 2) return;
    for (std::int32_t k = 0; k < positionCount; ++k)
    {
        CurvePositionEntry& e = positions[static_cast<std::size_t>(k)];
        if (k < n)
        {
            e.flags |= CurvePositionEntry::kActive;
            // Even spacing from 0 to 100: five curves land at 0, 25, 50, 75 and 100.
            e.position = static_cast<float>(k) * 100.0f / static_cast<float>(n - 1);
        }
        else
            e.flags &= ~CurvePositionEntry::kActive;
    }
    for (std::int32_t k = 0; k < n; ++k)
    {
        // Selecting comes first, because it binds the edit port to the parameter of curve k. Sent
        // the other way round, the data would land in the curve selected before.
        selectCurve(k, true);
        *editCurve = *curves[static_cast<std::size_t>(k)];
        sendPort(kPortEditCurve, editCurve.get());
    }
    // Returns to the first curve, as the loop has left the last one selected.
    selectCurve(0, true);
}

// Writes the editor's state to the bound ports; the input methods call it after an edit. The
// listen curve goes first, then the edit curve and the morph target, and at the end the guide
// being edited.
void AM_UnorderedSplineEditor::sendCurves()
{
    if (active && active->editCurve()) sendPort(kPortListenCurve, active->editCurve());
    const char* names[2] = {"editCurve", "morphTarget"};
    UnoSpline::Array* curves[2] = {editCurve.get(), morphTarget.get()};
    for (std::int32_t i = 0; i < 2; ++i)
    {
        UnoSpline::Array& c = *curves[i];
        // The descriptor decides whether the curves are waveforms (0) or envelopes (1). An edit or
        // a paste may have brought the wrong flag along, so it is corrected in the editor's own
        // array before sending. With any other kind the flag stays as it is.
        if (descriptor.curveKind == 0 && c.isEnvelope())
        {
            c.curveFlags &= ~UnoSpline::CurveFlag::Envelope;
            AM_STD::logPrintf("%s is envelope but should be waveform", names[i]);
        }
        else if (descriptor.curveKind == 1 && !c.isEnvelope())
        {
            c.curveFlags |= UnoSpline::CurveFlag::Envelope;
            AM_STD::logPrintf("%s is waveform but should be envelope", names[i]);
        }
    }
    sendPort(kPortEditCurve, editCurve.get());
    sendPort(kPortMorphTarget, morphTarget.get());
    // Sends just the guide the active controller works on. Other changed guides are picked up by
    // refreshPaletteIcons, which compares each with its last sent state.
    const std::int32_t g = active ? active->guideIndex() : -1;
    if (g >= 0 && g < 3) sendPort(kPortGuide1 + g, guides[static_cast<std::size_t>(g)].get());
}

// --- palette ------------------------------------------------------------------------------------

void AM_UnorderedSplineEditor::buildPaletteItems()
{
    groupNames = {"Global", "Import",  "Main", "GridConstraints", "Guides",     "Shapes",    "Options",
                  "Tools",  "Actions", "Copy", "Selection",       "Transition", "Properties"};
    // Invalidates pointers that findItem or updateItems have handed out, since the items are built
    // anew.
    items.clear();
    for (const ItemRow& row : itemRows())
    {
        PaletteItem item;
        item.id = row.code;
        item.group = row.group;
        item.label.assign(row.label ? row.label : kToolNames[row.code]);
        item.kind = row.kind;
        item.minimum = row.minimum;
        item.maximum = row.maximum;
        item.value = row.value;
        // The radio number is split into two marks: 1 opens a family, 2 continues it, and 0 sets
        // neither.
        item.familyStart = row.radio == 1;
        item.familyMember = row.radio == 2;
        item.currentMember = row.selected;
        for (const char* o : row.options)
            item.valueNames.emplace_back(o);
        items.push_back(std::move(item));
    }
}

PaletteItem* AM_UnorderedSplineEditor::findItem(std::int32_t code)
{
    // Returns a pointer into the items, valid until they are built again, or null for a code
    // without a row.
    for (PaletteItem& item : items)
        if (item.id == code) return &item;
    return nullptr;
}

void AM_UnorderedSplineEditor::setupPalette()
{
    if (AM_View_Palette* p = getPalette())
    {
        p->setupItems();
        p->invalidate();
    }
}

// Refreshes the state of each palette item. The editor sets the items it handles itself, then the
// active controller receives the list and can set those of its own tools. An item touched by
// neither stays hidden.
void AM_UnorderedSplineEditor::updateItems()
{
    const bool editActive = active == editController.get();
    for (PaletteItem& item : items)
    {
        const std::int32_t c = item.id;
        // Starting from all off means a tool the previous controller had shown disappears if the
        // new one does not claim it.
        item.shown = item.enabled = item.marked = false;
        switch (c)
        {
        case kEdit:
        case kShapes:
            item.shown = item.enabled = true;
            // The cast gives both branches of the conditional one common pointer type.
            item.marked =
                active == (c == kEdit ? static_cast<Abstract_UNO_EditController*>(editController.get())
                                      : shapesController.get());
            break;
        case kMorph:
            item.shown = true;
            item.enabled = currentCurve < descriptor.curveCount - 1;
            item.marked = item.enabled && active == morphController.get();
            break;
        case kPreviousCurve:
            item.shown = true;
            item.enabled = previousCurve(currentCurve) >= 0;
            break;
        case kNextCurve:
            item.shown = true;
            item.enabled = nextCurve(currentCurve) >= 0;
            break;
        case ToolCode::GX:
            item.shown = true;
            // GX sets the normal grid only, which the edit and shapes controllers do not use while
            // the harmonic grid is on.
            item.enabled = !harmonicGrid;
            // The module's own limits replace the 4 to 32 the row was declared with.
            item.minimum = descriptor.gridXMinimum;
            item.maximum = descriptor.gridXMaximum;
            item.value = normalGrid.xDivisions;
            break;
        case kSqueezeTrimStop:
        {
            item.shown = item.enabled = editActive;
            // The palette lists the modes in another order than they are stored: stored mode 2 is
            // entry 0 and stored mode 0 is entry 2, while 1 and 3 stay put. The table is its own
            // inverse, so itemChosen uses the same numbers for the way back.
            static const std::int32_t kValues[4] = {2, 1, 0, 3};
            item.value = kValues[std::clamp(tools->pointTool.moveMode, 0, 3)];
            break;
        }
        case kHelp:
            item.shown = item.enabled = true;
            item.marked = help;
            break;
        case kListen:
            item.shown = item.enabled = true;
            item.marked = listen;
            break;
        case ToolCode::HarmonicGrid:
            item.shown = item.enabled = descriptor.curveKind == 0;
            item.marked = harmonicGrid;
            break;
        default:
            if (c >= kImportToggle && c <= kPitchOrAll && c != 113 && c != 114)
            {
                // These settings matter only when a wave is cut into several curves, so they stay
                // hidden until an import has been long enough for that.
                const bool longOnly = c == kImportMaxNumFrames || c == kAnalysisPrecision ||
                                      c == kDissimilarity || c == kPitchOrAll;
                item.shown = item.enabled = import.panelOpen && (!longOnly || import.severalCurves);
                switch (c)
                {
                case kImportTolerance:
                    item.value = import.toleranceIndex;
                    break;
                case kImportOptimizeEnds:
                    item.value = item.marked = import.optimiseEnds;
                    break;
                case kImportOptimizePhase:
                    item.value = item.marked = import.optimisePhase;
                    break;
                case kImportMaxNumPoints:
                    item.value = import.maxPoints;
                    break;
                case kImportReticulator:
                    item.value = import.method;
                    break;
                case kImportMaxNumFrames:
                    item.value = import.maxFrames;
                    break;
                case kAnalysisPrecision:
                    item.value = import.precision;
                    break;
                case kDissimilarity:
                    item.value = import.dissimilarity;
                    break;
                case kPitchOrAll:
                    item.value = item.marked = import.pitchOrAll;
                    break;
                default:
                    break;
                }
            }
            else if (c == ToolCode::GY)
                item.shown = item.enabled = true, item.value = normalGrid.yDivisions;
            break;
        }
    }
    // Pointers and not copies, so the controller changes the editor's own items. The vector must
    // not grow while the list is in use.
    std::vector<PaletteItem*> pointers;
    for (PaletteItem& item : items)
        pointers.push_back(&item);
    if (active) active->updatePaletteItems(pointers);
}

bool AM_UnorderedSplineEditor::isItemAvailable(std::int32_t code, std::int32_t value)
{
    // These codes belong to the editor itself and not to a controller, so they are available in
    // any view. The others are up to the active controller, and without one they are not
    // available.
    if ((code >= 1 && code <= 5) || (code >= 9 && code <= 12) || code == 15 || code == 23 || code == 24 ||
        code == 119 || code > 127)
        return true;
    return active && active->canExecuteTool(code, value);
}

// Switches the controller in two stages. It gets its area and its curves right away, so it can
// answer before the next draw. Its current tool is only noted here, and refreshPaletteIcons
// selects it on a later timer tick.
void AM_UnorderedSplineEditor::choose(Abstract_UNO_EditController* controller)
{
    active = controller;
    active->setLayout(curveArea(), editCurve.get(), morphTarget.get(), zoomStart, zoomEnd);
    pendingSelection = true;
    pendingCode = active->currentToolCode();
    invalidate();
}

// The one entry for tool choices, used by the palette, the context menu, the keys and the editor
// itself. Codes the editor does not know go to the active controller. The palette is set up again
// at the end whatever the code was.
void AM_UnorderedSplineEditor::itemChosen(std::int32_t code, std::int32_t value)
{
    // The limit keeps the code inside kToolNames, which the default branch reads.
    if (code >= 0 && code <= 127) switch (code)
        {
        case kEdit:
            choose(editController.get());
            break;
        case kShapes:
            choose(shapesController.get());
            break;
        case kMorph:
            if (nextCurve(currentCurve) < 0)
            {
                // A lone curve has nothing to morph to.
                const std::int32_t p = previousCurve(currentCurve);
                if (p < 0) break;
                selectCurve(p, true);
            }
            if (currentCurve < descriptor.curveCount - 1) choose(morphController.get());
            break;
        case kPreviousCurve:
        {
            const std::int32_t p = previousCurve(currentCurve);
            AM_STD::logPrintf("ToolCode::PreviousCurve: %d", p);
            if (p >= 0) selectCurve(p, true);
            break;
        }
        case kNextCurve:
        {
            const std::int32_t n = nextCurve(currentCurve);
            AM_STD::logPrintf("ToolCode::NextCurve: %d", n);
            if (n < 0) break;
            // The morph view needs a pair, so it moves on only if the next curve has a successor
            // too. Otherwise selectCurve would throw the user out of the morph view.
            if (active == morphController.get())
            {
                const std::int32_t nn = nextCurve(n);
                AM_STD::logPrintf("ToolCode::NextCurve: NextNext %d", nn);
                if (nn >= 0) selectCurve(n, true);
            }
            else
                selectCurve(n, true);
            break;
        }
        case ToolCode::GX:
            normalGrid.xDivisions = value;
            invalidate();
            break;
        case ToolCode::GY:
            // Both grids get the value, so the rows stay the same when the harmonic grid is
            // switched on or off.
            normalGrid.yDivisions = logGrid.yDivisions = value;
            invalidate();
            break;
        case kSqueezeTrimStop:
        {
            static const std::int32_t kModes[4] = {2, 1, 0, 3};
            // Turns the palette's entry into the stored mode; a value outside 0 to 3 leaves the
            // mode alone.
            if (value >= 0 && value <= 3) tools->pointTool.moveMode = kModes[value];
            invalidate();
            break;
        }
        case kHelp:
            help = value != 0;
            invalidate();
            break;
        case kListen:
        {
            listen = value != 0;
            const float v = listen ? 1.0f : 0.0f;
            // sendPort takes an address, hence the local float; without a bound switch only the
            // editor's own state changes.
            sendPort(kPortListenSwitch, &v);
            invalidate();
            break;
        }
        case ToolCode::Select:
        case ToolCode::HSelect:
            // Stored in the shared tools before the controller is asked, so the direction is kept
            // even if the controller declines the tool.
            tools->selectionRectangle.horizontal = code == ToolCode::HSelect ? 1 : 0;
            if (active && active->selectTool(code, value)) invalidate();
            break;
        // Flips the state and ignores the value, as PitchOrAll and HarmonicGrid do further down.
        // The other import settings store what they are given.
        case kImportToggle:
            import.panelOpen = !import.panelOpen;
            break;
        case kImportTolerance:
            import.toleranceIndex = value;
            break;
        case kImportOptimizeEnds:
            import.optimiseEnds = value != 0;
            break;
        case kImportOptimizePhase:
            import.optimisePhase = value != 0;
            break;
        case kImportMaxNumPoints:
            import.maxPoints = value;
            break;
        case kImportReticulator:
            import.method = value;
            break;
        case kImportMaxNumFrames:
            import.maxFrames = value;
            break;
        case kImportDo:
            if (import.waveLoaded)
            {
                // Fits the wave already in memory again, with the settings as they are now. The
                // target is looked up at the remembered drop point; if no curve lies there,
                // importWave uses the edit curve.
                importWave(active ? active->curveAt(import.dropPoint) : nullptr);
                sendCurves();
                invalidate();
            }
            else
                AM_STD::logPrintf("Import Do without loaded wav file!");
            break;
        case kAnalysisPrecision:
            import.precision = value;
            break;
        case kDissimilarity:
            import.dissimilarity = value;
            break;
        case kPitchOrAll:
            import.pitchOrAll = !import.pitchOrAll;
            break;
        case ToolCode::HarmonicGrid:
            harmonicGrid = !harmonicGrid;
            // The morph controller is left out and keeps the normal grid it was given in the
            // constructor.
            editController->setGrid(harmonicGrid ? static_cast<Abstract_UNO_Grid*>(&logGrid) : &normalGrid);
            shapesController->setGrid(harmonicGrid ? static_cast<Abstract_UNO_Grid*>(&logGrid) : &normalGrid);
            invalidate();
            break;
        case ToolCode::ExportWav:
            AM_STD::logPrintf("ToolCode::ExportWav");
            exportWavetable();
            break;
        default:
            // Curves are sent only if the controller accepts the tool, since a command such as a
            // flip changes them on the spot.
            if (active && active->selectTool(code, value))
            {
                AM_STD::logPrintf("Tool %d %s", code, kToolNames[code]);
                sendCurves();
                invalidate();
            }
            break;
        }
    setupPalette();
}

void AM_UnorderedSplineEditor::showControllerInfo()
{
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    std::string title, value;
    if (!line || !active || !active->getInfoText(title, value)) return;
    line->setNameText(title.c_str());
    line->setValueText(value.c_str());
    viewMan->showInfoLine(0);
}

std::vector<std::string> AM_UnorderedSplineEditor::getCursorNames()
{
    std::vector<std::string> names;
    for (const char* n :
         {"Arrow",          "ArrowSelect",    "ArrowHSelect", "Curve_L",    "Curve_Lpointy", "Curve_Lsharp",
          "Curve_S",        "Curve_Ssharp",   "Shape",        "GridStep",   "GridMoveY",     "AddPoints",
          "SplitPoints",    "Paint",          "Scale",        "Multiply",   "WarpLinear",    "WarpExpo",
          "WarpCubic",      "Rotate",         "HandleRotate", "CutSegment", "ExpoForm",      "MorphVector",
          "MoveRegionLeft", "MoveRegionRight"})
        names.push_back(std::string("ZizAvarezAzir.") + n);
    return names;
}

void AM_UnorderedSplineEditor::setRange(float minimum, float maximum)
{
    // Start and end are fractions of the curve's width, where 0 to 1 shows all of it. They are
    // stored as given; mouseWheel does its own clamping.
    zoomStart = minimum;
    zoomEnd = maximum;
    invalidate();
}

// --- input ------------------------------------------------------------------------------------

AM_Rect AM_UnorderedSplineEditor::curveArea() const
{
    // The insets run left, top, right, bottom, so the width loses entries 0 and 2 and the height
    // entries 1 and 3.
    return {bounds.x + insets[0], bounds.y + insets[1], bounds.width - insets[0] - insets[2],
            bounds.height - insets[1] - insets[3]};
}

// Starts a gesture: the press point is kept as the origin for playMouseDrag and the drag mark is
// cleared. A secondary press first asks the controller for a context menu; if it offers none, the
// press goes on to the controller like any other.
bool AM_UnorderedSplineEditor::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    dragged = false;
    pressPoint = point;
    if ((modifiers & AM_Modifier::Secondary) && active)
    {
        UNO_MenuCodes codes;
        UNO_MenuLabels labels;
        if (active->contextMenu(point, codes, labels))
        {
            if (!viewMan) return false;
            AM_Menu::Menu menu(viewMan);
            for (std::int32_t code : codes)
            {
                PaletteItem* item = findItem(code);
                // A code without a palette item has neither kind nor label and is passed over.
                if (!item) continue;
                const auto label = labels.find(code);
                // A label from the controller takes precedence over the item's own.
                const std::string text = label != labels.end() ? label->second : item->label.c_str();
                // Separators, plain texts and commands make it into the menu. Plain texts get an
                // action that does nothing, and other kinds, such as toggles and numbers, are left
                // out.
                if (item->kind == kSpacer)
                    menu.addSeparator();
                else if (item->kind == kPlain)
                    menu.addAction(text, [] {});
                else if (item->kind == kCommand)
                {
                    // The code is captured by value, because the loop variable is gone by the time
                    // the entry is chosen.
                    AM_Menu::Action* a = menu.addAction(text, [this, code] { itemChosen(code, 1); });
                    if (a) a->setEnabled(isItemAvailable(code, 1));
                }
            }
            viewMan->showMenuAt(point, modifiers, menu);
            return false;
        }
    }
    if (!active) return false;
    const bool taken =
        active->mouseDown(point, modifiers & AM_Modifier::Shift, modifiers & AM_Modifier::Secondary,
                          modifiers & AM_Modifier::Control);
    showControllerInfo();
    invalidate();
    return taken;
}

AM_DragResult AM_UnorderedSplineEditor::playMouseDrag(const vec2& point)
{
    dragged = true;
    // The drag distance that counts as 1. A value of 0 or less falls back to 200, which also rules
    // out a division by zero.
    const float m = mouseTravel > 0.0f ? mouseTravel : 200.0f;
    // Passes the travel since the press along with the position, upwards being positive: 50 pixels
    // up at a travel of 200 give 0.25.
    if (active) active->mouseDrag(point, (point.x - pressPoint.x) / m, -(point.y - pressPoint.y) / m);
    showControllerInfo();
    // Sent at each step, so bound parameters follow the drag and do not wait for the release.
    sendCurves();
    invalidate();
    return AM_DragResult::KeepPointer;
}

void AM_UnorderedSplineEditor::playMouseUp(const vec2& point)
{
    // The controller learns whether the pointer moved since the press and can tell a click from a
    // drag. The mark is therefore cleared after the call.
    if (active) active->mouseUp(point, dragged, 0);
    dragged = false;
    sendCurves();
    setupPalette();
    invalidate();
}

void AM_UnorderedSplineEditor::playDoubleClick(const vec2& point, std::uint32_t modifiers)
{
    // Swallows the second of two calls for the very same point: the first call handles it and
    // stores the point, the second only clears it. The value (-1, -1) stands for no stored point.
    if (point.x == doubleClickPoint.x && point.y == doubleClickPoint.y)
    {
        doubleClickPoint = {-1.0f, -1.0f};
        return;
    }
    doubleClickPoint = point;
    // timerTick counts this down and then forgets the point, so a later double click on the same
    // spot is handled again.
    doubleClickCountdown = 50;
    if (!active)
    {
        AM_STD::logPrintf("Doubleclick but no Controller");
        return;
    }
    if (!active->wantsDoubleClick(point, modifiers))
    {
        AM_STD::logPrintf("Doubleclick but Controller does not want it");
        return;
    }
    active->doubleClick(point);
    sendCurves();
    invalidate();
}

// Zooms around the pointer. With the full range, the pointer in the middle and a positive step, a
// quarter of the span goes, half from each side: 0 to 1 becomes 0.125 to 0.875. A negative step
// adds half the span in the same proportion, and the result is cut to 0 and 1.
void AM_UnorderedSplineEditor::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t, const vec2& point,
                                          bool)
{
    // Vertical movement counts first; the horizontal one is used when there is none.
    std::int32_t d = dy != 0 ? dy : dx;
    if (viewMan && viewMan->isNaturalScrolling()) d = -d;
    if (d == 0) return;
    const float x0 = bounds.x + insets[0];
    const float w = bounds.width - insets[0] - insets[2];
    vec2 p = point;
    // Within 20 pixels the last known pointer position is the anchor, so a slight shift between
    // wheel steps does not change the centre of the zoom.
    if (std::hypot(p.x - lastPointer.x, p.y - lastPointer.y) < 20.0f) p = lastPointer;
    float v = w > 0.0f ? (p.x - x0) / w : 0.0f;
    // Close to an edge that edge is held still: with v = 0 the start does not move at all, and
    // with v = 1 the end does not.
    if (v < 0.01f) v = 0.0f;
    if (v > 0.99f) v = 1.0f;
    const float span = zoomEnd - zoomStart;
    if (d < 0)
    {
        zoomStart -= span * v * 0.5f;
        zoomEnd += span * (1.0f - v) * 0.5f;
    }
    else
    {
        zoomStart += span * v * 0.25f;
        zoomEnd -= span * (1.0f - v) * 0.25f;
    }
    zoomEnd = std::min(zoomEnd, 1.0f);
    zoomStart = std::max(zoomStart, 0.0f);
    // Passes the range after clamping, so that the slider shows what is drawn.
    if (slider) slider->setMinMax(zoomStart, zoomEnd, static_cast<iRangeSliderClient*>(this));
    invalidate();
}

void AM_UnorderedSplineEditor::mouseMoved(const vec2&, const vec2& point)
{
    // draw hands the controller its colours and metrics, so nothing is asked of it until that has
    // happened once.
    if (!drawnOnce || !active) return;
    const bool redraw = active->mouseMoved(point, lastPointer, 0);
    showControllerInfo();
    const std::vector<UNO_Hint>& hints = active->getHints(point);
    bool changed = false;
    const std::size_t n = std::min<std::size_t>(hints.size(), kMaxHints);
    // Only grown here, so that each index in the loop exists. A list that has become shorter still
    // has its old length after the loop, which marks the change there before it is cut to n.
    hintTexts.resize(std::max(hintTexts.size(), n));
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::string text = hints[i].text ? hints[i].text : "";
        if (text == hintTexts[i]) continue;
        hintTexts[i] = text;
        if (i == 0) cursorName = hints[i].cursor;
        changed = true;
    }
    if (hintTexts.size() != n) changed = true;
    hintTexts.resize(n);
    if (viewMan) viewMan->setCursor(n > 0 ? viewMan->getCursor(cursorName.c_str()) : nullptr);
    // Most pointer moves change nothing on show; a repaint is asked for only when a hint is new or
    // the controller wants one.
    if (changed || redraw)
    {
        hovering = true;
        hoverPoint = point;
        invalidate();
    }
}

void AM_UnorderedSplineEditor::mouseExited(const vec2&, const vec2&)
{
    if (!drawnOnce) return;
    if (viewMan) viewMan->setCursor(nullptr);
    hovering = false;
    // draw shows the help box only for a non-empty list, so this removes it with the next paint.
    hintTexts.clear();
    invalidate();
}

bool AM_UnorderedSplineEditor::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    // These two keys switch the selection direction and are handled before the controller gets a
    // chance. Without a palette they are refused.
    if (code == 'h' || code == 'm')
    {
        if (!getPalette()) return false;
        const std::int32_t target = code == 'h' ? ToolCode::HSelect : ToolCode::Select;
        for (std::int32_t c : {ToolCode::Select, ToolCode::HSelect})
            if (PaletteItem* item = findItem(c)) item->currentMember = c == target;
        itemChosen(target, 1);
        return true;
    }
    if (!active) return false;
    // Records the bound curves for undo before the key can change them. The pending flag lets this
    // happen once and not again for each repeat of a held key.
    if (viewMan && !viewMan->isKeyUndoPending())
    {
        for (std::int32_t port : {kPortEditCurve, kPortGuide1, kPortGuide2, kPortGuide3})
            if (getPort(port) && getPort(port)->parameter >= 0) recordParameterUndo(port);
        viewMan->setKeyUndoPending(true);
    }
    // A key the controller does not use returns false before anything is sent.
    if (!active->keyDown(code, modifiers)) return false;
    sendCurves();
    setupPalette();
    invalidate();
    showControllerInfo();
    return true;
}

void AM_UnorderedSplineEditor::timerTick()
{
    // Counts to zero and then drops the point that playDoubleClick had stored.
    if (doubleClickCountdown > 0 && --doubleClickCountdown == 0) doubleClickPoint = {-1.0f, -1.0f};
    // The edit controller's tools are shown once it is active: a palette still laid out
    // without them (it was set up before) is set up again.
    if (isVisible(false) && getPalette() && active == editController.get())
        if (const PaletteItem* rotate = findItem(ToolCode::Rotate); rotate && !rotate->shown) setupPalette();
    if (positionsChanged)
    {
        // Cleared before the work starts, so positions that arrive meanwhile raise the mark again
        // for the next tick.
        positionsChanged = false;
        // The first entry with the selected mark wins, and if none has it, curve 0 is taken.
        std::int32_t selected = 0;
        for (std::int32_t i = 0; i < positionCount; ++i)
            if (positions[static_cast<std::size_t>(i)].flags & CurvePositionEntry::kSelected)
            {
                selected = i;
                break;
            }
        // Nothing is sent back for the positions, because they have just come in through their
        // port.
        selectCurve(selected, false);
        setupPalette();
        invalidate();
        sendCurves();
    }
    // Runs on every eleventh tick: the counter goes from 10 down to -1. During a drag it keeps
    // falling, so the icons are brought up to date on the first tick after the release.
    if (--iconCountdown < 0 && !dragged)
    {
        refreshPaletteIcons();
        iconCountdown = 10;
    }
}

// Draws a curve as a small SVG and gives it to a palette item. The work is done on a copy, because
// both the flags and the coordinates are changed on the way.
void AM_UnorderedSplineEditor::setItemIcon(const UnoSpline::Array& curve, std::int32_t code,
                                           std::int32_t colourSlot)
{
    PaletteItem* item = findItem(code);
    if (!item) return;
    auto copy = std::make_unique<UnoSpline::Array>(curve);
    // Selection marks are taken off, so that the icon does not depend on what is selected.
    for (std::int32_t i = 0; i < copy->size(); ++i)
        copy->points[i].flags &=
            static_cast<std::uint16_t>(~(UnoSpline::Flag::Selected | UnoSpline::Flag::SegmentSelected));
    const UnoSpline::Array::Rect box = copy->pointBounds();
    // Stretches the curve to a unit square: with x from 0.2 to 0.6 the factor is 2.5, and 0.4
    // becomes 0.5. A curve without height or width gets the factor 0 and ends up at 0 on that
    // axis, which avoids a division by zero.
    const float sx = box.width != 0.0f ? 1.0f / box.width : 0.0f,
                sy = box.height != 0.0f ? 1.0f / box.height : 0.0f;
    for (std::int32_t i = 0; i < copy->size(); ++i)
    {
        copy->points[i].x = (copy->points[i].x - box.x) * sx;
        copy->points[i].y = (copy->points[i].y - box.y) * sy;
    }
    // The icon is drawn in the editor's colour of the slot.
    const AM_Colour* colour = getColour(colourSlot);
    // The string is a variable of its own because the call below receives a pointer into it.
    const std::string stroke = colour ? "#" + colour->getHexText().substr(0, 6) : std::string();
    const std::string text = writeCurveSvg(*copy, 20.0f, 2.0f, colour ? stroke.c_str() : nullptr);
    // An icon of ours re-reads the text; a skin's icon of that name is never touched.
    for (const auto& own : icons)
        if (own.get() == item->icon)
        {
            own->rebuildFromText(text);
            return;
        }
    icons.push_back(std::make_unique<AM_View_SVG>(text));
    // The item holds a plain pointer while the icons list owns the object. The list can grow
    // without harm, since that moves the owning pointers and not the objects.
    item->icon = icons.back().get();
    item->iconLooked = true;
}

// Brings the icons of guides and shapes up to date and selects a tool that choose() left pending.
void AM_UnorderedSplineEditor::refreshPaletteIcons()
{
    bool changed = false;
    for (std::size_t g = 0; g < 3; ++g)
        if (guides[g]->differsFrom(*sentGuides[g]))
        {
            setItemIcon(*guides[g], ToolCode::Guide1 + static_cast<std::int32_t>(g),
                        16 + static_cast<std::int32_t>(g));
            *sentGuides[g] = *guides[g];
            sendPort(kPortGuide1 + static_cast<std::int32_t>(g), guides[g].get());
            changed = true;
        }
    bool visited = false;
    std::vector<std::unique_ptr<UnoSpline::Array>>& shapes = shapesController->shapes;
    // The codes of shapes count up from Shape01, and the second limit keeps them within the 128
    // tool codes.
    for (std::size_t k = 0; k < shapes.size() && ToolCode::Shape01 + static_cast<std::int32_t>(k) <= 127; ++k)
    {
        const std::int32_t code = ToolCode::Shape01 + static_cast<std::int32_t>(k);
        if (shapeIconRefresh && shapes[k])
        {
            visited = true;
            char name[32];
            std::snprintf(name, sizeof name, "Curve_Shape%d.svg", static_cast<int>(k + 1));
            // A cast of null gives null, so a missing view manager, a missing graphic and one that
            // is not an SVG all end here without touching the shape.
            if (dynamic_cast<AM_View_SVG*>(viewMan ? viewMan->findGraphic(name) : nullptr))
                shapes[k]->fitPointsInto({0.0f, 0.0f, 1.0f, 1.0f});
        }
        PaletteItem* item = findItem(code);
        const bool ours = item && std::any_of(icons.begin(), icons.end(),
                                              [&](const auto& own) { return own.get() == item->icon; });
        // An item whose icon is not one of ours gets a new one. One of ours is drawn again only
        // after the shapes have changed, which saves rebuilding them on each round.
        if (shapes[k] && item && (!ours || shapesController->shapesChanged))
        {
            setItemIcon(*shapes[k], code, 7);
            changed = true;
        }
    }
    // The one-time pass counts as done only if a shape was there to visit; with no shapes loaded
    // yet it stays due.
    if (visited) shapeIconRefresh = false;
    shapesController->shapesChanged = false;
    if (pendingSelection)
    {
        pendingSelection = false;
        // itemChosen sets up the palette itself, so the branch for changed icons is not needed in
        // this case.
        itemChosen(pendingCode, 1);
    }
    else if (changed)
        setupPalette();
}

// --- drawing ----------------------------------------------------------------------------------

UNO_ColourSet AM_UnorderedSplineEditor::colourSet() const
{
    UNO_ColourSet set;
    // Colours the skin does not define are left out, so a lookup by name can find nothing and has
    // to allow for that.
    for (std::int32_t i = 0; i < kColourCount; ++i)
        if (AM_Colour* c = getColour(i)) set[kColourNames[i]] = c;
    return set;
}

// Copies the layout properties and the two loop handle graphics to the controller. draw does this
// each time, so an edited property shows at the next repaint.
void AM_UnorderedSplineEditor::fillMetrics(UNO_ControllerMetrics& m)
{
    m.curveSeparation = curveSeparation;
    m.lineWidth = lineWidth;
    m.dotRadius = dotRadius;
    m.labelSize = labelSize;
    m.labelX = labelX;
    m.labelY = labelY;
    m.labelAlignment = labelAlignment;
    m.lineOverflow = lineOverflow;
    m.bandTop = bandTop;
    m.bandBottom = bandBottom;
    m.regionSize = regionSize;
    m.regionOffset = regionOffset;
    m.regionHandleWidth = regionHandleWidth;
    m.regionHandleSpread = regionHandleSpread;
    m.loopStartGraphic = getGraphic(3);
    m.loopEndGraphic = getGraphic(4);
}

void AM_UnorderedSplineEditor::draw(AM_Context& ctx)
{
    const AM_Rect& b = bounds;
    if (AM_Graphic* g = getGraphic(0)) g->paintFill(ctx, b, 0.0f, nullptr, nullptr);
    if (AM_Colour* c = getColour(1))
    {
        ctx.setColour(c);
        ctx.fillRect(b);
    }
    if (!active) return;
    // The active controller is held by its abstract type, which has no metrics, hence the cast to
    // the base class that has them.
    if (auto* base = dynamic_cast<UNO_Curve_BaseController*>(active)) fillMetrics(base->metrics);
    active->setup(viewMan, colourSet());
    editController->guides = guideList;
    // Given again at each paint, because the bounds, the insets or the zoom may have changed since
    // the last one. It has to come before the controller draws.
    active->setLayout(curveArea(), editCurve.get(), morphTarget.get(), zoomStart, zoomEnd);
    ctx.pushClip();
    // Keeps the controller's drawing two pixels away from the border. The clip is removed before
    // the help box, which uses the full width.
    ctx.intersectClip({b.x + 2, b.y + 2, b.width - 4, b.height - 4});
    active->draw(ctx);
    ctx.popClip();
    if (help && !hintTexts.empty())
    {
        const float h = static_cast<float>(hintTexts.size()) * 20.0f;
        // The help box goes to the half the pointer is not in, so it does not cover what it
        // explains. It is 20 pixels high for each hint, so two hints take 40.
        const bool top = hoverPoint.y > b.y + b.height / 2;
        const AM_Rect box{b.x, top ? b.y : b.y + b.height - h, b.width, h};
        if (getColour(12))
            ctx.setColour(getColour(12));
        else
            ctx.setColourRGBA32(0x00000040u);
        ctx.fillRect(box);
        ctx.setFontSize(12.0f);
        if (getColour(11))
            ctx.setColour(getColour(11));
        else
            ctx.setColourRGBA32(0xFFFFFFFFu);
        for (std::size_t i = 0; i < hintTexts.size(); ++i)
            ctx.drawTextWithoutBitmap(hintTexts[i].c_str(),
                                      {box.x, box.y + 20.0f * static_cast<float>(i), box.width, 20.0f}, 1, 0);
    }
    // From now on mouseMoved and mouseExited take part.
    drawnOnce = true;
}

// --- menus and properties --------------------------------------------------------------------------

bool AM_UnorderedSplineEditor::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    // The list is collected once and then kept. The menu receives the addresses of these strings,
    // and filling the list only while it is empty means that they do not move afterwards.
    if (compatibleModules.empty())
        if (AM_View_Interface* vi = engine())
            for (std::int32_t i = 0; i < vi->getNumParams(false); ++i)
            {
                const AM_ParamInfo* p = vi->getParamInfo(i, false);
                if (!p || p->kind != static_cast<std::uint32_t>(kParamKind_Complex) ||
                    std::strncmp(p->shortName, "CurveMD", sizeof p->shortName) != 0)
                    continue;
                const AM_ModuleTableEntry* m = vi->getModuleInfo(p->ownerIndex);
                if (!m) continue;
                const std::string name(m->shortName, strnlen(m->shortName, sizeof m->shortName));
                AM_STD::logPrintf("CompatibleModule: %s", name.c_str());
                compatibleModules.push_back(name);
            }
    if (!compatibleModules.empty())
    {
        AM_PopupEntries::addSeparator(vm);
        for (std::string& name : compatibleModules)
            vm.addPopupItem(0, kModuleCommand, name.c_str(), &name, 0, nullptr);
    }
    return topLevel ? vm.runMenu(0) : true;
}

bool AM_UnorderedSplineEditor::executeMenuCommand(const vec2& point, std::int32_t kind,
                                                  std::int32_t entryNumber, const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    if (kind == kEditMenuKind && entry.id == kModuleCommand && entry.value)
    {
        AM_STD::logPrintf("Assigning a compatible Module to SplineEditor");
        // The entry's value is the address of a string in compatibleModules, put there by
        // buildEditMenu.
        const auto* module = static_cast<const std::string*>(entry.value);
        AM_View_Interface* vi = engine();
        if (const AM_ParamInfo* p = vi ? vi->findParameter(module->c_str(), "CurveMD") : nullptr)
        {
            AM_ViewControl::connectParameterPort(kPortDescriptor, p);
            // With curve 0 already current, selectCurve(0) could return early and leave the ports
            // on the old module, so they are connected directly. From any other curve, selectCurve
            // does the connecting.
            if (currentCurve < 1)
                connectCurvePorts();
            else
                selectCurve(0, false);
        }
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

// Fills the caller's array, which needs room for 19 records, and returns that number. The records
// point at this editor's members and are valid only as long as the editor lives.
std::int32_t AM_UnorderedSplineEditor::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    std::int32_t n = 0;
    const char* const insetNames[4] = {"Left Inset", "Top Inset", "Right Inset", "Bottom Inset"};
    for (std::int32_t i = 0; i < 4; ++i)
        records[n++] = makePropertyRecord(P::kFloat, insetNames[i], &insets[i], 0, 50, 10, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Curve Separation", &curveSeparation, 0, 50, 10, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Line Width", &lineWidth, 1, 5, 2, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Dot Radius", &dotRadius, 2, 6, 3, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Grid X Label Size", &labelSize, 6, 12, 8, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Grid X Label X", &labelX, -50, 50, 4, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Grid X Label Y", &labelY, -25, 1000, 90, 1);
    records[n++] = makePropertyRecord(P::kInteger, "Grid X Label Alignment", &labelAlignment, 0, 1, 0, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Grid X Line Overflow", &lineOverflow, -25, 25, 0, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Grid Band Top", &bandTop, 0, 25, 0, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Grid Band Bottom", &bandBottom, 0, 25, 0, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Region Size", &regionSize, 0, 25, 0, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Region Offset", &regionOffset, 0, 5, 0, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Region Handle Width", &regionHandleWidth, 0, 24, 12, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Region Handle Spread", &regionHandleSpread, 0, 12, 6, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Mouse Travel", &mouseTravel, 50, 500, 200, 10);
    return n;
}

// --- wave import and wavetable export ------------------------------------------------------------

bool AM_UnorderedSplineEditor::pasteText(const std::string& text, UnoSpline::Array& curve)
{
    auto loader = std::make_unique<AM_WavLoader>();
    if (loader->runScript(1, AM_WavLoader::kFrameSize, text.c_str(),
                          static_cast<std::int32_t>(text.size())) != 0)
    {
        AM_STD::logPrintf("pasteText: %s", loader->infoText);
        return false;
    }
    if (loader->curves.empty()) return false;
    if (loader->curves.size() == 1)
    {
        curve.pasteCurve(*loader->curves.front());
        return true;
    }
    // Plain pointers will do: the loader owns the curves until this method returns, and setCurves
    // copies them.
    std::vector<const UnoSpline::Array*> list;
    for (const auto& c : loader->curves)
        list.push_back(c.get());
    setCurves(list);
    return true;
}

void AM_UnorderedSplineEditor::dropOver(AM_DragDrop::RoutedDrop& drop)
{
    // Reset first, so that an early return leaves an answer that offers nothing.
    drop.answer = AM_DragDrop::DropQuery{};
    if (!active || !AM_DragDrop::chooseDropEffect(drop.answer, drop.session,
                                                  AM_DragDrop::kUnpack | AM_DragDrop::kCopy, true))
        return;
    drop.answer.count = UNO_Curve_BaseController::countPasteItemsOnClipboard(drop.session.items);
    if (drop.answer.count != 0) drop.answer.text = "Load Curve";
}

void AM_UnorderedSplineEditor::dropHere(AM_DragDrop::RoutedDrop& drop)
{
    if (viewMan) dropItems(drop.session.items, viewMan->dropPoint(drop));
}

// Takes a drop onto the curve under the pointer, or onto the edit curve if there is none.
// pasteIntoCurve receives the handler, through which text and wave files come back to this
// editor's own paste methods.
bool AM_UnorderedSplineEditor::dropItems(const AM_Clipboard::Items& items, const vec2& point)
{
    // A sound set being installed, or a library that scans, takes no drop.
    if (!viewMan || viewMan->dropsBlocked() || !active) return false;
    UnoSpline::Array* target = active->curveAt(point);
    if (!target) target = editCurve.get();
    Standard_UNO_Edit_OSM_Handler handler(*this);
    if (!UNO_Curve_BaseController::pasteIntoCurve(items, *target, &handler)) return false;
    if (UNO_Curve_BaseController::clipboardPasteKind(items) == 3 && import.panelOpen)
    {
        setupPalette();
        import.dropPoint = point;
    }
    sendCurves();
    invalidate();
    return true;
}

// Loads a wave and fits it to a curve. Samples and rate stay in the editor, so that kImportDo can
// fit them again with other settings. The result tells whether the file could be read; a fit that
// fails afterwards still gives true.
bool AM_UnorderedSplineEditor::pasteWave(const std::string& utf8Path, UnoSpline::Array* curve)
{
    auto loader = std::make_unique<AM_WavLoader>();
    if (!loader->readWave(utf8Path.c_str()) || loader->audio.getChannels() < 1 ||
        loader->audio.getFrames() < 1)
    {
        AM_STD::logPrintf("Can't load wavefile");
        import.panelOpen = import.waveLoaded = false;
        return false;
    }
    // Takes the first channel only, whatever the file holds.
    const float* s = loader->audio.channel(0);
    wave.assign(s, s + loader->audio.getFrames());
    waveRate = loader->audio.getSampleRate();
    import.waveLoaded = true;
    // Runs after waveLoaded has been set, because a failed fit clears that mark again.
    importWave(curve);
    return true;
}

// Fits the loaded wave either to one curve or, if it is long, to the whole set. A null curve means
// the edit curve. The steps depend on their order: first the length is cut, then the level is
// evened out, then the length decides between the two ways.
void AM_UnorderedSplineEditor::importWave(UnoSpline::Array* curve)
{
    UnoSpline::Array& target = curve ? *curve : *editCurve;
    // Gives up the import: the panel closes and a new file is needed before kImportDo works again.
    const auto forget = [this]
    {
        import.panelOpen = import.waveLoaded = import.severalCurves = false;
        setupPalette();
        invalidate();
    };
    try
    {
        if (wave.size() > 64000)
        {
            wave.resize(64000);
            const auto answer =
                askChoice("Sample too large to import",
                          "Continue with truncated version of 64000 samples? This can sometimes "
                          "take a while...",
                          {"Cancel", "Continue"});
            // Anything but the second button cancels, closing the box included.
            if (answer != std::optional<std::size_t>(1))
            {
                AM_STD::logPrintf("Cancelled");
                forget();
                return;
            }
        }
        float peak = 0.0f;
        for (float v : wave)
            peak = std::max(peak, std::fabs(v));
        // Brings the loudest sample to 1: a peak of 0.5 doubles them all. Silence is left as it
        // is, since there is nothing to divide by.
        if (peak > 0.0f && peak != 1.0f)
            for (float& v : wave)
                v *= 1.0f / peak;
        const auto n = static_cast<std::int64_t>(wave.size());
        // A line needs two samples; with fewer, the target stays unchanged.
        if (n < 2) return;
        // A long wave becomes several curves, and the target passed in is not used.
        if (n > WaveImport::kLongWave)
        {
            import.severalCurves = true;
            importWaveToCurveSet();
            return;
        }
        import.severalCurves = false;
        // Fitted into a separate array, so that a failed fit leaves the target as it was.
        auto fitted = std::make_unique<UnoSpline::Array>();
        const auto line =
            UNO_WaveTransfer::cycleToPolyline(wave.data(), n, import.optimiseEnds, import.optimisePhase);
        if (!UNO_WaveTransfer::fitPolyline(line, import.method,
                                           UNO_WaveTransfer::tolerance(import.toleranceIndex),
                                           import.maxPoints, *fitted))
        {
            import.panelOpen = import.waveLoaded = false;
            return;
        }
        target = *fitted;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("this crashes: %s", e.what());
        AM_ViewMan::showMessageBoxText(
            "File Import Failes", "This File has some properties that the converter can not (yet) handle.",
            MessageBoxButtons::OK, MessageBoxIcon::Error);
        forget();
    }
}

// Cuts a long wave into frames, fits each frame to a curve and spreads the curves over the set. If
// the import reports an error or fewer than two curves come out, the present set stays.
void AM_UnorderedSplineEditor::importWaveToCurveSet()
{
    // Files without a usable rate are treated as 44100.
    const std::int32_t rate = waveRate < 1 ? 44100 : waveRate;
    AM_STD::logPrintf("wavefile_2_multiple %d %d", static_cast<int>(wave.size()), rate);
    WaveImportSettings settings;
    settings.maxFrames = std::clamp(import.maxFrames, 2, 16);
    settings.precision = std::clamp(import.precision, 0, 3);
    settings.pitchOrAll = import.pitchOrAll;
    // Values outside 1 to 4 become 0 and are not moved to the nearest limit, unlike the two
    // settings clamped above.
    settings.dissimilarity =
        import.dissimilarity >= 1 && import.dissimilarity <= 4 ? import.dissimilarity : 0;
    const WaveImportResult result = WaveImport::run(wave, rate, settings);
    if (!result.ok)
    {
        AM_STD::logPrintf("wave import: %s", result.error.c_str());
        return;
    }
    std::vector<std::unique_ptr<UnoSpline::Array>> made;
    for (const WaveImportFrame& frame : result.frames)
    {
        if (made.size() >= static_cast<std::size_t>(kMaxCurvePositions)) break;
        std::vector<float> cycle(frame.samples.begin(), frame.samples.end());
        const auto line = UNO_WaveTransfer::cycleToPolyline(
            cycle.data(), static_cast<std::int64_t>(cycle.size()), import.optimiseEnds, import.optimisePhase);
        auto fitted = std::make_unique<UnoSpline::Array>();
        // A frame that cannot be fitted is left out, and the others still make up the set.
        if (!UNO_WaveTransfer::fitPolyline(line, import.method,
                                           UNO_WaveTransfer::tolerance(import.toleranceIndex),
                                           import.maxPoints, *fitted))
        {
            import.panelOpen = import.waveLoaded = false;
            continue;
        }
        // Used as the key for sorting below. The final places come from setCurves, which spaces
        // the curves evenly: frames at 0, 10 and 100 end up at 0, 50 and 100.
        fitted->morphPercent = std::clamp(frame.position, 0, 100);
        made.push_back(std::move(fitted));
    }
    // Stable, so that frames with the same position keep the order in which the import gave them.
    std::stable_sort(made.begin(), made.end(),
                     [](const auto& a, const auto& b) { return a->morphPercent < b->morphPercent; });
    if (made.size() < 2) return;
    std::vector<const UnoSpline::Array*> list;
    for (const auto& c : made)
        list.push_back(c.get());
    setCurves(list);
}

// Renders all curves in the order of their positions and writes them to a new file in the Export
// folder. Each problem with a folder or a file ends in a message and an early return.
void AM_UnorderedSplineEditor::exportWavetable()
{
    namespace fs = std::filesystem;
    AM_View_Interface* vi = engine();
    const std::vector<std::int32_t> order = orderCurvesByPosition(positions.data(), positionCount);
    std::vector<std::unique_ptr<UnoSpline::Array>> curves;
    std::vector<const UnoSpline::Array*> list;
    std::vector<float> at;
    auto work = std::make_unique<UnoSpline::Array>();
    for (std::int32_t i : order)
    {
        // Read from the engine, because the editor itself holds no more than the current curve and
        // the next. The curve number counts from one here too.
        readEngineCurve(vi, descriptor, i + 1, *work);
        curves.push_back(std::make_unique<UnoSpline::Array>(*work));
        // Points at the stored copy and not at work, which the next round overwrites.
        list.push_back(curves.back().get());
        // Kept in step with the list: entry k is the position of curve k.
        at.push_back(positions[static_cast<std::size_t>(i)].position);
    }
    const std::vector<float> frames = UNO_WaveTransfer::renderFrames(list, at);
    static const char kFailed[] = "Wavetable Export failed";
    std::optional<fs::path> folder;
    // A folder set in advance replaces the search for the usual one.
    if (!exportFolderOverride.empty())
        folder = fs::path(exportFolderOverride);
    else
        folder = SFindDirectory(DirectoryType::Wavetables, 0, "ostra", "", "", 0);
    if (!folder)
    {
        showFailure(kFailed, "Can't create path to Wavetable Directory.");
        return;
    }
    const fs::path exportDir = *folder / "Export";
    std::error_code error;
    // The form with an error code reports trouble through its argument and does not throw; the
    // calls below use it as well.
    const bool exists = fs::exists(exportDir, error);
    // Either the Export folder is already there, and is checked itself below, or the parent has to
    // be writable so that it can be made.
    if (exists || UNO_WaveTransfer::hasWritePermission(*folder))
    {
        if (exists)
        {
            AM_STD::logPrintf("boost::filesystem::exists(ExportDir)");
            if (!UNO_WaveTransfer::hasWritePermission(exportDir))
            {
                AM_STD::logPrintf("!hasWritePermission( ExportDir )");
                showFailure(kFailed, "Missing File Permission to " + exportDir.string());
                return;
            }
        }
        if (fs::create_directories(*folder, error)) AM_STD::logPrintf("Created Wavetables Directory");
        // create_directories returns false both when the folder already exists and when it fails,
        // so the error code has to be asked.
        if (error)
        {
            showFailure(kFailed, "Missing File Permission to create " + folder->string());
            return;
        }
        if (fs::create_directory(exportDir, error)) AM_STD::logPrintf("Created Export Directory");
        // Tests the outcome and not the call: this covers a failed creation as well as a plain
        // file of the same name.
        if (!fs::is_directory(exportDir, error))
        {
            showFailure(kFailed, "Missing File Permission to create " + exportDir.string());
            return;
        }
    }
    else
    {
        showFailure(kFailed, "Missing File Permission to " + folder->string());
        return;
    }
    const std::optional<fs::path> file = UNO_WaveTransfer::exportPath(exportDir, std::time(nullptr));
    if (!file)
    {
        showFailure(kFailed, "Missing File Permission to create " + exportDir.string());
        return;
    }
    AM_STD::logPrintf("Wavetable Export path: '%s'", file->string().c_str());
    if (!UNO_WaveTransfer::writeWavetable(*file, frames))
    {
        showFailure(kFailed, "Missing File Permission to create " + file->string());
        return;
    }
    // The second button opens the file's place in the shell; the first one and closing the box
    // only confirm.
    if (askChoice("Wavetable Exported", file->string(), {"OK", "Show..."}) == std::optional<std::size_t>(1))
        AM_FilesystemSupport::revealInShell(*file);
}
