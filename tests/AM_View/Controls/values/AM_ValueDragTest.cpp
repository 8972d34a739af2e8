#include "AM_View/Controls/values/AM_ValueDrag.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "AM_View/Controls/values/AM_ValueMapping.h"

namespace
{
using Orientation = AM_ValueDrag::Orientation;
} // namespace

TEST(ValueDrag, PointerTravelMovesTheValueByFineOrCoarseStepsWithinTheRange)
{
    struct Case
    {
        const char* what;
        Orientation orientation;
        vec2 to; // from a press at (100, 100)
        float start, step;
        bool fine;
        float a, b; // the range, in either order
        const char* detents;
        float expected;
    } cases[] = {
        {"up raises a vertical drag", Orientation::Vertical, {100, 90}, 50, 1, false, 0, 100, "", 55},
        {"down lowers it", Orientation::Vertical, {100, 110}, 50, 1, false, 0, 100, "", 45},
        {"sideways leaves it", Orientation::Vertical, {140, 100}, 50, 1, false, 0, 100, "", 50},
        {"right raises a horizontal drag", Orientation::Horizontal, {110, 100}, 50, 1, false, 0, 100, "", 55},
        {"up leaves a horizontal drag", Orientation::Horizontal, {100, 60}, 50, 1, false, 0, 100, "", 50},
        {"the step scales a coarse drag", Orientation::Vertical, {100, 90}, 50, 4, false, 0, 100, "", 70},
        {"a fine drag is a hundredth a pixel",
         Orientation::Vertical,
         {100, 90},
         50,
         4,
         true,
         0,
         100,
         "",
         50.1f},
        {"held at the top", Orientation::Vertical, {100, 0}, 50, 1, false, 0, 100, "", 100},
        {"held at the bottom", Orientation::Vertical, {100, 300}, 50, 1, false, 0, 100, "", 0},
        {"a reversed range holds too", Orientation::Vertical, {100, 0}, 50, 1, false, 100, 0, "", 100},
        {"and below", Orientation::Vertical, {100, 300}, 50, 1, false, 100, 0, "", 0},
        {"onto a detent", Orientation::Vertical, {100, 98}, 49, 1, false, 0, 100, "50", 50},
        {"sticks on it for its plateau", Orientation::Vertical, {100, 96}, 49, 1, false, 0, 100, "50", 50},
        {"and moves on past it", Orientation::Vertical, {100, 94}, 49, 1, false, 0, 100, "50", 50.5f},
        {"leaving upwards from its far edge",
         Orientation::Vertical,
         {100, 98},
         50,
         1,
         false,
         0,
         100,
         "50",
         51},
        {"leaving downwards from its near edge",
         Orientation::Vertical,
         {100, 102},
         50,
         1,
         false,
         0,
         100,
         "50",
         49},
    };
    for (const Case& c : cases)
    {
        AM_ValueMapping mapping;
        std::snprintf(mapping.detents, sizeof mapping.detents, "%s", c.detents);
        mapping.parseDetents();
        AM_ValueDrag drag;
        drag.orientation = c.orientation;
        drag.step = c.step;
        drag.detents = &mapping;
        drag.begin({100, 100}, c.start, c.fine);
        EXPECT_FLOAT_EQ(drag.valueAt(c.to, c.a, c.b), c.expected) << c.what;
    }
}

TEST(ValueDrag, DetentsSwitchedOffLeaveAPlainDrag)
{
    AM_ValueMapping mapping;
    std::snprintf(mapping.detents, sizeof mapping.detents, "%s", "50");
    mapping.parseDetents();
    mapping.detentsEnabled = false;
    AM_ValueDrag drag;
    drag.detents = &mapping;
    drag.begin({0, 0}, 49, false);
    EXPECT_FLOAT_EQ(drag.valueAt({0, -4}, 0, 100), 51);
}

TEST(ValueDrag, ValuesRoundToHundredthsHalvesAwayFromZeroAndClampInEitherOrder)
{
    struct Case
    {
        float in, rounded;
    } rounding[] = {{0.125f, 0.13f}, {-0.125f, -0.13f}, {1.004f, 1.0f}, {99.996f, 100.0f}, {0.0f, 0.0f}};
    for (const Case& c : rounding)
        EXPECT_FLOAT_EQ(AM_ValueDrag::roundToHundredths(c.in), c.rounded) << c.in;
    EXPECT_EQ(AM_ValueDrag::clampToRange(5, 0, 1), 1);
    EXPECT_EQ(AM_ValueDrag::clampToRange(5, 1, 0), 1);
    EXPECT_EQ(AM_ValueDrag::clampToRange(-5, 1, 0), 0);
    EXPECT_EQ(AM_ValueDrag::clampToRange(0.5f, 1, 0), 0.5f);
}
