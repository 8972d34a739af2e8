// The skin editor's tree graph drawn by the software renderer, against a golden.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/skin/AM_View_TreeGraph.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "support/GoldenPng.h"
#include "support/VeraFontOnly.h"

namespace
{
// A 16 x 16 graphic that paints a filled dot of its colour: the eye and the type icon.
class DotGraphic : public AM_Graphic
{
public:
    // The name matters: the test registers both dots with the view manager and never passes them
    // to the graph, which has to find them by name.
    DotGraphic(AM_ViewMan* vm, const char* name, std::uint32_t rgba) : AM_Graphic(vm, 0), colour(rgba)
    {
        setName(name);
        setWidth(16.0f);
        setHeight(16.0f);
    }
    void paint(AM_Context& context, const AM_Rect& r, float, float, float, const AM_Colour*,
               const AM_Colour*) override
    {
        context.setColourRGBA32(colour);
        // For a 16 pixel square the radius is 8 - 1 = 7, which leaves a pixel free on each side
        // for the smoothed edge.
        context.fillCircle({r.x + r.width / 2.0f, r.y + r.height / 2.0f}, r.width / 2.0f - 1.0f);
    }
    std::uint32_t colour;
};

TEST(TreeGraphDrawing, RowsShowEyeIconPlacePictureTextsChildCountAndTheDropMarker)
{
    if (!std::filesystem::exists(std::string(kTestVeraFolder) + "/Vera.ttf"))
        GTEST_SKIP() << "ttf-bitstream-vera is not installed";
    VeraFontOnlyScope fonts;
    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    vm.addGraphic(new DotGraphic(&vm, "eye", 0x2060C0FFu));
    vm.addGraphic(new DotGraphic(&vm, "GUI_ItemIcon", 0xC06020FFu));

    auto* root = new AM_ViewControl(&vm, {0, 0, 640, 400});
    vm.addControl(root, 0);
    root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    root->setFlags(0);
    // Bounds share one coordinate space and are not relative to the parent: "member" at x 160 lies
    // inside "group", which spans 150 to 230.
    const auto add = [&](AM_ViewControl* parent, AM_Rect r, const char* name)
    {
        auto* c = new AM_ViewControl(&vm, r);
        c->setName(name);
        parent->addChildControl(c, 0xFFFFFFFFu, false);
        c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return c;
    };
    AM_ViewControl* panel = add(root, {0, 0, 400, 200}, "panel");
    add(panel, {10, 10, 120, 60}, "wide");
    AM_ViewControl* hiddenOne = add(panel, {300, 20, 40, 160}, "hidden");
    // Added to the flags the control already has, so its row differs from the others by the
    // suppressed state and not by lost visibility flags.
    hiddenOne->setFlags(hiddenOne->getFlags() | AM_ViewControl::kSuppressed);
    // Gets two children of its own, so that its row has a child count to show.
    AM_ViewControl* group = add(panel, {150, 100, 80, 80}, "group");
    add(group, {160, 110, 20, 20}, "member");
    add(group, {190, 110, 20, 20}, "member 2");

    // 24 pixels above the rows, three rows of 40 for the panel's direct children, and one more
    // pixel: 145 in all.
    auto* graph = new AM_View_TreeGraph(&vm, {0, 0, 300, 24 + 3 * 40 + 1});
    root->addChildControl(graph, 0xFFFFFFFFu, false);
    graph->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    graph->setFlags(0);
    graph->setColour(vm.findColour("grey60"), AM_View_TreeGraph::kBackGround);
    graph->setColour(vm.findColour("white"), AM_View_TreeGraph::kBorder);
    graph->setColour(vm.findColour("grey20"), AM_View_TreeGraph::kText);
    graph->setColour(vm.findColour("grey40"), AM_View_TreeGraph::kCellBack);
    graph->setColour(vm.findColour("orange"), AM_View_TreeGraph::kCellSelected);
    graph->setContainer(panel);
    // A move in progress: the band and the line between the first two rows.
    ASSERT_TRUE(graph->mouseDown({100, 24 + 20}, 0));
    graph->mouseDrag({100, 24 + 45});
    ASSERT_EQ(graph->getPaintMode(), AM_View_TreeGraph::k_TreeViewPaintMode_Move);
    // Set after the press and the drag, so nothing they do to the selection can undo it.
    group->setFlags(group->getFlags() | AM_ViewControl::kSelected);

    AM_AGG_Context context(300, 150);
    context.clear();
    // Draws the graph alone instead of the tree from the root, so the panel and its children
    // appear only as rows.
    graph->draw(context);
    EXPECT_TRUE(GoldenPng::matches("tree_graph_rows",
                                   GoldenPng::fromBuffer(context.getPixels(), 300, 150, context.getStride()), 8));
}
} // namespace
