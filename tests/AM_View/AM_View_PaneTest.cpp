/*
 * Checks how the view manager snaps a point to its skin root's grid, by the expected return value
 * and by what the caller's offset holds afterwards. Each case builds its own manager, calls
 * clearSetup(), sets the grid on the root and snaps once. An offset coordinate that does not snap
 * must keep the caller's value.
 */
#include <gtest/gtest.h>

#include <string>

#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Pane.h"

namespace
{
struct SnapCase
{
    const char* what;
    bool gridShown;
    std::int32_t spacing;
    vec2 point;
    // True as soon as one of the two coordinates snaps, as in OnlyYNear.
    bool snapped;
    vec2 offset; // what the caller's offset (started at 100, 100) holds afterwards
};

class SkinRootSnap : public ::testing::TestWithParam<SnapCase>
{
};

TEST_P(SkinRootSnap, ACoordinateWithinEightOfAGridLineGetsTheStepBack)
{
    const SnapCase& k = GetParam();
    AM_ViewMan vm;
    vm.clearSetup();
    auto* root = dynamic_cast<AM_RootView*>(vm.getSkinRoot());
    ASSERT_NE(root, nullptr);
    root->setGridShown(k.gridShown);
    root->setGridSpacing(k.spacing);
    vec2 offset{100.0f, 100.0f};
    EXPECT_EQ(vm.snapToGrid(k.point, offset), k.snapped);
    EXPECT_FLOAT_EQ(offset.x, k.offset.x);
    EXPECT_FLOAT_EQ(offset.y, k.offset.y);
}

// At spacing 10, 23 leaves 3 and the offset becomes -3, while 29 leaves 9 and keeps 100. The
// distance to the next line does not count: 18 at spacing 20 is only 2 short of a line and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinRootSnap,
    ::testing::Values(SnapCase{"BothNearLines", true, 10, {23.0f, 47.0f}, true, {-3.0f, -7.0f}},
                      SnapCase{"OnlyYNear", true, 10, {29.0f, 55.0f}, true, {100.0f, -5.0f}},
                      // The remainder is taken towards zero, so left of the origin it is negative.
                      SnapCase{"LeftOfTheOrigin", true, 10, {-3.0f, 40.0f}, true, {3.0f, 0.0f}},
                      SnapCase{"WideGridFarFromLines", true, 20, {18.0f, 30.0f}, false, {100.0f, 100.0f}},
                      SnapCase{"EightIsTooFar", true, 20, {8.0f, 48.0f}, false, {100.0f, 100.0f}},
                      SnapCase{"HiddenGrid", false, 10, {23.0f, 47.0f}, false, {100.0f, 100.0f}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SkinRootSnapWithoutRoot, AViewManagerWithoutSkinRootNeverSnaps)
{
    AM_ViewMan vm;
    vec2 offset{1.0f, 1.0f};
    EXPECT_FALSE(vm.snapToGrid({3.0f, 3.0f}, offset));
    EXPECT_FLOAT_EQ(offset.x, 1.0f);
}
} // namespace
