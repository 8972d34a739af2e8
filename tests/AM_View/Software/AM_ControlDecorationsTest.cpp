// Edit-mode decorations and the lock badge drawn by the software renderer, against goldens.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "support/GoldenPng.h"
#include "support/VeraFontOnly.h"
#include "support/ViewGraphics.h"

namespace
{
// Despite the name, the port lists one kind, 1, the same that LockingInterface gives its
// parameter.
const std::int32_t kAnyKind[] = {1};
const AM_ViewPortDefinition kOnePort[] = {{0, "Value", 1, kAnyKind}};

// Parameter 0 is locked.
class LockingInterface : public AM_View_Interface
{
public:
    // The member is declared below but is zeroed by its initializer before this body runs, so
    // fields not set here are 0.
    LockingInterface()
    {
        locked.kind = 1;
        locked.flags = kParam_Locked;
        locked.maxValue = 1.0f;
    }
    // Hands out a pointer into this object, so the interface has to outlive its users. The tests
    // declare it before the AM_ViewMan, which is therefore destroyed first.
    const AM_ParamInfo* getParamInfo(std::int32_t position, bool) override { return position == 0 ? &locked : nullptr; }
    AM_ParamInfo locked{};
};

// Declares a single port, which the lock tests reach as getPort(0) to attach the parameter.
class PlainControl : public AM_ViewControl
{
public:
    PlainControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        declareResources(0, 1, kOnePort, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
};

// The new control is handed to its parent and the tests never delete it; the returned pointer is
// for setting flags and ports.
AM_ViewControl* addControl(AM_ViewMan& vm, AM_ViewControl* parent, const AM_Rect& r)
{
    auto* c = new PlainControl(&vm, r);
    parent->addChildControl(c, 0xFFFFFFFFu, false);
    return c;
}

TEST(ControlDecorations, SelectedControlShowsItsRedFrameAndEightHandles)
{
    AM_ViewMan vm;
    auto* root = new AM_ViewControl(&vm, {0, 0, 120, 60});
    vm.addControl(root, 0);
    root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    AM_ViewControl* selected = addControl(vm, root, {10, 10, 40, 40});
    AM_ViewControl* fixed = addControl(vm, root, {70, 10, 40, 40});
    // setFlags replaces the whole set, so these controls carry exactly the flags named here. The
    // two differ in kFixed alone, which ties the missing handles to that flag.
    selected->setFlags(AM_ViewControl::kEditMode | AM_ViewControl::kSelected);
    fixed->setFlags(AM_ViewControl::kEditMode | AM_ViewControl::kSelected | AM_ViewControl::kFixed);
    // Takes the root out of edit mode, so that only its two children can show decorations.
    root->setFlags(0);

    AM_AGG_Context context(120, 60);
    context.clear();
    root->drawTree(context, {0, 0, 120, 60}, true, true, false);
    // Pixels read as alpha, red, green, blue. The frame runs along the bounds, so (30, 10) is on
    // the top edge of the first control. The points (12, 12) and (72, 12) both lie 2 pixels inside
    // a top left corner, where only a handle could colour them.
    EXPECT_EQ(context.getPixel(30, 10), 0xffff0000u) << "the frame is opaque red";
    EXPECT_EQ(context.getPixel(12, 12), 0xffff0000u) << "a handle";
    EXPECT_EQ(context.getPixel(72, 12), 0u) << "a fixed control shows the frame only";
    EXPECT_EQ(context.getPixel(30, 30), 0u);
    EXPECT_TRUE(GoldenPng::matches("control_edit_frame",
                                   GoldenPng::fromBuffer(context.getPixels(), 120, 60, context.getStride()), 2));

    vm.setShowResizeHandles(false);
    // Without clearing, the handles of the first drawing would still be there and the check below
    // would fail.
    context.clear();
    root->drawTree(context, {0, 0, 120, 60}, true, true, false);
    EXPECT_EQ(context.getPixel(12, 12), 0u) << "no handles while the editor hides them";
}

TEST(ControlDecorations, LockBadgeWithoutALockGraphicReadsLockedInOrange)
{
    if (!std::filesystem::exists(std::string(kTestVeraFolder) + "/Vera.ttf"))
        GTEST_SKIP() << "ttf-bitstream-vera is not installed";
    // Declared ahead of the view manager and the context, so the font setting stays in place until
    // both are gone.
    VeraFontOnlyScope fonts;
    LockingInterface vi;
    AM_ViewMan vm(&vi, nullptr);
    auto* root = new AM_ViewControl(&vm, {0, 0, 80, 30});
    vm.addControl(root, 0);
    root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    root->setFlags(0);
    AM_ViewControl* knob = addControl(vm, root, {0, 0, 80, 30});
    knob->setFlags(0);
    knob->getPort(0)->parameter = 0; // shows the locked parameter

    AM_AGG_Context context(80, 30);
    context.clear();
    root->drawTree(context, {0, 0, 80, 30}, true, true, false);
    // Counts exact matches only. Antialiased edges have a lower alpha and drop out, so the pixels
    // found are fully covered ones.
    std::int32_t orange = 0;
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 80; ++x)
            orange += context.getPixel(x, y) == 0xffff8800u;
    EXPECT_GT(orange, 10) << "text in 0xff8800";
    EXPECT_TRUE(GoldenPng::matches("control_lock_badge",
                                   GoldenPng::fromBuffer(context.getPixels(), 80, 30, context.getStride()), 8));
    // The parameter was put into the port by hand and is taken out the same way, while the view
    // manager and the interface still exist.
    knob->getPort(0)->parameter = -1;
}
// A "Lock" graphic keeps its proportions inside the control, stands on its bottom edge and
// is centred across; the control becomes one of its users.
TEST(ControlDecorations, LockGraphicIsFittedIntoTheControlStandingOnItsBottomEdge)
{
    struct Case
    {
        float w, h;       // the graphic's size
        AM_Rect expected; // where it is drawn in the control at 10, 20, 80 x 40
    };
    // The graphic only ever shrinks. For 40 x 80 the factor is 40 / 80 = 0.5, giving 20 x 40 at x
    // 10 + (80 - 20) / 2 = 40 and y 60 - 40 = 20. For 160 x 40 it is 80 / 160 = 0.5, giving 80 x
    // 20 at y 60 - 20 = 40.
    const Case cases[] = {
        {20, 10, {40, 50, 20, 10}},   // small: its own size
        {40, 80, {40, 20, 20, 40}},   // too tall: down to the height
        {160, 40, {10, 40, 80, 20}},  // too wide: down to the width
        {200, 200, {30, 20, 40, 40}}, // both: the height first, then the width still fits
    };
    for (const Case& c : cases)
    {
        // A new interface and view manager for each case, so that no "Lock" graphic or user count
        // carries over from the case before.
        LockingInterface vi;
        AM_ViewMan vm(&vi, nullptr);
        auto* root = new AM_ViewControl(&vm, {0, 0, 120, 80});
        vm.addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        root->setFlags(0);
        AM_ViewControl* knob = addControl(vm, root, {10, 20, 80, 40});
        knob->setFlags(0);
        knob->getPort(0)->parameter = 0;
        // Notes the rectangle and alpha it is asked to paint with, then paints as usual. The
        // opacity starts at 0, so a value of 1 also proves that paint was called.
        struct Lock : ViewGraphics::SolidGraphic
        {
            using SolidGraphic::SolidGraphic;
            void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
                       const AM_Colour* a, const AM_Colour* b) override
            {
                painted = rect;
                opacity = alpha;
                SolidGraphic::paint(context, rect, position, extra, alpha, a, b);
            }
            AM_Rect painted{};
            float opacity = 0.0f;
        };
        // The test never gives this graphic to the control: it is only registered with the view
        // manager, and its name is what leads the badge to it.
        auto* lock = new Lock(&vm, "Lock", 0x0000ffffu);
        lock->setWidth(c.w);
        lock->setHeight(c.h);
        vm.addGraphic(lock);

        AM_AGG_Context context(120, 80);
        context.clear();
        root->drawTree(context, {0, 0, 120, 80}, true, true, false);
        EXPECT_FLOAT_EQ(lock->painted.x, c.expected.x) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(lock->painted.y, c.expected.y) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(lock->painted.width, c.expected.width) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(lock->painted.height, c.expected.height) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(lock->opacity, 1.0f);
        EXPECT_GE(lock->getUserCount(), 1);
        knob->getPort(0)->parameter = -1;
    }
}
} // namespace
