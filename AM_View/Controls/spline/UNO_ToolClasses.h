/*
 * Gives each curve-editing tool its fixed answers to the framework: whether it follows the axis
 * lock, restores the curve on a drag and snaps on press or on drag, and which cursor and hint it
 * shows. The four booleans are template arguments of UNO_AnsweringTool, so a tool picks its
 * behaviour through its base class. Cursor and hint come from a small table that UNO_TOOL_CURSORS
 * puts into the class; fromTable searches it by hit kind and falls back to Abstract_UNO_Edit. The
 * family classes in between add virtual hooks with default bodies.
 */
#pragma once

#include "UNO_Edit.h"

// The editor's further tools as the framework sees them: their cursors and hints per hit
// kind and their answers to the editor's questions (axis lock, restoring the curve,
// snapping). Their gestures are their own and arrive with them.

// A row of a tool's cursor table.
struct UNO_CursorRow
{
    // fromTable compares the kind for equality, so a hit kind without a row gets the base class's
    // cursor and hint.
    std::int32_t kind;
    // Cursor and hint are bare pointers, here to string literals that live as long as the program;
    // fromTable copies the cursor into a std::string but returns the hint pointer as it is.
    const char* cursor;
    const char* hint;
};

// A tool whose framework answers are fixed per class.
template <bool Locks, bool Restores, bool SnapsPress, bool SnapsDrag, typename Base = Abstract_UNO_Edit>
class UNO_AnsweringTool : public Base
{
public:
    // The four answers are constants of the instantiation, so tools with the same flags and Base
    // share one base class. A tool whose answer has to vary at run time must override the method
    // itself.
    bool followsAxisLock() const override { return Locks; }
    bool restoresCurveOnDrag() const override { return Restores; }
    bool snapsOnPress() const override { return SnapsPress; }
    bool snapsOnDrag() const override { return SnapsDrag; }

protected:
    template <std::size_t N>
    const char* fromTable(const UNO_CursorRow (&rows)[N], std::int32_t kind, std::string& cursor) const
    {
        // The first row of the kind wins, so a kind listed twice would show its earlier entry. N
        // is deduced from the array, so the table needs no end marker.
        for (const UNO_CursorRow& r : rows)
            if (r.kind == kind)
            {
                cursor = r.cursor;
                return r.hint;
            }
        // The qualified name calls this version directly; an unqualified call would come back to
        // the tool's own override and recurse without end. `cursor` is untouched up to here,
        // because it is written on a match alone.
        return Abstract_UNO_Edit::getCursorAndHint(kind, cursor);
    }
};

// Variadic because the commas inside a braced row would otherwise split it into several macro
// arguments. The table is a function-local static, one per tool class, built on the first call and
// shared by the instances.
#define UNO_TOOL_CURSORS(...)                                                                                \
    const char* getCursorAndHint(std::int32_t kind, std::string& cursor) const override                      \
    {                                                                                                        \
        static const UNO_CursorRow rows[] = {__VA_ARGS__};                                                   \
        return this->fromTable(rows, kind, cursor);                                                          \
    }

// Intermediate classes of tool families.
class UNO_Segment_Standard_Tool : public Abstract_UNO_Edit
{
};
class UNO_SelectionProcessorTool : public Abstract_UNO_Edit
{
public:
    virtual void process() {}
};
class Abstract_UNO_Grid;
class UNO_Grid_Based_Tool : public Abstract_UNO_Edit
{
public:
    virtual void process() {}
    virtual void setGrid(const Abstract_UNO_Grid* g) { grid = g; }
    // Null until setGrid is called. The tool does not delete it, so whoever sets the grid must
    // keep it alive for as long as the tool may use it.
    const Abstract_UNO_Grid* grid = nullptr;
};
class iUNO_FunctionTool : public Abstract_UNO_Edit
{
public:
    virtual bool runAction() { return false; }
    virtual bool testPredicate() { return true; }
};

// Read the flags in template order: follows the axis lock, restores the curve, does not snap on
// press, snaps on drag.
class UNO_Point_Tool : public UNO_AnsweringTool<true, true, false, true>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.Arrow", "Click & drag: Move points (multiple if selected)."})
};
class UNO_PointHandle_Tool : public UNO_AnsweringTool<true, false, false, false>
{
public:
    UNO_TOOL_CURSORS({0, "System.PointingHand", "Click & drag: Move bezier handle to change curvature."})
};
class UNO_MorphVector_Tool : public UNO_AnsweringTool<true, false, false, false>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.MorphVector",
                      "Click: Add or delete MorphVector. Right-click & drag: Move point."},
                     {3, "System.PointingHand", "Click: Move MorphVector."})
};
class UNO_HandleRotate_Tool : public UNO_AnsweringTool<true, true, false, true>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.HandleRotate",
                      "Click & drag: Rotate point handles (multiple if selected)."})
};
// Kind 0 shows the arrow and the move hint, while kinds 1 and 4 share the paint cursor and hint;
// each kind still needs its own row.
class UNO_Paint_Tool : public UNO_AnsweringTool<false, true, false, false>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.Arrow", "click & drag: Move points (multiple if selected)."},
                     {1, "ZizAvarezAzir.Paint", "click & drag: Paint freeform curve"},
                     {4, "ZizAvarezAzir.Paint", "click & drag: Paint freeform curve"})
};
class UNO_PointAdd_Tool : public UNO_AnsweringTool<true, true, false, true>
{
public:
    UNO_TOOL_CURSORS({4, "ZizAvarezAzir.AddPoints", "Click & drag: Add new points."})
};
class UNO_pointSplitTool : public UNO_AnsweringTool<false, true, false, false>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.SplitPoints",
                      "Click & drag up: Split point in two and then move them apart horizontally"})
};
// The one tool here that snaps on press: its hint describes a click, so the press already fixes
// the position and there is no drag to snap.
class UNO_Segment_Cut_Tool : public UNO_AnsweringTool<false, false, true, false>
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.CutSegment", "Click: Split segment with new point."})
};
class UNO_ExpoFormTool : public UNO_AnsweringTool<false, true, false, true>
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.ExpoForm", "Click & drag: Exponentially Form selection or segments."},
                     {1, "ZizAvarezAzir.ExpoForm", "Click & drag: Exponentially Form selection or segments."})
};

using UNO_CurvatureBase = UNO_AnsweringTool<false, true, false, false, UNO_Segment_Standard_Tool>;
// The curvature tools share one base that restores the curve but neither locks nor snaps; they
// differ here in cursor and hint, both for hit kind 1.
class UNO_Segment_L_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.Curve_L", "Click & drag: Change curvature in L-shape."})
};
class UNO_Segment_Lpointy_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.Curve_Lpointy", "Click & drag: Change curvature in pointy L-shape."})
};
class UNO_Segment_Lsharp_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.Curve_Lsharp", "Click & drag: Change curvature in sharp L-shape."})
};
class UNO_Segment_S_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.Curve_S", "Click & drag: Change curvature in S-shape."})
};
class UNO_Segment_Ssharp_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "ZizAvarezAzir.Curve_Ssharp", "Click & drag: Change curvature in sharp S-shape."})
};
class UNO_Segment_Q_Tool : public UNO_CurvatureBase
{
public:
    UNO_TOOL_CURSORS({1, "System.PointingHand", "Click & drag: Change curvature in quadric shape."})
};

using UNO_LockingProcessor = UNO_AnsweringTool<true, true, false, true, UNO_SelectionProcessorTool>;
using UNO_FreeProcessor = UNO_AnsweringTool<false, true, false, true, UNO_SelectionProcessorTool>;
class UNO_ScaleTool : public UNO_LockingProcessor
{
public:
    UNO_TOOL_CURSORS(
        {0, "ZizAvarezAzir.Scale",
         "Click & drag: Scale selected Segments using leftmost, rightmost, highest and lowest points."})
};
class UNO_LinWarpTool : public UNO_LockingProcessor
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.WarpLinear",
                      "Click & drag: Warp (linear) selection (all if unselected)."})
};
class UNO_WarpTool : public UNO_LockingProcessor
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.WarpCubic",
                      "Click & drag: Warp (cubic) selection (all if unselected)."})
};
class UNO_ExpLogWarpTool : public UNO_LockingProcessor
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.WarpExpo",
                      "Click & drag: Warp (exponential) selection (all if unselected)."})
};
// The free processors differ from the locking ones in the first flag alone: they ignore the axis
// lock.
class UNO_RotateTool : public UNO_FreeProcessor
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.Rotate",
                      "Click & drag horizontally: Rotate selection (all if unselected)."})
};
class UNO_MultiplyTool : public UNO_FreeProcessor
{
public:
    UNO_TOOL_CURSORS({0, "ZizAvarezAzir.Multiply",
                      "Click & drag horizontally: Clone selection. With Option: Clone & Place"})
};
// Has no cursor table, so getCursorAndHint stays the inherited one for every hit kind.
class UNO_PinchTool : public UNO_FreeProcessor
{
};

using UNO_GridToolBase = UNO_AnsweringTool<true, true, false, false, UNO_Grid_Based_Tool>;
class UNO_Grid_Step_Tool : public UNO_GridToolBase
{
public:
    UNO_TOOL_CURSORS({4, "ZizAvarezAzir.GridStep", "Click & drag: Draw horizontal Lines on Grid"})
};
class UNO_Grid_Move_Y_Tool : public UNO_GridToolBase
{
public:
    UNO_TOOL_CURSORS({4, "ZizAvarezAzir.GridMoveY",
                      "Click & drag: Move everything inside Grid Column up or down"})
};
class UNO_Place_A_Shape_Tool : public UNO_GridToolBase
{
public:
    UNO_TOOL_CURSORS({4, "System.PointingHand", "Click & drag: Place selected Shape into Grid Cells."})
};
class UNO_Function_Tool : public UNO_AnsweringTool<true, true, false, false, iUNO_FunctionTool>
{
};

#undef UNO_TOOL_CURSORS
