/*
 * Checks that an adjustment layer changes what lies below it in a layered graphic and leaves empty
 * areas alone. Both tests build the same small scene, add one layer through addAdjustmentLayer,
 * set a strength on the effect graphic behind the returned layer, then repaint and compare single
 * pixels. A graphic without a root folder must give null and one logged message.
 */
#include "AM_View/graphics/AM_StackLayers.h"

#include <gtest/gtest.h>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/effects/AM_ViewFilters.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_StackGraphic.h"
#include "support/LogCapture.h"
#include "support/ViewGraphics.h"

namespace
{
// A 16 x 16 stack: a root folder holding a red square over the left half.
struct Stack
{
    // Declared first because members initialise in declaration order and the graphics below are
    // built with its address.
    AM_ViewMan vm;
    ViewGraphics::SolidGraphic* red = new ViewGraphics::SolidGraphic(&vm, "red", 0xff0000ffu);
    AM_View_StackGraphic* stack = new AM_View_StackGraphic(&vm, vm.nextObjectId());
    AM_View_StackFolder* root = new AM_View_StackFolder;
    AM_View_StackImage* square = new AM_View_StackImage;
    AM_Context target;

    Stack()
    {
        vm.addGraphic(red);
        vm.addGraphic(stack);
        stack->addElement(root);
        square->setGraphic(red, nullptr);
        square->setBounds({0, 0, 8, 16});
        root->add(square);
        stack->setWorkbenchBounds({0, 0, 16, 16});
    }
    // Returns the one shared target, cleared and repainted, so a pixel has to be read out before
    // the next call overwrites it.
    AM_Context& paint()
    {
        stack->setWorkbenchBounds({0, 0, 16, 16});
        target.resize(16, 16);
        target.clear();
        stack->paint(target, {0, 0, 16, 16}, 0, 0, 1, nullptr, nullptr);
        return target;
    }
};
} // namespace

TEST(StackLayers, NewHsvLayerActsOnTheLayersBelowIt)
{
    Stack s;
    s.square->setSelected(true);
    AM_View_StackImage* layer =
        AM_StackLayers::addAdjustmentLayer(s.vm, *s.stack, AM_StackLayers::Adjustment::HueSaturationValue);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(s.root->getFirstChild(), layer) << "above the selected layer";
    EXPECT_TRUE(layer->isSelected());
    EXPECT_FALSE(s.square->isSelected());
    auto* hsv = dynamic_cast<AM_View_StackHSV*>(layer->getGraphic());
    ASSERT_NE(hsv, nullptr);
    EXPECT_EQ(s.vm.findGraphic(hsv->getName()), hsv) << "the view manager owns the new graphic";
    EXPECT_STREQ(layer->getName(), hsv->getName());
    EXPECT_FLOAT_EQ(layer->getBounds()->width, 16.0f);

    const std::uint32_t before = s.paint().getPixel(3, 8);
    // Pixel words hold alpha, red, green and blue from the top byte down, so 120 degrees must move
    // pure red from bits 16-23 to bits 8-15.
    hsv->Hue = 120.0f;
    const std::uint32_t shifted = s.paint().getPixel(3, 8);
    EXPECT_NE(shifted, before);
    EXPECT_GT((shifted >> 8) & 0xFF, (shifted >> 16) & 0xFF) << "red turned towards green";
    EXPECT_EQ(s.paint().getPixel(12, 8), 0u) << "nothing below, nothing to change";
}

TEST(StackLayers, NewBlurLayerSoftensTheEdgeAndAStackWithoutRootTakesNone)
{
    Stack s;
    AM_View_StackImage* layer = AM_StackLayers::addAdjustmentLayer(s.vm, *s.stack, AM_StackLayers::Adjustment::Blur);
    ASSERT_NE(layer, nullptr);
    auto* blur = dynamic_cast<AM_View_StackBlur*>(layer->getGraphic());
    ASSERT_NE(blur, nullptr);
    // The square ends before x = 8, so column 9 is empty until the blur carries some alpha there.
    EXPECT_EQ(s.paint().getPixel(9, 8), 0u);
    blur->Blur = 50.0f;
    EXPECT_GT(s.paint().getPixel(9, 8) >> 24, 0u) << "the red spreads over the edge";

    AM_ViewMan vm;
    auto* empty = new AM_View_StackGraphic(&vm, vm.nextObjectId());
    vm.addGraphic(empty);
    TestLogCapture log;
    EXPECT_EQ(AM_StackLayers::addAdjustmentLayer(vm, *empty, AM_StackLayers::Adjustment::Blur), nullptr);
    EXPECT_EQ(TestLogCapture::countContaining("no root folder for an adjustment layer"), 1);
}
