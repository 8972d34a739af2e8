#include "AM_View/Controls/layout/AM_ScrollBar.h"

#include <gtest/gtest.h>

namespace
{
// A vertical bar over a view 200 high, its track beside the view.
AM_ScrollBar bar(float content, float step = 16.0f)
{
    AM_ScrollBar b;
    b.step = step;
    b.contentLength = content;
    b.viewRect = {0, 0, 100, 200};
    b.trackRect = {100, 0, 16, 200};
    b.barRect = b.trackRect;
    b.handleDirty = true;
    return b;
}

struct PositionCase
{
    float content, step, from, request, expected;
};

// View 200: usable 197. Content 500: the end is 303.
// clang-format off
const PositionCase kPositionCases[] = {
    {500, 16, 0, 300, 303},  // 304 is past the end
    {500, 16, 0, 290, 303},  // 288, but within one step of the end: the very end
    {500, 16, 0, 100, 96},   // 6.25 steps
    {500, 16, 100, -40, 0},  // below 0
    {199, 16, 0, 50, 2},     // the content fits, yet 2 of it can still move
    {500, 0, 0, 123.5f, 123.5f}, // no step: no snapping
};
// clang-format on
} // namespace

TEST(ScrollBarPosition, SnapsClampsAndGoesToTheEnd)
{
    for (const PositionCase& c : kPositionCases)
    {
        AM_ScrollBar b = bar(c.content, c.step);
        b.position = c.from;
        b.handleDirty = false;
        b.setPosition(c.request);
        EXPECT_FLOAT_EQ(b.position, c.expected) << c.content << " " << c.request;
        EXPECT_FLOAT_EQ(b.viewRect.y, c.expected) << "the view follows";
        EXPECT_TRUE(b.handleDirty);
    }
}

// Content 600: the handle is 197 * 197 / 600 long and moves by the same ratio; a press
// on the track pages by 197; a press on the handle starts a drag that moves by the
// travel times 600 / 197, snapped.
TEST(ScrollBarInput, HandleLengthPagingAndDragging)
{
    AM_ScrollBar b = bar(600);
    b.setPosition(1000);
    EXPECT_FLOAT_EQ(b.position, 403);
    b.updateHandle();
    EXPECT_NEAR(b.handleRect.height, 64.68f, 0.01f);
    EXPECT_NEAR(b.handleRect.y, 0.5f + 132.32f, 0.01f);
    EXPECT_FLOAT_EQ(b.handleRect.width, 15.0f);

    bool captured = true;
    EXPECT_TRUE(b.mouseDown({108, 10}, captured)) << "above the handle";
    EXPECT_FALSE(captured);
    EXPECT_FLOAT_EQ(b.position, 208) << "403 - 197 = 206, snapped to 13 steps";
    EXPECT_TRUE(b.mouseDown({108, 199}, captured));
    EXPECT_FLOAT_EQ(b.position, 403);
    EXPECT_FALSE(b.mouseDown({50, 50}, captured)) << "beside the bar";

    b.position = 0;
    b.updateHandle();
    EXPECT_FALSE(b.mouseDown({108, 20}, captured)) << "a press on the handle changes nothing yet";
    EXPECT_TRUE(captured);
    EXPECT_TRUE(b.dragging);
    EXPECT_FALSE(b.mouseDrag({108, 20})) << "no travel";
    EXPECT_TRUE(b.mouseDrag({108, 30}));
    EXPECT_FLOAT_EQ(b.position, 32) << "10 * 600 / 197 = 30.46, snapped";
    EXPECT_TRUE(b.mouseDrag({108, 500}));
    EXPECT_FLOAT_EQ(b.position, 403) << "clamped to the end";
}

// Content that fits the view takes no press and no wheel; mode 1 also refuses content
// that fits the usable length.
TEST(ScrollBarInput, ContentThatFitsTakesNoPressOrWheel)
{
    AM_ScrollBar fits = bar(199);
    bool captured = true;
    EXPECT_FALSE(fits.mouseDown({108, 10}, captured));
    EXPECT_FALSE(captured);
    EXPECT_FALSE(fits.scrollBy(0, -1, false, false));
    EXPECT_FLOAT_EQ(fits.position, 0);

    AM_ScrollBar modeOne = bar(197);
    modeOne.visibilityMode = 1;
    EXPECT_FALSE(modeOne.scrollBy(0, -1, false, false));
}

TEST(ScrollBarWheel, NotchesByAxisAndDirection)
{
    struct Case
    {
        std::int32_t orientation;
        std::int32_t dx, dy;
        bool invert, useHorizontal;
        float expected;
    };
    const Case cases[] = {
        {0, 5, -2, true, true, 32},   // vertical: the vertical delta, never inverted
        {1, -3, -1, false, true, 48}, // horizontal with its own delta
        {1, -3, 2, true, false, 32},  // horizontal from the vertical wheel, inverted
        {0, 0, 3, false, false, 0},   // clamped at 0
    };
    for (const Case& c : cases)
    {
        AM_ScrollBar b = bar(500);
        b.orientation = c.orientation;
        b.viewRect = {0, 0, 200, 200};
        EXPECT_TRUE(b.scrollBy(c.dx, c.dy, c.invert, c.useHorizontal));
        EXPECT_FLOAT_EQ(b.position, c.expected) << c.orientation << " " << c.dx << " " << c.dy;
        EXPECT_NE(b.lastScrollTime.time_since_epoch().count(), 0);
        EXPECT_FALSE(b.handleDirty);
    }
}
