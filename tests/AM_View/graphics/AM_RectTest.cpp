/*
 * Checks the rectangle helpers against results worked out by hand, with y growing downwards. Each
 * test feeds literal rectangles or points to one helper and compares all the fields or points it
 * gives back.
 */
#include "AM_View/graphics/AM_Rect.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
void expectRect(const AM_Rect& r, AM_Rect e)
{
    EXPECT_FLOAT_EQ(r.x, e.x);
    EXPECT_FLOAT_EQ(r.y, e.y);
    EXPECT_FLOAT_EQ(r.width, e.width);
    EXPECT_FLOAT_EQ(r.height, e.height);
}
} // namespace

TEST(RectHelpers, IntersectKeepsTheOriginOfAnEmptyResult)
{
    AM_Rect r{0, 0, 10, 10};
    // The overlap runs from x 5 to 10 and from y 0 to 5.
    intersectRects(r, {5, -5, 10, 10});
    expectRect(r, {5, 0, 5, 5});
    AM_Rect apart{1, 2, 3, 4};
    intersectRects(apart, {20, 20, 5, 5});
    expectRect(apart, {1, 2, 0, 0});
    AM_Rect touching{0, 0, 10, 10};
    // A shared edge counts as no overlap, and both sizes drop to 0 although the y ranges do
    // overlap.
    intersectRects(touching, {10, 0, 5, 5});
    expectRect(touching, {0, 0, 0, 0});
}

TEST(RectHelpers, RectFromPointsTakesTheSmallerCorner)
{
    expectRect(makeRectFromPoints({5, 1}, {2, 7}), {2, 1, 3, 6});
    expectRect(makeRectFromPoints({2, 7}, {5, 1}), {2, 1, 3, 6});
    expectRect(makeRectFromPoints({3, 3}, {3, 3}), {3, 3, 0, 0});
}

TEST(RectHelpers, AlignRectFollowsBothRules)
{
    const AM_Rect q{100, 200, 50, 40};
    struct Case
    {
        std::int32_t mode;
        float x, y;
    };
    // The moved rectangle is 10 x 20 at (1, 2).
    for (const Case& c : {Case{0, 1, 2}, Case{15, 100, 210}, Case{6 + 1, 90, 180}, Case{18 + 4, 120, 220},
                          Case{24 + 5, 140, 240}, Case{30 + 0, 150, 2}, Case{36, 1, 2}})
    {
        AM_Rect r{1, 2, 10, 20};
        alignRect(r, q, c.mode);
        expectRect(r, {c.x, c.y, 10, 20});
    }
}

TEST(RectHelpers, ResizeHandlesAreNumberedClockwise)
{
    const AM_Rect big{0, 0, 100, 100};
    struct Case
    {
        vec2 p;
        std::int32_t handle;
    };
    // Numbering starts with 0 at the top left corner; -1 means no handle was hit.
    for (const Case& c : {Case{{0, 0}, 0}, Case{{50, 1}, 1}, Case{{100, 0}, 2}, Case{{99, 50}, 3},
                          Case{{100, 100}, 4}, Case{{50, 99}, 5}, Case{{0, 100}, 6}, Case{{1, 50}, 7},
                          Case{{50, 50}, -1}, Case{{7, 7}, -1}, Case{{20, 2}, -1}, Case{{-1, 0}, -1}})
        EXPECT_EQ(hitTestResizeHandle(big, c.p), c.handle) << c.p.x << ',' << c.p.y;
    // 10 x 10: handles of 5; the middle handles overlap the corners and win.
    const AM_Rect small{0, 0, 10, 10};
    EXPECT_EQ(hitTestResizeHandle(small, {5, 5}), -1);
    EXPECT_EQ(hitTestResizeHandle(small, {0, 0}), 0);
    EXPECT_EQ(hitTestResizeHandle(small, {4, 9}), 5);
    EXPECT_EQ(hitTestResizeHandle(small, {9, 4}), 3);
    EXPECT_EQ(hitTestResizeHandle(small, {10, 10}), 4) << "5 wide: the corner lies beyond the middle handle";
}

TEST(RectHelpers, AppendRectToPathRunsFromBottomLeft)
{
    std::vector<vec2> path{{9, 9}};
    appendRectToPath(path, {1, 2, 3, 4});
    ASSERT_EQ(path.size(), 5u);
    // The point already in the path stays in front, and the bottom edge lies at 2 + 4 = 6.
    const vec2 expected[] = {{9, 9}, {1, 6}, {4, 6}, {4, 2}, {1, 2}};
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        EXPECT_FLOAT_EQ(path[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(path[i].y, expected[i].y);
    }
}
