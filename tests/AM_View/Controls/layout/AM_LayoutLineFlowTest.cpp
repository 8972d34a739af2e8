/*
 * Runs LineFlow's layout pass on a real view tree and compares where the children end up. Each row
 * of a table gives the flow's settings, its children and the wanted result; the parameterised test
 * builds a flow from the row, adds the children, hides some, calls layout once and reads the
 * bounds back. Positions in the table are relative to the flow, while the controls hold absolute
 * ones, so the test adds the flow's corner. Two further tests cover reposition after a move and
 * the property list with its text values.
 */
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"

namespace
{
using AM_Layout::LineFlow;

// Spacing counts between items and not after the last one: three items of 30 at spacing 5 need 30
// + 5 + 30 + 5 + 30 = 100 and just fit a width of 100. At spacing 10 they need 110, so two stay
// (70 wide, 15 free on each side) and the third is centred alone at (100 - 30) / 2 = 35.
struct FlowCase
{
    const char* what;
    float flowWidth;
    float spacing;
    std::int32_t mode;
    std::int32_t alignLine;
    std::int32_t alignItem;
    std::vector<AM_Rect> children; // width and height used; x < 0 marks a hidden child
    std::vector<vec2> expected; // every child's position after the pass, relative to the flow; -1: not placed
    float expectedHeight;
};

// The flow stands at (10, 20) with lines 16 high.
// clang-format off
const FlowCase kFlowCases[] = {
    {"three 30 wide fit one line at spacing 5", 100, 5, 0, 1, 0,
     {{0, 0, 30, 16}, {0, 0, 30, 16}, {0, 0, 30, 16}},
     {{0, 0}, {35, 0}, {70, 0}}, 16},
    {"at spacing 10 the third starts a second line; each line centred", 100, 10, 0, 1, 0,
     {{0, 0, 30, 16}, {0, 0, 30, 16}, {0, 0, 30, 16}},
     {{15, 0}, {55, 0}, {35, 16}}, 32},
    {"lines aligned right, items centred in the line (1.5 rounds to 2)", 100, 0, 0, 2, 1,
     {{0, 0, 30, 13}, {0, 0, 40, 16}},
     {{30, 2}, {60, 0}}, 16},
    {"items at the bottom of the line", 100, 0, 0, 0, 2,
     {{0, 0, 30, 10}},
     {{0, 6}}, 16},
    {"a hidden child takes no room and stays where it was", 100, 0, 0, 0, 0,
     {{0, 0, 50, 16}, {-1, -1, 50, 16}, {0, 0, 50, 16}},
     {{0, 0}, {-1, -1}, {50, 0}}, 16},
    {"all hidden: height 0", 100, 0, 0, 0, 0,
     {{-1, -1, 50, 16}},
     {{-1, -1}}, 0},
    {"a flow narrower than 1 places nothing", 0.5f, 0, 0, 0, 0,
     {{0, 0, 30, 16}},
     {{-1, -1}}, 0},
    {"an item wider than the flow gets a line of its own", 100, 5, 0, 0, 0,
     {{0, 0, 30, 16}, {0, 0, 150, 16}, {0, 0, 30, 16}},
     {{0, 0}, {0, 16}, {0, 32}}, 48},
    {"pairs sit together without spacing; a fifth child is left out", 100, 5, 1, 0, 0,
     {{0, 0, 30, 16}, {0, 0, 30, 16}, {0, 0, 40, 16}, {0, 0, 20, 16}, {0, 0, 30, 16}},
     {{0, 0}, {30, 0}, {0, 16}, {40, 16}, {-1, -1}}, 32},
    {"pairs: a hidden first child takes its partner out too", 100, 5, 1, 0, 0,
     {{-1, -1, 30, 16}, {0, 0, 30, 16}, {0, 0, 20, 16}, {0, 0, 10, 16}},
     {{-1, -1}, {-1, -1}, {0, 0}, {20, 0}}, 16},
};
// clang-format on

class LineFlowArrange : public ::testing::TestWithParam<FlowCase>
{
protected:
    // Outlives the flow, which is a local of the test body and is gone before the fixture is
    // destroyed.
    AM_ViewMan viewMan;
};

TEST_P(LineFlowArrange, FlowsChildrenIntoLines)
{
    const FlowCase& c = GetParam();
    auto flow = std::make_unique<LineFlow>(&viewMan, AM_Rect{10, 20, c.flowWidth, 100});
    flow->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    flow->itemSpacing = c.spacing;
    // In mode 1 a pair's second child starts right at the end of the first, at 30 and not at 35,
    // although the spacing is 5.
    flow->lineFlowMode = c.mode;
    flow->alignLine = c.alignLine;
    // With 2 an item 10 high in a line of 16 gets y = 16 - 10 = 6.
    flow->alignItemV = c.alignItem;
    std::vector<AM_ViewControl*> children;
    for (const AM_Rect& r : c.children)
    {
        // The hidden start (9, 19) is the flow's corner (10, 20) plus the table's (-1, -1). A
        // shown child starts at (500, 500), so one that the pass leaves out can be told from one
        // it placed.
        const bool hidden = r.x < 0;
        // Children start away from where any line puts them.
        auto* child = new AM_ViewControl(
            &viewMan, {hidden ? 9.0f : 500.0f, hidden ? 19.0f : 500.0f, r.width, r.height});
        flow->addChildControl(child, 0xFFFFFFFFu, false);
        if (hidden) child->setVisibleInLayers(false, 0xFFFFFFFFu, false);
        children.push_back(child);
    }
    AM_Context context;
    flow->layout(context, flow->getBounds());
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        const AM_Rect& b = children[i]->getBounds();
        const bool hidden = c.children[i].x < 0;
        const bool leftOut = c.expected[i].x < 0;
        // Hidden is tested first because hidden rows also have a negative expected x. What remains
        // as left out is a visible child without a place, such as the fifth one in the pairs row.
        const vec2 want = hidden    ? vec2{9, 19}
                          : leftOut ? vec2{500, 500}
                                    : vec2{10 + c.expected[i].x, 20 + c.expected[i].y};
        EXPECT_EQ((std::vector<float>{b.x, b.y}), (std::vector<float>{want.x, want.y})) << "child " << i;
        EXPECT_EQ(b.width, c.children[i].width) << "sizes never change";
    }
    // The flow starts 100 high, so the pass itself must set the height: the number of lines times
    // 16, or 0 without lines.
    EXPECT_EQ(flow->getBounds().height, c.expectedHeight);
    EXPECT_EQ(flow->getBounds().width, c.flowWidth);
    EXPECT_FALSE(flow->needsLayout);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineFlowArrange, ::testing::ValuesIn(kFlowCases));
} // namespace

// After the flow moved, reposition puts the first child at the margin corner and keeps
// every other child's distance to it.
TEST(LineFlowReposition, TheFirstChildGoesToTheMarginCorner)
{
    AM_ViewMan viewMan;
    LineFlow flow(&viewMan, {0, 0, 100, 100});
    flow.setVisibleInLayers(true, 0xFFFFFFFFu, false);
    flow.itemSpacing = 10;
    auto* a = new AM_ViewControl(&viewMan, {0, 0, 30, 16});
    auto* b = new AM_ViewControl(&viewMan, {0, 0, 30, 16});
    flow.addChildControl(a, 0xFFFFFFFFu, false);
    flow.addChildControl(b, 0xFFFFFFFFu, false);
    AM_Context context;
    flow.layout(context, flow.getBounds());
    // Measured instead of written as a number, so the test needs no assumption about where the
    // default alignment puts the line.
    const float gap = b->getBounds().x - a->getBounds().x;
    // The margins are set after the layout pass, so reposition alone applies them: 50 + 4 = 54 and
    // 60 + 2 = 62.
    flow.moveBy(50, 60, false, false);
    flow.marginH = 4;
    flow.marginV = 2;
    flow.reposition();
    EXPECT_EQ((std::vector<float>{a->getBounds().x, a->getBounds().y}), (std::vector<float>{54, 62}));
    EXPECT_EQ(b->getBounds().x - a->getBounds().x, gap);
    EXPECT_EQ(b->getBounds().y, a->getBounds().y);
}

TEST(LineFlowProperties, ElevenEntriesEndingWithTheResizeSettings)
{
    AM_ViewMan viewMan;
    LineFlow flow(&viewMan, {0, 0, 100, 100});
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    // An assertion that ends the test, since the loop below reads the first eleven records and a
    // smaller count would leave some of them unfilled.
    ASSERT_EQ(flow.describeProperties(records), 11);
    const char* names[] = {"line height",   "align line", "align item (V)", "item spacing",
                           "margin H",      "margin V",   "line flow mode", "Resize Type H",
                           "Resize Type V", "Weight H",   "Weight V"};
    for (int i = 0; i < 11; ++i)
        EXPECT_STREQ(records[i].name, names[i]);
    flow.setProperty("line flow mode", 0, "pairs");
    EXPECT_EQ(flow.lineFlowMode, LineFlow::kModePairs);
    EXPECT_TRUE(flow.needsLayout);
    // This default is what the table above relies on: its rows never set a line height, yet expect
    // 16 for each line.
    EXPECT_EQ(flow.lineHeight, 16.0f);
}
