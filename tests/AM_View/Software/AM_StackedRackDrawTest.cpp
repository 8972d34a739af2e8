// The effects rack drawn by the software renderer, against goldens: a member sliding in
// from above while the rack grows inside its scroll view, and the usage hint the third
// click within 4 s brings up.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "AM_View/control/AM_Animation.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/Controls/layout/AM_View_StackedRack.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "support/GoldenPng.h"
#include "support/VeraFontOnly.h"

namespace
{
// Two panes of 80 fit into the 200 high view; the third brings the stack to 240, so the rack has
// to outgrow the view and scrolling comes into play. The panes are called "FX Chrs" and so on,
// while the filter below names them without the "FX ".
const char* const kRackDrawSkin =
    "COLOUR name='Rack Back' rgba='1c2128ff'\n"
    "COLOUR name='Rack Edge' rgba='3a4452ff'\n"
    "COLOUR name='Rack Handle' rgba='f0a040ff'\n"
    "COLOUR name='Chrs Fill' rgba='3060a0ff'\n"
    "COLOUR name='Dly Fill' rgba='30a060ff'\n"
    "COLOUR name='Rev Fill' rgba='a04060ff'\n"
    "CONTROL type='ScrollView' name='FX Scroll' bounds='0 0 200 200' parent='root'\n"
    "PROPERTY control='FX Scroll' name='colours' id='0' value='Rack Back'\n"
    "PROPERTY control='FX Scroll' name='colours' id='1' value='Rack Edge'\n"
    "PROPERTY control='FX Scroll' name='colours' id='2' value='Rack Back'\n"
    "PROPERTY control='FX Scroll' name='colours' id='3' value='Rack Edge'\n"
    "PROPERTY control='FX Scroll' name='colours' id='4' value='Rack Handle'\n"
    "CONTROL type='StackedRack' name='FX Rack' bounds='0 0 184 200' parent='FX Scroll'\n"
    "PROPERTY control='FX Rack' name='Direction' id='0' value='Vertical'\n"
    "PROPERTY control='FX Rack' name='User Hints' id='0' value='Use FX Grid...'\n"
    "CONTROL type='Pane' name='FX Chrs' bounds='0 0 168 80' parent='FX Rack'\n"
    "PROPERTY control='FX Chrs' name='colours' id='0' value='Chrs Fill'\n"
    "CONTROL type='Pane' name='FX Dly' bounds='0 0 168 80' parent='FX Rack'\n"
    "PROPERTY control='FX Dly' name='colours' id='0' value='Dly Fill'\n"
    "CONTROL type='Pane' name='FX Rev' bounds='0 0 168 80' parent='FX Rack'\n"
    "PROPERTY control='FX Rev' name='colours' id='0' value='Rev Fill'\n";

// Each call draws into a context of its own, cleared first, so two frames can be compared without
// traces of one in the other.
GoldenPng::Image rackDrawFrame(AM_View_ScrollView& view)
{
    AM_AGG_Context context(200, 200);
    context.clear();
    view.drawTree(context, {0, 0, 200, 200}, true, false, false);
    return GoldenPng::fromBuffer(context.getPixels(), 200, 200, context.getStride());
}
} // namespace

TEST(StackedRackDrawing, AJoiningMemberSlidesInAndTheThirdClickShowsTheHint)
{
    if (!std::filesystem::exists(std::string(kTestVeraFolder) + "/Vera.ttf"))
        GTEST_SKIP() << "ttf-bitstream-vera is not installed";
    VeraFontOnlyScope fonts;
    AM_ViewMan vm;
    vm.clearSetup();
    vm.registerControlTypesAndColours();
    vm.parseSetupLine(kRackDrawSkin, static_cast<std::int32_t>(std::strlen(kRackDrawSkin)), false);
    vm.getSkinRoot()->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    // Sent once the whole skin text is parsed, so the controls are told of the set-up when all
    // panes and colours exist.
    vm.notifyBoss(kMsgToAll, kMsg_SkinSetUp, 0, nullptr);
    // The cast gives null both for a missing control and for one of another type; the assertions
    // below stop the test before either pointer is used.
    auto* view = dynamic_cast<AM_View_ScrollView*>(findGuiObjectByName(vm.getSkinRoot(), "FX Scroll"));
    auto* rack = dynamic_cast<AM_View_StackedRack*>(findGuiObjectByName(vm.getSkinRoot(), "FX Rack"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(rack, nullptr);
    // Removes only the edit mode bit and keeps the other flags, so no edit decorations get into
    // the goldens. The casts give the list a single element type.
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(view), static_cast<AM_ViewControl*>(rack)})
        c->setFlags(c->getFlags() & ~AM_ViewControl::kEditMode);
    // Puts the first two members in place without animation, so that the later call has only "Rev"
    // to bring in.
    rack->setFilter({"Chrs", "Dly"}, AM_View_StackedRack::kModeImmediate);

    AM::Animation::Manager& manager = vm.getRuntime().animations;
    // Taken before the slide starts. The ticks below pass times relative to it, so the test moves
    // the animation on without sleeping.
    const auto t0 = AM::Animation::Clock::now();
    ASSERT_EQ(rack->setFilter({"Chrs", "Dly", "Rev"}, AM_View_StackedRack::kModePlain), std::string("Rev"));
    // Early enough to catch the slide under way, with the new member not yet at its final place.
    manager.tick(t0 + std::chrono::milliseconds(60));
    EXPECT_TRUE(GoldenPng::matches("stacked_rack_slide_in", rackDrawFrame(*view), 8));
    manager.tick(t0 + std::chrono::seconds(5));
    // Both ticks lie far beyond the slide; the second gives anything set off by the first another
    // second to run.
    manager.tick(t0 + std::chrono::seconds(6));
    // Kept as the picture without the hint, against which the two pixel checks at the end compare.
    const GoldenPng::Image joined = rackDrawFrame(*view);
    EXPECT_TRUE(GoldenPng::matches("stacked_rack_joined", joined, 8));

    // The clicks follow each other without a pause, so all three fall well inside the 4 s.
    for (int click = 0; click < 3; ++click) rack->mouseDown({90, 150}, 0);
    ASSERT_GT(rack->getHintAlpha(), 1.0f);
    const GoldenPng::Image hint = rackDrawFrame(*view);
    EXPECT_TRUE(GoldenPng::matches("stacked_rack_hint", hint, 8));
    // The hint (from x 36.8, y 30) has round corners of radius 20: its corner pixel shows
    // what lies behind, the middle of its top edge is darkened.
    const auto pixel = [](const GoldenPng::Image& image, int x, int y)
    { return image.pixels[static_cast<std::size_t>(y * image.width + x)]; };
    // The corner arc is centred at (56.8, 50). Pixel (37, 30) is about 27 away from it, more than
    // the radius of 20, so it lies outside the shape though inside its bounding box. At x 92 the
    // top edge is straight.
    EXPECT_EQ(pixel(hint, 37, 30), pixel(joined, 37, 30));
    EXPECT_NE(pixel(hint, 92, 31), pixel(joined, 92, 31));
}
