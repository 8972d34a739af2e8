/*
 * Runs the endless drag against a pointer kept in memory, so each cursor position is set by the
 * test and each warp is recorded. The drag reads the pointer in screen coordinates and turns its
 * movements into a virtual point in window coordinates, which may leave the screen. A test hides
 * the cursor, moves the fake pointer, drags, and shows the cursor again.
 */
#include "AM_View/control/AM_EndlessDrag.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// A screen of 1000 x 800 work area at (0, 0); the editor window's origin at (100, 50).
struct FakePointer : AM_EndlessDrag::Pointer
{
    bool position(std::int32_t& px, std::int32_t& py) override
    {
        // A failed read leaves the outputs untouched, as the caller must go by the result.
        if (!readable) return false;
        px = x;
        py = y;
        return true;
    }
    void warp(std::int32_t px, std::int32_t py) override
    {
        x = px;
        y = py;
        warps.emplace_back(px, py);
    }
    void setHidden(bool h) override { hidden = h; }
    bool workArea(AM_Rect& area) override
    {
        area = {0.0f, 0.0f, 1000.0f, 800.0f};
        return true;
    }
    bool windowToScreen(float wx, float wy, std::int32_t& sx, std::int32_t& sy) override
    {
        sx = static_cast<std::int32_t>(wx) + 100;
        sy = static_cast<std::int32_t>(wy) + 50;
        return true;
    }

    std::int32_t x = 400;
    std::int32_t y = 300;
    bool readable = true;
    bool hidden = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> warps;
};
} // namespace

TEST(EndlessDrag, MovementsSumPastTheScreenEdgeWhileTheCursorIsPutBack)
{
    FakePointer pointer;
    AM_EndlessDrag drag;
    EXPECT_EQ(drag.drag(pointer, vec2{5.0f, 6.0f}).x, 5.0f) << "a plain drag passes the window point";

    drag.hide(pointer, vec2{300.0f, 250.0f});
    EXPECT_TRUE(pointer.hidden);
    EXPECT_TRUE(drag.isEndless());
    pointer.x = 400;
    pointer.y = 200; // 100 up
    // While the drag is endless the window point passed in is ignored: the pointer went from y 300
    // to 200, so the virtual y is 250 - 100 = 150.
    vec2 p = drag.drag(pointer, vec2{0.0f, 0.0f});
    EXPECT_EQ(p.x, 300.0f);
    EXPECT_EQ(p.y, 150.0f);
    EXPECT_TRUE(pointer.warps.empty());

    // Into the margin at the top: the cursor goes back to the start, the virtual pointer
    // keeps the whole way.
    pointer.y = 15;
    // From 200 to 15 is another 185 up, so 150 - 185 = -35, counted before the cursor is warped
    // back to (400, 300).
    p = drag.drag(pointer, vec2{0.0f, 0.0f});
    EXPECT_EQ(p.y, -35.0f);
    ASSERT_EQ(pointer.warps.size(), 1u);
    EXPECT_EQ(pointer.warps[0], std::make_pair(400, 300));
    pointer.y = 250; // 50 up from the start it was put back to
    p = drag.drag(pointer, vec2{0.0f, 0.0f});
    EXPECT_EQ(p.y, -85.0f) << "the movement counts from the start point after the warp";

    // A position that cannot be read keeps the virtual pointer.
    pointer.readable = false;
    EXPECT_EQ(drag.drag(pointer, vec2{0.0f, 0.0f}).y, -85.0f);
}

// One way of ending a drag, with the full list of warps it should cause.
struct ShowCase
{
    const char* label;
    std::int32_t mode;
    bool withReappearPoint;
    std::vector<std::pair<std::int32_t, std::int32_t>> warps;
};

class EndlessDragShow : public ::testing::TestWithParam<ShowCase>
{
};
void PrintTo(const ShowCase& c, std::ostream* out) { *out << c.label; }

TEST_P(EndlessDragShow, TheCursorReappearsWhereTheModeSays)
{
    const ShowCase& c = GetParam();
    FakePointer pointer;
    AM_EndlessDrag drag;
    drag.hide(pointer, vec2{10.0f, 10.0f});
    pointer.x = 700;
    pointer.y = 600;
    // (700, 600) lies well inside the work area, so this drag adds no warp and the list holds only
    // what show does.
    drag.drag(pointer, vec2{0.0f, 0.0f});
    drag.show(pointer, c.mode, c.withReappearPoint ? std::optional<vec2>(vec2{20.0f, 30.0f}) : std::nullopt, 1.5f);
    EXPECT_FALSE(pointer.hidden);
    EXPECT_FALSE(drag.isEndless());
    EXPECT_EQ(pointer.warps, c.warps);
    drag.show(pointer, c.mode, std::nullopt, 1.0f);
    EXPECT_EQ(pointer.warps, c.warps) << "showing a shown cursor does nothing";
}

// Mode 2 returns to the start even though a reappear point is given. Mode 1 scales the point and
// then converts it to the screen: 20 * 1.5 + 100 = 130 and 30 * 1.5 + 50 = 95. Without a point,
// mode 1 leaves the cursor alone.
INSTANTIATE_TEST_SUITE_P(
    Modes, EndlessDragShow,
    ::testing::Values(ShowCase{"back to where the drag started", 2, true, {{400, 300}}},
                      ShowCase{"at the control's point, scaled", 1, true, {{130, 95}}},
                      ShowCase{"where the hidden cursor is", 1, false, {}}));

TEST(EndlessDrag, HidingTwiceKeepsTheFirstStartAndAnUnreadablePointerStaysPlain)
{
    FakePointer pointer;
    AM_EndlessDrag drag;
    drag.hide(pointer, vec2{10.0f, 10.0f});
    pointer.x = 500;
    // The second hide changes neither the virtual point (10, 10) nor the start (400, 300),
    // although the pointer has moved to x = 500 and another point is passed.
    drag.hide(pointer, vec2{99.0f, 99.0f});
    EXPECT_EQ(drag.virtualPoint().x, 10.0f);
    drag.show(pointer, 2, std::nullopt, 1.0f);
    EXPECT_EQ(pointer.warps.back(), std::make_pair(400, 300));

    FakePointer unreadable;
    unreadable.readable = false;
    AM_EndlessDrag plain;
    // With no readable start position there is nothing to measure from, so hide leaves the cursor
    // visible and the drag plain.
    plain.hide(unreadable, vec2{10.0f, 10.0f});
    EXPECT_FALSE(plain.isEndless());
    EXPECT_FALSE(unreadable.hidden);
}
