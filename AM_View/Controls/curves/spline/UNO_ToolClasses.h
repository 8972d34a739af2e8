/*
 * Declares the spline editor's gesture tools and the helpers they share. UNO_AnsweringTool fixes a
 * tool's answers on axis lock, restoring and snapping through template arguments, and can be laid
 * over a family base that holds the segment, the point range or the grid rectangle. In a gesture
 * the editor first tells the tool what was hit, through setPointIndex, setSegment or setHandle,
 * and then sends press, drag and release. The tools change the curve held by their common base
 * class in place. Indices start at -1, meaning nothing has been hit yet.
 */
#pragma once

#include "UNO_Edit.h"

#include "DovuvUzuzuzuFrame/CurveFitter.h"

#include <functional>
#include <vector>

// The editor's further tools as the framework sees them: their cursors and hints per hit
// kind and their answers to the editor's questions (axis lock, restoring the curve,
// snapping). Their gestures are their own and arrive with them.

// A row of a tool's cursor table.
struct UNO_CursorRow
{
    // Compared with the hit kind the editor asks about; fromTable takes the first row that
    // matches.
    std::int32_t kind;
    const char* cursor;
    const char* hint;
};

// A tool whose framework answers are fixed per class.
template <bool Locks, bool Restores, bool SnapsPress, bool SnapsDrag, typename Base = Abstract_UNO_Edit>
class UNO_AnsweringTool : public Base
{
public:
    // The template arguments come in the order of these four answers. UNO_Point_Tool with <true,
    // true, false, true> follows the axis lock, has the curve restored on drag, and snaps on drag
    // but not on press.
    bool followsAxisLock() const override { return Locks; }
    bool restoresCurveOnDrag() const override { return Restores; }
    bool snapsOnPress() const override { return SnapsPress; }
    bool snapsOnDrag() const override { return SnapsDrag; }

protected:
    template <std::size_t N>
    const char* fromTable(const UNO_CursorRow (&rows)[N], std::int32_t kind, std::string& cursor) const
    {
        for (const UNO_CursorRow& r : rows)
            if (r.kind == kind)
            {
                // cursor is written only on a match here; otherwise the fallback below decides
                // what becomes of it.
                cursor = r.cursor;
                return r.hint;
            }
        // The qualified name makes this a non-virtual call straight to the root class, so an
        // override of getCursorAndHint in a family class used as Base would be passed over.
        return Abstract_UNO_Edit::getCursorAndHint(kind, cursor);
    }
};

// Variadic because the preprocessor splits arguments at commas inside braces. Each use gives the
// class its own static table, built at the first call. Place it in a public section, since it
// expands to a member function.
#define UNO_TOOL_CURSORS(...)                                                                                \
    const char* getCursorAndHint(std::int32_t kind, std::string& cursor) const override                      \
    {                                                                                                        \
        static const UNO_CursorRow rows[] = {__VA_ARGS__};                                                   \
        return this->fromTable(rows, kind, cursor);                                                          \
    }

// Intermediate classes of tool families.
// Holds the segment under the pointer and writes the handle pairs the curvature tools
// compute (fractions of the segment's box).
class UNO_Segment_Standard_Tool : public Abstract_UNO_Edit
{
public:
    // Indices of the segment's two end points, set by setSegment before the press.
    std::int32_t first = -1, second = -1;
    float shape = 0.0f; // the drag parameter at the press

    // The position along the segment is dropped here; a tool that needs it, such as
    // UNO_Segment_Cut_Tool, has its own override.
    void setSegment(std::int32_t a, std::int32_t b, float) override
    {
        first = a;
        second = b;
    }
    bool click() override;
    // Every selected segment when the pressed one is selected, else the pressed one.
    void setSegmentHandles(UNO_ToolPoint out, UNO_ToolPoint in);

protected:
    bool validSegment() const;
    bool rising() const;
};

// Finds the stretch around the pressed point and hands every drag step to process.
class UNO_SelectionProcessorTool : public Abstract_UNO_Edit
{
public:
    // The coordinates of the hit point itself, not of the pointer. Movement is measured from here,
    // so a press slightly beside the point makes it jump to the pointer at the first drag step.
    UNO_ToolPoint pressPoint;
    std::int32_t hitIndex = -1;
    // First and last index of the stretch, both inclusive. It takes in the hit point's neighbours,
    // which serve as fixed ends for the warps.
    std::int32_t rangeStart = 0, rangeEnd = 0;
    // Stays false for a missing point and for the curve's end points; mouseDown returns it and
    // mouseDrag refuses to work without it.
    bool valid = false;
    // At most one of these is true: exactly one when a single neighbour of the hit point is
    // selected, none when both or neither are.
    bool startAtHit = false, endAtHit = false;

    // Must be called before mouseDown, which relies on the index and range found here.
    void setPointIndex(std::int32_t k) override;
    bool mouseDown(UNO_ToolPoint p) override;
    bool mouseDrag(UNO_ToolPoint p) override;
    // Called by mouseDrag with a curve present and valid set, so overrides use *curve unchecked.
    // They apply the whole movement since the press, which is why the tools built on this class
    // ask for the curve to be restored between steps.
    virtual void process(UNO_ToolPoint) {}
    // The run is the stretch cut off at the hit point where that point is an edge of the
    // selection. With hit point 4, range 2 to 6 and startAtHit set, the run is 4 to 6.
    std::int32_t runFirst() const { return startAtHit ? hitIndex : rangeStart; }
    std::int32_t runLast() const { return endAtHit ? hitIndex : rangeEnd; }
};

// c with bias(a, c) = b, by bisection in the bracket [0.5, 0.9999] (a <= b) or [1e-5, 0.5].
double solveBias(double a, double b);
// Bends u within 0 to 1 while keeping 0 and 1 in place. c = 0.5 changes nothing, a larger c lifts
// the values between and a smaller one lowers them; u = 0.5 lands exactly on c. Keep c strictly
// between 0 and 1, or the denominator can reach zero at an end.
double biasCurve(double u, double c);

// A forward declaration is enough here, as this header handles the grid only through pointers.
class Abstract_UNO_Grid;
// Draws on the editor's grid: the gesture's rectangle covers whole grid cells. Without a
// grid a grid tool changes nothing.
class UNO_Grid_Based_Tool : public Abstract_UNO_Edit
{
public:
    const Abstract_UNO_Grid* grid = nullptr; // not owned
    UNO_ToolPoint pressPos;
    UNO_ToolRect rect;
    UNO_ToolRect curveBox;
    bool dragDown = false, dragLeft = false;

    // Empty by default; the grid tools below put their drawing here.
    virtual void process(UNO_ToolPoint) {}
    // Null is allowed and leaves the tool without effect. The grid has to outlive its use here or
    // be replaced through another call.
    virtual void setGrid(const Abstract_UNO_Grid* g) { grid = g; }
    bool mouseDown(UNO_ToolPoint p) override;
    bool mouseDrag(UNO_ToolPoint p) override;
    bool mouseUp(UNO_ToolPoint p) override;
    bool getSelectionRect(UNO_ToolRect& out) const override;

protected:
    // The cells spanned by a and b, within the curve's box.
    UNO_ToolRect gridRect(UNO_ToolPoint a, UNO_ToolPoint b) const;
};

// Wraps a command on the whole curve as a tool: a callable that does the work and an optional one
// that tells whether it applies.
class iUNO_FunctionTool : public Abstract_UNO_Edit
{
public:
    using Action = std::function<void(UnoSpline::Array&)>;
    using Predicate = std::function<bool(UnoSpline::Array&)>;
    Action action;
    Predicate predicate;

    // True means the action was called, not that it changed something; a missing action or curve
    // gives false.
    virtual bool runAction()
    {
        if (!action || !curve) return false;
        action(*curve);
        return true;
    }
    // Without a predicate or a curve the answer is true, so a tool can report itself as applicable
    // and runAction can still return false.
    virtual bool testPredicate() { return !predicate || !curve || predicate(*curve); }
};

// Snaps while dragging but not on press, so picking up a point does not by itself pull it to a
// snap position.
class UNO_Point_Tool : public UNO_AnsweringTool<true, true, false, true>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.Arrow", "Click & drag: Move points (multiple if selected)."})
    UNO_ToolPoint start;
    std::int32_t pointIndex = -1;
    std::int32_t moveMode = 0; // the curve's MoveMode
    // The clone fields mark an index run by its first and last point.
    bool cloneRun = false;
    std::int32_t cloneFirst = 0, cloneLast = 0;

    void setPointIndex(std::int32_t i) override { pointIndex = i; }
    bool mouseDown(UNO_ToolPoint p) override;
    bool mouseDrag(UNO_ToolPoint p) override;
    bool mouseUp(UNO_ToolPoint p) override;
    // The editor's squeeze/trim/stop command value (0..3) as the move mode.
    void setSqueezeTrimStop(std::int32_t value);
};
// Unlike the point tool it does not ask for the curve to be restored, so a drag step starts from
// the handle as the previous step left it.
class UNO_PointHandle_Tool : public UNO_AnsweringTool<true, false, false, false>
{
public:
    UNO_TOOL_CURSORS({0, "System.PointingHand", "Click & drag: Move bezier handle to change curvature."})
    UNO_ToolPoint pressPos;
    std::int32_t pointIndex = -1;
    // Tells which handle of the point is meant; setHandle replaces the default together with the
    // index.
    std::int32_t handleKind = 2;

    void setHandle(std::int32_t i, std::int32_t kind) override
    {
        pointIndex = i;
        handleKind = kind;
    }
    // Only remembers the position; the curve stays untouched until the first drag step.
    bool mouseDown(UNO_ToolPoint p) override
    {
        pressPos = p;
        return true;
    }
    bool mouseDrag(UNO_ToolPoint p) override;
};
// The two rows give hit kinds 0 and 3 different cursors and hints, because a point and its vector
// react differently to the same press.
class UNO_MorphVector_Tool : public UNO_AnsweringTool<true, false, false, false>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.MorphVector",
                      "Click: Add or delete MorphVector. Right-click & drag: Move point."},
                     {3, "System.PointingHand", "Click: Move MorphVector."})
    std::int32_t pointIndex = -1;

    void setHandle(std::int32_t i, std::int32_t kind) override;
    bool mouseDown(UNO_ToolPoint p) override;
    bool mouseDrag(UNO_ToolPoint p) override;
    bool mouseUp(UNO_ToolPoint p) override;
    bool click() override;
};
// Works through dragDelta, so it receives the movement as a difference and keeps no press position
// of its own.
class UNO_HandleRotate_Tool : public UNO_AnsweringTool<true, true, false, true>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.HandleRotate",
                      "Click & drag: Rotate point handles (multiple if selected)."})
    bool dragDelta(float dx, float dy) override;
    bool click() override;
};
// Kinds 1 and 4 share the paint cursor, while kind 0 announces moving points, so this tool's hint
// depends on what lies under the pointer.
class UNO_Paint_Tool : public UNO_AnsweringTool<false, true, false, false>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.Arrow", "click & drag: Move points (multiple if selected)."},
                     {1, "ZizAvarezAzir.Paint", "click & drag: Paint freeform curve"},
                     {4, "ZizAvarezAzir.Paint", "click & drag: Paint freeform curve"})
    UNO_ToolPoint pressPos;
    std::int32_t simplifiedUpTo = -1;
    // Collects the gesture's positions, which strokeToCurve takes without arguments and so reads
    // from here.
    std::vector<UNO_ToolPoint> stroke;

    bool mouseDown(UNO_ToolPoint p) override;
    bool mouseDrag(UNO_ToolPoint p) override;
    bool mouseUp(UNO_ToolPoint p) override;

private:
    UNO_ToolPoint clampToCurve(UNO_ToolPoint p) const;
    bool paintPoint(float x, float y);
    void strokeToCurve();
};
class UNO_PointAdd_Tool : public UNO_AnsweringTool<true, true, false, true>
{
public:
    UNO_TOOL_CURSORS({4, "ZizAvarezAzir.AddPoints", "Click & drag: Add new points."})
    std::int32_t addedIndex = -1;

    // Press and drag share addPoint, so a press without any drag is handled too. The tool also
    // asks for the curve to be restored on drag, which keeps a step from building on the point
    // added by the one before.
    bool mouseDown(UNO_ToolPoint p) override { return addPoint(p); }
    bool mouseDrag(UNO_ToolPoint p) override { return addPoint(p); }

private:
    bool addPoint(UNO_ToolPoint p);
};
class UNO_pointSplitTool : public UNO_AnsweringTool<false, true, false, false>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.SplitPoints",
                      "Click & drag up: Split point in two and then move them apart horizontally"})
    bool dragDelta(float dx, float dy) override;
};
// Acts on the press alone, which is why it snaps on press and has no drag handler.
class UNO_Segment_Cut_Tool : public UNO_AnsweringTool<false, false, true, false>
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.CutSegment", "Click: Split segment with new point."})
    std::int32_t first = -1, second = -1;
    // Place of the cut along the segment, with the middle as the default until setSegment supplies
    // the hit position.
    float cutT = 0.5f;

    void setSegment(std::int32_t a, std::int32_t b, float t) override
    {
        first = a;
        second = b;
        cutT = t;
    }
    bool mouseDown(UNO_ToolPoint p) override;
};
// Accepts a point or a segment as its target: a point gives a run of one index, a segment a run of
// two.
class UNO_ExpoFormTool : public UNO_AnsweringTool<false, true, false, true>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.ExpoForm", "Click & drag: Exponentially Form selection or segments."},
                     {1, "ZizAvarezAzir.ExpoForm", "Click & drag: Exponentially Form selection or segments."})
    UNO_ToolRect runRect;
    CurveFitter fitter;
    UNO_ToolPoint k1, k2; // reference knots, computed on first use
    bool referenceReady = false;
    bool falling = false;
    std::int32_t runFirst = 0, runLast = 0;

    void setPointIndex(std::int32_t k) override { runFirst = runLast = k; }
    void setSegment(std::int32_t a, std::int32_t b, float) override
    {
        runFirst = a;
        runLast = b;
    }
    bool mouseDown(UNO_ToolPoint p) override;
    // Drag and release go through the same form call and differ in the final flag and the value
    // returned, so a release without a drag still shapes the run.
    bool mouseDrag(UNO_ToolPoint p) override
    {
        form(p, false);
        return false;
    }
    bool mouseUp(UNO_ToolPoint p) override
    {
        form(p, true);
        return true;
    }

private:
    void computeReferenceKnots();
    void form(UNO_ToolPoint p, bool final);
};

using UNO_CurvatureBase = UNO_AnsweringTool<false, true, false, false, UNO_Segment_Standard_Tool>;
// The curvature tools share setSegment, click and setSegmentHandles from the family base. They
// react to hit kind 1, ignore the axis lock and snapping, and have the curve restored on drag, so
// each step is worked out from the state at the press.
class UNO_Segment_L_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.Curve_L", "Click & drag: Change curvature in L-shape."})
    bool mouseDown(UNO_ToolPoint p) override;
    bool dragDelta(float dx, float dy) override;
};
class UNO_Segment_Lpointy_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.Curve_Lpointy", "Click & drag: Change curvature in pointy L-shape."})
    bool mouseDown(UNO_ToolPoint p) override;
    bool dragDelta(float dx, float dy) override;
};
class UNO_Segment_Lsharp_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.Curve_Lsharp", "Click & drag: Change curvature in sharp L-shape."})
    bool mouseDown(UNO_ToolPoint p) override;
    bool dragDelta(float dx, float dy) override;
};
class UNO_Segment_S_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.Curve_S", "Click & drag: Change curvature in S-shape."})
    bool mouseDown(UNO_ToolPoint p) override;
    bool dragDelta(float dx, float dy) override;
};
class UNO_Segment_Ssharp_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.Curve_Ssharp", "Click & drag: Change curvature in sharp S-shape."})
    bool mouseDown(UNO_ToolPoint p) override;
    bool dragDelta(float dx, float dy) override;
};
// Keeps a second drag parameter, shapeY, beside the inherited shape, where its sibling tools add
// none.
class UNO_Segment_Q_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "System.PointingHand", "Click & drag: Change curvature in quadric shape."})
    float shapeY = 0.0f;
    bool mouseDown(UNO_ToolPoint p) override;
    bool dragDelta(float dx, float dy) override;
};

using UNO_LockingProcessor = UNO_AnsweringTool<true, true, false, true, UNO_SelectionProcessorTool>;
using UNO_FreeProcessor = UNO_AnsweringTool<false, true, false, true, UNO_SelectionProcessorTool>;
// Works on runFirst to runLast, so the hit point can be an edge of what is scaled, whereas the
// warps below use the full range with the hit point inside it.
class UNO_ScaleTool : public UNO_LockingProcessor
{
public:
    UNO_TOOL_CURSORS(
        {0, "ZizAvarezAzir.Scale",
         "Click & drag: Scale selected Segments using leftmost, rightmost, highest and lowest points."})
    void process(UNO_ToolPoint p) override;
};
class UNO_LinWarpTool : public UNO_LockingProcessor
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.WarpLinear",
                      "Click & drag: Warp (linear) selection (all if unselected)."})
    void process(UNO_ToolPoint p) override;
};
class UNO_WarpTool : public UNO_LockingProcessor
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.WarpCubic",
                      "Click & drag: Warp (cubic) selection (all if unselected)."})
    void process(UNO_ToolPoint p) override;
};
class UNO_ExpLogWarpTool : public UNO_LockingProcessor
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.WarpExpo",
                      "Click & drag: Warp (exponential) selection (all if unselected)."})
    void process(UNO_ToolPoint p) override;
};
// Reads the pointer's x only, so following an axis lock would add nothing; hence the free variant.
class UNO_RotateTool : public UNO_FreeProcessor
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.Rotate",
                      "Click & drag horizontally: Rotate selection (all if unselected)."})
    void process(UNO_ToolPoint p) override;
};
class UNO_MultiplyTool : public UNO_FreeProcessor
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.Multiply",
                      "Click & drag horizontally: Clone selection. With Option: Clone & Place"})
    void process(UNO_ToolPoint p) override;
};
// Has no cursor table, so its cursor and hint come from the root class. It overrides dragDelta
// instead of process, which leaves the inherited mouseDrag calling an empty step.
class UNO_PinchTool : public UNO_FreeProcessor
{
    bool dragDelta(float dx, float dy) override;
};

using UNO_GridToolBase = UNO_AnsweringTool<true, true, false, false, UNO_Grid_Based_Tool>;
// The grid tools decline snapping because their rectangle already covers whole cells.
class UNO_Grid_Step_Tool : public UNO_GridToolBase
{
public:
    UNO_TOOL_CURSORS({4, "ZizAvarezAzir.GridStep", "Click & drag: Draw horizontal Lines on Grid"})
    void process(UNO_ToolPoint p) override;
};
class UNO_Grid_Move_Y_Tool : public UNO_GridToolBase
{
public:
    UNO_TOOL_CURSORS({4, "ZizAvarezAzir.GridMoveY",
                      "Click & drag: Move everything inside Grid Column up or down"})
    void process(UNO_ToolPoint p) override;
};
// The shape comes from UNO_Shapes_EditController::selectTool, which also switches autoFlip; the
// pointer is null until a shape has been chosen.
class UNO_Place_A_Shape_Tool : public UNO_GridToolBase
{
public:
    UNO_TOOL_CURSORS({4, "System.PointingHand", "Click & drag: Place selected Shape into Grid Cells."})
    const UnoSpline::Array* shape = nullptr; // not owned
    bool autoFlip = true;
    void process(UNO_ToolPoint p) override;
};
class UNO_Function_Tool : public UNO_AnsweringTool<true, true, false, false, iUNO_FunctionTool>
{
public:
    // secondIndex is -1 for a point target and holds the far end for a segment target.
    std::int32_t pointIndex = -1, secondIndex = -1;
    std::int32_t mode = 0; // 0 whole curve, 1 the point under the pointer, 2 each selected run
    std::int32_t keyCode = 0, keyModifiers = 0;

    // Creates a tool without an action, for which runAction returns false until one is assigned.
    UNO_Function_Tool() = default;
    UNO_Function_Tool(std::int32_t m, Action a, Predicate p = {}) : mode(m)
    {
        // Assigned in the body because action and predicate belong to a base class and cannot
        // appear in this initialiser list.
        action = std::move(a);
        predicate = std::move(p);
    }
    UNO_Function_Tool(std::int32_t m, Action a, std::int32_t key, std::int32_t modifiers)
        : mode(m), keyCode(key), keyModifiers(modifiers)
    {
        action = std::move(a);
    }
    void setPointIndex(std::int32_t i) override
    {
        pointIndex = i;
        // Cleared so that the end of an earlier segment does not linger and make a point look like
        // a segment.
        secondIndex = -1;
    }
    void setSegment(std::int32_t a, std::int32_t b, float) override
    {
        pointIndex = a;
        secondIndex = b;
    }
    bool mouseDown(UNO_ToolPoint p) override;
    // Ignores the position: only the predicate decides.
    bool isApplicable(UNO_ToolPoint) override { return testPredicate(); }
};

#undef UNO_TOOL_CURSORS

// Shapes the runs of selected segments into half sine waves.
void sinOMatic(UnoSpline::Array& curve);

// A curve slot of the editor: its order key and flags (bit 0: in use).
struct UNO_CurveSlot
{
    // Sort key for sortedCurveSlots; negative values are possible, as it is signed.
    std::int32_t key = 0;
    std::uint32_t flags = 0;
};
// The indices of the used slots by ascending key; equal keys keep their order.
std::vector<std::int32_t> sortedCurveSlots(const UNO_CurveSlot* slots, std::int32_t count);
