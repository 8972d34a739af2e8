// The graphic inspector in a view manager without a window: zoom and pan, stepping
// through the listed graphics, the linked adjustment sliders, copying adjustments between
// graphics and sampling the colour under the pointer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_SVG.h"
#include "AM_View/Controls/skin/AM_CompositeView.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/TableInterfaceRig.h"
#include "ObjectLibrary/PreferencesTestSupport.h"

namespace composite_view_test
{
using View = AM_CompositeView;

// A graphic that paints nothing, 20 by 10.
class PlainGraphic : public AM_Graphic
{
public:
    using AM_Graphic::AM_Graphic;
    void paint(AM_Context&, const AM_Rect&, float, float, float, const AM_Colour*, const AM_Colour*) override
    {
    }
    float getWidth() override { return 20.0f; }
    float getHeight() override { return 10.0f; }
};

class CompositeView : public prefs_test::SupportFolderTest
{
protected:
    AM_ViewMan vm;
    AM_ViewControl* root = nullptr;
    View* view = nullptr;

    void SetUp() override
    {
        SupportFolderTest::SetUp();
        vm.setPluginDescription(describeTestProduct("Composite View Test"));
        root = new AM_ViewControl(&vm, {0, 0, 600, 400});
        vm.addControl(root, 0);
        view = new View(&vm, {100, 50, 200, 200});
        root->addChildControl(view, 0xFFFFFFFFu, false);
        View::clearAdjustmentClipboard();
    }
    void TearDown() override
    {
        View::clearAdjustmentClipboard();
        SupportFolderTest::TearDown();
    }
    AM_Graphic* graphic(const char* name, bool listed = true)
    {
        auto* g = new PlainGraphic(&vm, vm.nextObjectId());
        g->setName(name);
        vm.addGraphic(g);
        if (listed)
            g->addFlags(AM_GuiObject::kFlagEditable);
        else
            g->clearFlags(AM_GuiObject::kFlagEditable);
        return g;
    }
    void command(std::int32_t index, void* payload = nullptr,
                 std::int32_t owner = AM_EditMenuCmd_ControlSpecific)
    {
        AM_MenuEntry entry;
        entry.id = AM_PopupEntries::command(owner, index);
        entry.payload = payload;
        view->executeMenuCommand({0, 0}, 0, 1, entry);
    }
    void draw()
    {
        AM_Context context;
        context.resize(600, 400);
        view->draw(context);
    }
};

TEST_F(CompositeView, TenWheelStepsZoomTo3200PercentAndNoFurther)
{
    view->setEditGraphic(graphic("g"));
    for (int i = 0; i < 10; ++i)
        view->mouseWheel(0, 1, 0, {150, 150}, false);
    draw();
    EXPECT_EQ(view->zoomText(), "3200 %");
    view->mouseWheel(0, 1, 0, {150, 150}, false);
    EXPECT_FLOAT_EQ(view->getZoomSteps(), 10.0f);
    // Shift, Control and Alt make the steps finer; there is no limit towards small sizes.
    view->mouseWheel(0, -1, AM_Modifier::Shift, {150, 150}, false);
    EXPECT_FLOAT_EQ(view->getZoomSteps(), 9.9f);
    view->mouseWheel(0, -1, AM_Modifier::Control, {150, 150}, false);
    EXPECT_FLOAT_EQ(view->getZoomSteps(), 9.89f);
    view->mouseWheel(0, -30, 0, {150, 150}, false);
    EXPECT_FLOAT_EQ(view->getZoomSteps(), 9.89f - 30.0f);
    // A drag pans; a double click resets zoom and pan.
    view->mouseDown({150, 150}, 0);
    view->mouseDrag({160, 145});
    EXPECT_FLOAT_EQ(view->getPan().x, 10.0f);
    EXPECT_FLOAT_EQ(view->getPan().y, -5.0f);
    view->doubleClick({160, 145}, 0);
    EXPECT_FLOAT_EQ(view->getZoomSteps(), 0.0f);
    EXPECT_FLOAT_EQ(view->getPan().x, 0.0f);
}

TEST_F(CompositeView, TheArrowsStepThroughTheListedGraphicsByNameAndWrap)
{
    // Named to sort after the editor's own graphics.
    AM_Graphic* b = graphic("zz beta");
    AM_Graphic* a = graphic("ZZ Alpha");
    graphic("zz hidden", false);
    AM_Graphic* c = graphic("zz gamma");
    EXPECT_TRUE(view->handleKeyEvent(AM_KeyCode::Right, 0));
    AM_Graphic* first = view->getEditGraphic();
    ASSERT_NE(first, nullptr) << "from none: the first by name";
    view->setEditGraphic(a);
    view->handleKeyEvent(AM_KeyCode::Right, 0);
    EXPECT_EQ(view->getEditGraphic(), b) << "by name, case aside";
    view->handleKeyEvent(AM_KeyCode::Right, 0);
    EXPECT_EQ(view->getEditGraphic(), c) << "an unlisted graphic is passed over";
    view->handleKeyEvent(AM_KeyCode::Right, 0);
    EXPECT_EQ(view->getEditGraphic(), first) << "past the last: the first";
    view->handleKeyEvent(AM_KeyCode::Left, 0);
    EXPECT_EQ(view->getEditGraphic(), c) << "back from the first: the last";
    EXPECT_EQ(vm.getCurrentGraphic(), c);
    // The linked buttons step likewise, only on a value other than 0.
    const float on = 1.0f, off = 0.0f;
    view->listenerPortChanged(1, &off);
    EXPECT_EQ(view->getEditGraphic(), c);
    view->listenerPortChanged(0, &on);
    EXPECT_EQ(view->getEditGraphic(), b);
    EXPECT_FALSE(view->handleKeyEvent('x', 0));
}

TEST_F(CompositeView, LinkedSlidersTakeTheRangesAndFixedStepsOfTheAdjustments)
{
    AM_View_Slider* sliders[View::kNumAdjustments] = {};
    for (std::int32_t i = 0; i < View::kNumAdjustments; ++i)
    {
        sliders[i] = new AM_View_Slider(&vm, {10, 10.0f + 20.0f * static_cast<float>(i), 80, 16});
        root->addChildControl(sliders[i], 0xFFFFFFFFu, false);
        view->setListenerPort(View::kFirstAdjustmentListener + i, sliders[i]->getPort(0));
    }
    AM_Graphic* g = graphic("g");
    g->setAdjustment(3, 120.0f);
    view->setEditGraphic(g);
    for (std::int32_t i = 0; i < View::kNumAdjustments; ++i)
    {
        SCOPED_TRACE(i);
        const View::AdjustmentRange& r = View::kAdjustmentRanges[i];
        EXPECT_FLOAT_EQ(sliders[i]->minValue, r.minimum);
        EXPECT_FLOAT_EQ(sliders[i]->maxValue, r.maximum);
        EXPECT_FLOAT_EQ(sliders[i]->defaultValue, r.defaultValue);
        EXPECT_FLOAT_EQ(sliders[i]->valuePerPixel(), r.step);
    }
    EXPECT_FLOAT_EQ(View::kAdjustmentRanges[3].maximum, 360.0f);
    // A slider's change reaches the graphic's own adjustment.
    const float v = -2.5f;
    view->listenerPortChanged(View::kFirstAdjustmentListener, &v);
    EXPECT_FLOAT_EQ(g->getOwnAdjustment(0), -2.5f);
}

TEST_F(CompositeView, CopiedAdjustmentsPasteOntoAnotherGraphicAndResetClearsThem)
{
    AM_Graphic* from = graphic("from");
    AM_Graphic* to = graphic("to");
    for (std::int32_t i = 0; i < View::kNumAdjustments; ++i)
        from->setAdjustment(i, static_cast<float>(i + 1));
    view->setEditGraphic(to);
    command(View::kCmdPasteAdjustments);
    EXPECT_FLOAT_EQ(to->getOwnAdjustment(0), 0.0f) << "nothing copied yet";
    view->setEditGraphic(from);
    command(View::kCmdCopyAdjustments);
    EXPECT_TRUE(View::adjustmentClipboardFilled());
    // Another view of the process pastes what this one copied.
    View other(&vm, {0, 0, 50, 50});
    other.setEditGraphic(to);
    AM_MenuEntry paste;
    paste.id = AM_PopupEntries::command(AM_EditMenuCmd_ControlSpecific, View::kCmdPasteAdjustments);
    other.executeMenuCommand({0, 0}, 0, 1, paste);
    for (std::int32_t i = 0; i < View::kNumAdjustments; ++i)
        EXPECT_FLOAT_EQ(to->getOwnAdjustment(i), static_cast<float>(i + 1)) << i;
    command(View::kCmdResetAdjustments);
    for (std::int32_t i = 0; i < View::kNumAdjustments; ++i)
        EXPECT_FLOAT_EQ(from->getOwnAdjustment(i), 0.0f) << i;
    EXPECT_FALSE(AM_Graphic::hasAdjustments(from));
    // A graphic chosen from the menu's list becomes the edit graphic.
    command(0, to, AM_EditMenuCmd_SetGraphic);
    EXPECT_EQ(view->getEditGraphic(), to);
}

TEST_F(CompositeView, ASize5SampleAveragesTheThirteenPixelsOfItsDisc)
{
    view->setEditGraphic(graphic("g"));
    draw();
    AM_Context* off = view->getOffscreen();
    ASSERT_NE(off, nullptr);
    // Disc pixels dark grey, the centre white, the square's corners black: only the disc
    // counts, so blue, green and red average (12 x 0x1A + 0xFF) / 13.
    const std::int32_t cx = 40, cy = 30;
    for (std::int32_t dy = -2; dy <= 2; ++dy)
        for (std::int32_t dx = -2; dx <= 2; ++dx)
            off->setPixel(cx + dx, cy + dy, dx * dx + dy * dy <= 4 ? 0xFF1A1A1Au : 0xFF000000u);
    off->setPixel(cx, cy, 0xFFFFFFFFu);
    command(View::kCmdSampleSize + 5);
    ASSERT_EQ(view->getSampleSize(), 5);
    view->sampleAt({100.0f + cx, 50.0f + cy});
    EXPECT_STREQ(view->getSampleText(), "2C2C2CFF");
    // Size 1 takes the centre alone; a half-covered edge disc counts what lies inside.
    command(View::kCmdSampleSize + 1);
    view->sampleAt({100.0f + cx, 50.0f + cy});
    EXPECT_STREQ(view->getSampleText(), "FFFFFFFF");
    // Transparent black gives no text.
    view->sampleAt({100.0f + 150, 50.0f + 150});
    EXPECT_STREQ(view->getSampleText(), "");
    view->mouseExited({0, 0}, {0, 0});
    EXPECT_STREQ(view->getSampleText(), "");
}
// "+" and "-" choose the one path of an SVG that is drawn, -1 for all of them; the graphic
// itself keeps drawing every path.
TEST_F(CompositeView, PlusAndMinusDrawOnePathOfAnSvg)
{
    // A red square on the left and a blue one on the right, 20 by 10 in all.
    auto svg = std::make_unique<AM_View_SVG>(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\" viewBox=\"0 0 20 10\">"
        "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#FF0000\"/>"
        "<rect x=\"10\" y=\"0\" width=\"10\" height=\"10\" fill=\"#0000FF\"/></svg>");
    ASSERT_EQ(svg->getLayers().size(), 2u);
    view->setEditGraphic(svg.get());
    // The graphic sits in the middle of the 200 x 200 view: its halves at x 95 and 105.
    const auto shown = [&](std::int32_t x)
    {
        draw();
        return view->getOffscreen()->getPixel(x, 100) & 0x00FFFFFFu;
    };
    EXPECT_NE(shown(95), 0u);
    EXPECT_NE(shown(105), 0u);
    EXPECT_TRUE(view->handleKeyEvent('+', 0));
    EXPECT_EQ(view->getSinglePath(), 0);
    EXPECT_NE(shown(95), 0u) << "the first path";
    EXPECT_EQ(shown(105), 0u) << "the second path is left out";
    view->handleKeyEvent('+', 0);
    EXPECT_EQ(shown(95), 0u);
    EXPECT_NE(shown(105), 0u);
    view->handleKeyEvent('-', 0);
    view->handleKeyEvent('-', 0);
    view->handleKeyEvent('-', 0);
    EXPECT_EQ(view->getSinglePath(), -1) << "no lower than all paths";
    EXPECT_NE(shown(95), 0u);
    EXPECT_NE(shown(105), 0u);
    // Elsewhere the graphic draws all its paths, whatever the view chose.
    view->handleKeyEvent('+', 0);
    draw();
    AM_Context other;
    other.resize(20, 10);
    other.clear();
    svg->paint(other, {0, 0, 20, 10}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    EXPECT_NE(other.getPixel(15, 5) & 0x00FFFFFFu, 0u);
    view->setEditGraphic(nullptr);
}
} // namespace composite_view_test
