// Every spline tool's cursor and hint per hit kind and its answers to the editor.
#include "AM_View/Controls/curves/spline/UNO_ToolClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// One tool with its expected answers. The rows are filled by position and four bools stand side by
// side, so a swapped pair still compiles and shows up only as a failing expectation.
struct Row
{
    const char* name;
    std::shared_ptr<Abstract_UNO_Edit> tool;
    // In order, the expected results of followsAxisLock, restoresCurveOnDrag, snapsOnPress and
    // snapsOnDrag.
    bool locks, restores, snapsPress, snapsDrag;
    std::vector<UNO_CursorRow> cursors; // the kinds the tool lists; the others give the arrow
};

// Builds a tool with its default constructor and hands it out as the base type, so the checks go
// through the common interface. No curve is set and nothing is pressed, which means that a tool
// must be able to answer these questions while idle.
template <typename T>
std::shared_ptr<Abstract_UNO_Edit> make()
{
    return std::make_shared<T>();
}

// Walks a table with one row per tool and asks each tool its four yes-or-no questions, then its
// cursor and hint for the kinds 0 to 5. A new tool needs a row here, and a changed hint text must
// be changed in the table as well, since the texts are compared letter by letter.
TEST(UnoToolClasses, EveryToolAnswersItsCursorsHintsAndQuestions)
{
    // Used for the point tool alone. The paint tool's text for kind 0 starts with a small c, so it
    // is spelled out in its own row and cannot share this string.
    const char* move = "Click & drag: Move points (multiple if selected).";
    // Expected from the paint tool for two kinds, 1 and 4, while its kind 0 has a different cursor
    // and text.
    const char* paint = "click & drag: Paint freeform curve";
    // The exponential form tool gives the same cursor and text for kinds 0 and 1.
    const char* expo = "Click & drag: Exponentially Form selection or segments.";
    // The bools follow the order of the fields in Row. The cut tool is the one row that snaps on
    // press, and it does not snap on drag. The handle, morph vector and cut tools are the rows
    // that do not restore the curve on drag. Pinch and function have empty cursor lists, so they
    // must give the arrow and no hint for every kind tested.
    const Row rows[] = {
        {"point", make<UNO_Point_Tool>(), true, true, false, true, {{0, "ZizAvarezAzir.Arrow", move}}},
        {"rectangle",
         make<UNO_SelectionRectangle>(),
         false,
         true,
         false,
         false,
         {{4, "ZizAvarezAzir.ArrowHSelect",
           "Click & drag: Select points horizontally. With Shift: Add more points. Click only: Deselect "
           "all."}}},
        {"p2p",
         make<UNO_P2PSelector>(),
         false,
         true,
         false,
         false,
         {{4, "System.PointingHand",
           "Click & drag: Select from point to point. With Shift: Add more points. Click only: Deselect "
           "all."}}},
        {"region",
         make<UNO_Region_Tool>(),
         true,
         true,
         false,
         true,
         {{5, "System.OpenHand", "Click & drag: Move Loop Region."}}},
        {"handle",
         make<UNO_PointHandle_Tool>(),
         true,
         false,
         false,
         false,
         {{0, "System.PointingHand", "Click & drag: Move bezier handle to change curvature."}}},
        {"handle rotate",
         make<UNO_HandleRotate_Tool>(),
         true,
         true,
         false,
         true,
         {{0, "ZizAvarezAzir.HandleRotate", "Click & drag: Rotate point handles (multiple if selected)."}}},
        {"morph vector",
         make<UNO_MorphVector_Tool>(),
         true,
         false,
         false,
         false,
         {{0, "ZizAvarezAzir.MorphVector",
           "Click: Add or delete MorphVector. Right-click & drag: Move point."},
          {3, "System.PointingHand", "Click: Move MorphVector."}}},
        {"paint",
         make<UNO_Paint_Tool>(),
         false,
         true,
         false,
         false,
         {{0, "ZizAvarezAzir.Arrow", "click & drag: Move points (multiple if selected)."},
          {1, "ZizAvarezAzir.Paint", paint},
          {4, "ZizAvarezAzir.Paint", paint}}},
        {"add",
         make<UNO_PointAdd_Tool>(),
         true,
         true,
         false,
         true,
         {{4, "ZizAvarezAzir.AddPoints", "Click & drag: Add new points."}}},
        {"split",
         make<UNO_pointSplitTool>(),
         false,
         true,
         false,
         false,
         {{0, "ZizAvarezAzir.SplitPoints",
           "Click & drag up: Split point in two and then move them apart horizontally"}}},
        {"L",
         make<UNO_Segment_L_Tool>(),
         false,
         true,
         false,
         false,
         {{1, "ZizAvarezAzir.Curve_L", "Click & drag: Change curvature in L-shape."}}},
        {"L pointy",
         make<UNO_Segment_Lpointy_Tool>(),
         false,
         true,
         false,
         false,
         {{1, "ZizAvarezAzir.Curve_Lpointy", "Click & drag: Change curvature in pointy L-shape."}}},
        {"L sharp",
         make<UNO_Segment_Lsharp_Tool>(),
         false,
         true,
         false,
         false,
         {{1, "ZizAvarezAzir.Curve_Lsharp", "Click & drag: Change curvature in sharp L-shape."}}},
        {"S",
         make<UNO_Segment_S_Tool>(),
         false,
         true,
         false,
         false,
         {{1, "ZizAvarezAzir.Curve_S", "Click & drag: Change curvature in S-shape."}}},
        {"S sharp",
         make<UNO_Segment_Ssharp_Tool>(),
         false,
         true,
         false,
         false,
         {{1, "ZizAvarezAzir.Curve_Ssharp", "Click & drag: Change curvature in sharp S-shape."}}},
        {"Q",
         make<UNO_Segment_Q_Tool>(),
         false,
         true,
         false,
         false,
         {{1, "System.PointingHand", "Click & drag: Change curvature in quadric shape."}}},
        {"cut",
         make<UNO_Segment_Cut_Tool>(),
         false,
         false,
         true,
         false,
         {{1, "ZizAvarezAzir.CutSegment", "Click: Split segment with new point."}}},
        {"expo form",
         make<UNO_ExpoFormTool>(),
         false,
         true,
         false,
         true,
         {{0, "ZizAvarezAzir.ExpoForm", expo}, {1, "ZizAvarezAzir.ExpoForm", expo}}},
        {"scale",
         make<UNO_ScaleTool>(),
         true,
         true,
         false,
         true,
         {{0, "ZizAvarezAzir.Scale",
           "Click & drag: Scale selected Segments using leftmost, rightmost, highest and lowest points."}}},
        {"lin warp",
         make<UNO_LinWarpTool>(),
         true,
         true,
         false,
         true,
         {{0, "ZizAvarezAzir.WarpLinear", "Click & drag: Warp (linear) selection (all if unselected)."}}},
        {"warp",
         make<UNO_WarpTool>(),
         true,
         true,
         false,
         true,
         {{0, "ZizAvarezAzir.WarpCubic", "Click & drag: Warp (cubic) selection (all if unselected)."}}},
        {"exp warp",
         make<UNO_ExpLogWarpTool>(),
         true,
         true,
         false,
         true,
         {{0, "ZizAvarezAzir.WarpExpo", "Click & drag: Warp (exponential) selection (all if unselected)."}}},
        {"rotate",
         make<UNO_RotateTool>(),
         false,
         true,
         false,
         true,
         {{0, "ZizAvarezAzir.Rotate", "Click & drag horizontally: Rotate selection (all if unselected)."}}},
        {"multiply",
         make<UNO_MultiplyTool>(),
         false,
         true,
         false,
         true,
         {{0, "ZizAvarezAzir.Multiply",
           "Click & drag horizontally: Clone selection. With Option: Clone & Place"}}},
        {"pinch", make<UNO_PinchTool>(), false, true, false, true, {}},
        {"grid step",
         make<UNO_Grid_Step_Tool>(),
         true,
         true,
         false,
         false,
         {{4, "ZizAvarezAzir.GridStep", "Click & drag: Draw horizontal Lines on Grid"}}},
        {"grid move y",
         make<UNO_Grid_Move_Y_Tool>(),
         true,
         true,
         false,
         false,
         {{4, "ZizAvarezAzir.GridMoveY", "Click & drag: Move everything inside Grid Column up or down"}}},
        {"shape",
         make<UNO_Place_A_Shape_Tool>(),
         true,
         true,
         false,
         false,
         {{4, "System.PointingHand", "Click & drag: Place selected Shape into Grid Cells."}}},
        {"function", make<UNO_Function_Tool>(), true, true, false, false, {}},
    };
    for (const Row& r : rows)
    {
        // Adds the row's name to failures in this pass of the loop, as the expectations below
        // print at most the kind.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.tool->followsAxisLock(), r.locks);
        EXPECT_EQ(r.tool->restoresCurveOnDrag(), r.restores);
        EXPECT_EQ(r.tool->snapsOnPress(), r.snapsPress);
        EXPECT_EQ(r.tool->snapsOnDrag(), r.snapsDrag);
        // Covers the kinds a tool does not list as well, so a tool that starts to react to a
        // further kind fails until its row says so.
        for (std::int32_t kind = 0; kind <= 5; ++kind)
        {
            // The answer for a kind without a row: the plain arrow and a null hint. Pinch keeps
            // these defaults for all six kinds, while morph vector replaces them for kinds 0 and
            // 3.
            const char* wantCursor = "System.Arrow";
            const char* wantHint = nullptr;
            // The comma joins both assignments under the one condition, so cursor and hint are
            // replaced together or not at all.
            for (const UNO_CursorRow& c : r.cursors)
                if (c.kind == kind) wantCursor = c.cursor, wantHint = c.hint;
            // Declared inside the loop so that it is empty for each kind. The tool has to write
            // the arrow itself, and a name left from the previous kind cannot pass for an answer.
            std::string cursor;
            const char* hint = r.tool->getCursorAndHint(kind, cursor);
            EXPECT_EQ(cursor, wantCursor) << kind;
            // A listed hint is compared by its characters, not by its address. For an unlisted
            // kind the pointer itself must be null, and an empty text would fail.
            if (wantHint)
                EXPECT_STREQ(hint, wantHint) << kind;
            else
                EXPECT_EQ(hint, nullptr) << kind;
        }
    }
}
} // namespace
