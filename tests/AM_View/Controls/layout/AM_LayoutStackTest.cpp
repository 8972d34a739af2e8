/*
 * Checks Stack and Spacer, the controls that line children up along one axis and draw a dividing
 * line. The table-driven test builds a stack from a row, gives its children resize types and
 * weights, runs one layout pass and compares every child's bounds and the stack's own length. The
 * property test goes through names and text values, using two helpers that collect the written
 * skin text and the listed names. The last two tests cover a stack inside a stack and the spacer's
 * pixels, the latter also against a golden image.
 */
#include "AM_View/Controls/layout/AM_LayoutStack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "support/GoldenPng.h"
#include "support/WrittenText.h"

namespace
{
using AM_Layout::Spacer;
using AM_Layout::Stack;

// A child with resize settings of its own.
class Member : public AM_ViewControl, public AM_Layout::ResizeSetable
{
public:
    Member(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r) {}
};

// Describes a child by the stack's axes and not by x and y, so the same fields serve both
// orientations; the test translates them to horizontal and vertical settings.
struct Child
{
    // The size before the pass. It survives along a Fixed axis; along a Flexible one the pass
    // replaces it, as when a height of 5 becomes 33.
    float w, h;
    bool flexMain; // Flexible along the stack
    // Weights count relative to each other, so 300 beside 100 takes three quarters of the free
    // length. Shares are floored and the remainder goes to one child: three equal weights over 100
    // give 33 each, and the 1 left over makes the last 34.
    float weight;
    bool hidden;
    bool flexCross; // Flexible across the stack
};

// Like Child, it names margins along and across the stack. Bounds are absolute here, so a stack at
// (10, 20) with a margin of 5 along it has its first child at y = 25.
struct StackCase
{
    const char* what;
    std::int32_t orientation;
    AM_Rect stack;
    float margin, crossMargin, spacing;
    std::int32_t align;
    // With fit on, the length follows from the content: margin 4 + 10 + spacing 2 + 20 + margin 4
    // = 40, whatever the stack had before (300 in that row).
    bool fit;
    std::vector<Child> children;
    std::vector<AM_Rect> expected; // every child's bounds after the pass
    float expectedLength;          // the stack's length along its orientation after
};

// clang-format off
const StackCase kStackCases[] = {
    {"three weights of 100 share 100 as 33, 33, 34",
     0, {0, 0, 50, 100}, 0, 0, 0, 1, false,
     {{50, 5, true, 100, false, false}, {50, 5, true, 100, false, false}, {50, 5, true, 100, false, false}},
     {{0, 0, 50, 33}, {0, 33, 50, 33}, {0, 66, 50, 34}}, 100},
    {"weights share what fixed children, spacing and margins leave; the heaviest takes the rest",
     0, {10, 20, 60, 130}, 5, 0, 10, 0, false,
     {{20, 30, false, 100, false, false}, {20, 1, true, 300, false, false}, {20, 1, true, 100, false, false}},
     // free = 130 - (2 * 10 + 2 * 5) - 30 = 70: 52.5 floors to 52, 17.5 to 17, 1 left over.
     {{10, 25, 20, 30}, {10, 65, 20, 53}, {10, 128, 20, 17}}, 130},
    {"hidden children keep their bounds and take no room or spacing",
     0, {0, 0, 40, 100}, 0, 0, 10, 0, false,
     {{40, 20, false, 100, false, false}, {40, 20, false, 100, true, false}, {40, 10, true, 100, false, false}},
     {{0, 0, 40, 20}, {0, 0, 40, 20}, {0, 30, 40, 70}}, 100},
    {"horizontal: x and widths, aligned across by min, center and max",
     1, {0, 0, 100, 40}, 0, 0, 0, 1, false,
     {{30, 10, false, 100, false, false}, {30, 11, false, 100, false, false}, {30, 40, false, 100, false, true}},
     // (40 - 11) / 2 = 14.5 rounds away from zero to 15.
     {{0, 15, 30, 10}, {30, 15, 30, 11}, {60, 0, 30, 40}}, 100},
    {"across a vertical stack: max alignment within the margins, Flexible fills",
     0, {0, 0, 100, 100}, 0, 10, 0, 2, false,
     {{30, 10, false, 100, false, false}, {30, 10, false, 100, false, true}},
     {{60, 0, 30, 10}, {10, 10, 80, 10}}, 100},
    {"fitToContent: the stack ends at its last child plus the margin",
     0, {0, 50, 40, 300}, 4, 0, 2, 0, true,
     {{40, 10, false, 100, false, false}, {40, 20, false, 100, false, false}},
     {{0, 54, 40, 10}, {0, 66, 40, 20}}, 40},
    {"no visible child: nothing moves, nothing is resized",
     0, {0, 0, 40, 100}, 5, 5, 5, 1, true,
     {{10, 10, true, 100, true, false}},
     {{0, 0, 10, 10}}, 100},
};
// clang-format on

class StackArrange : public ::testing::TestWithParam<StackCase>
{
protected:
    // Declared in the fixture, so it is still alive when the stack made in the test body is
    // destroyed.
    AM_ViewMan viewMan;
};

TEST_P(StackArrange, SharesPlacesAndAligns)
{
    const StackCase& c = GetParam();
    auto stack = std::make_unique<Stack>(&viewMan, c.stack);
    // Orientation 0 is vertical, which makes marginV the margin along the stack and marginH the
    // one across it; for horizontal the two change places.
    stack->orientation = c.orientation;
    (c.orientation == 0 ? stack->marginV : stack->marginH) = c.margin;
    (c.orientation == 0 ? stack->marginH : stack->marginV) = c.crossMargin;
    stack->spacing = c.spacing;
    stack->align = c.align;
    stack->fitToContent = c.fit;
    stack->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    std::vector<Member*> members;
    for (const Child& ch : c.children)
    {
        // Every child starts at the stack's own corner. That is why the rows expect a hidden child
        // there, with its original size.
        auto* m = new Member(&viewMan, {c.stack.x, c.stack.y, ch.w, ch.h});
        using Policy = AM_Layout::ResizePolicy;
        // Main and cross are resolved to V and H just below: a vertical stack shares out heights,
        // so its main policy is the V one. The weight goes to the main axis alone; the other axis
        // keeps its default.
        const std::int32_t main = ch.flexMain ? Policy::kFlexible : Policy::kFixed;
        const std::int32_t cross = ch.flexCross ? Policy::kFlexible : Policy::kFixed;
        m->setResizeTypeV(c.orientation == 0 ? main : cross);
        m->setResizeTypeH(c.orientation == 0 ? cross : main);
        if (c.orientation == 0)
            m->setWeightV(ch.weight);
        else
            m->setWeightH(ch.weight);
        stack->addChildControl(m, 0xFFFFFFFFu, false);
        if (ch.hidden) m->setVisibleInLayers(false, 0xFFFFFFFFu, false);
        members.push_back(m);
    }
    AM_Context context;
    // True is expected for every row, including the one without a visible child, where the pass
    // changes no bounds.
    EXPECT_TRUE(stack->layout(context, stack->getBounds()));
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        const AM_Rect& b = members[i]->getBounds();
        const AM_Rect& e = c.expected[i];
        // Exact float comparison works because the expected values are whole numbers: shares are
        // floored and centred offsets rounded, such as 14.5 to 15. Comparing all four as vectors
        // makes a failure print the whole rectangle.
        EXPECT_EQ((std::vector<float>{b.x, b.y, b.width, b.height}),
                  (std::vector<float>{e.x, e.y, e.width, e.height}))
            << "child " << i;
    }
    const AM_Rect& s = stack->getBounds();
    EXPECT_EQ(c.orientation == 0 ? s.height : s.width, c.expectedLength);
}

INSTANTIATE_TEST_SUITE_P(Cases, StackArrange, ::testing::ValuesIn(kStackCases));

// Lets the control write its properties to a file, as it takes a FILE and returns no string, and
// gives back what was written.
std::string skinTextOf(AM_ViewControl& control)
{
    return writtenText([&](std::FILE* file) { control.outputProperties(file); });
}

// Only the first n records are filled, n being the count describeProperties returns, so the loop
// stops there. The names are copied into strings, and the list outlives the local records.
std::vector<std::string> namesOf(AM_ViewControl& control)
{
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t n = control.describeProperties(records);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < n; ++i)
        names.emplace_back(records[i].name);
    return names;
}
} // namespace

// The inspector lists and the skin lines they make: a default is not written, so
// "center" leaves no align line; "min" and "max" are written and read back; an unknown
// orientation name reads as "vertical".
TEST(LayoutStackProperties, ListsWriteAndReadBack)
{
    AM_ViewMan viewMan;
    Stack stack(&viewMan, {0, 0, 100, 100});
    // A find from the end that may start only at position 0 is a prefix test; what follows the
    // prefix in the name is left open.
    EXPECT_EQ(std::string(stack.getName()).rfind("Layout-Stack ", 0), 0u);
    EXPECT_EQ(namesOf(stack), (std::vector<std::string>{"orientation", "align (non orientation)", "spacing",
                                                        "margin H", "margin V", "Resize Type H",
                                                        "Resize Type V", "Weight H", "Weight V"}));
    Spacer spacer(&viewMan, {0, 0, 10, 10});
    EXPECT_EQ(namesOf(spacer), (std::vector<std::string>{"Line Size", "Line Align", "Resize Type H",
                                                         "Resize Type V", "Weight H", "Weight V"}));
    EXPECT_EQ(spacer.getColour(0), nullptr) << "a new spacer has no fill";

    EXPECT_EQ(skinTextOf(stack).find("align"), std::string::npos) << "center is the default";
    for (const char* choice : {"min", "max"})
    {
        stack.setProperty("align (non orientation)", 0, choice);
        const std::string text = skinTextOf(stack);
        EXPECT_NE(text.find("name='align (non orientation)' id='0' value='" + std::string(choice) + "'"),
                  std::string::npos)
            << text;
        Stack copy(&viewMan, {0, 0, 100, 100});
        // The copy gets the same choice by its name, so equal align values show that the text
        // written above stands for one value on any stack.
        copy.setProperty("align (non orientation)", 0, choice);
        EXPECT_EQ(copy.align, stack.align);
    }
    stack.setProperty("orientation", 0, "horizontal");
    EXPECT_EQ(stack.orientation, Stack::kHorizontal);
    // Set while the stack is horizontal, so the result tells a fall back to vertical from an
    // ignored value.
    stack.setProperty("orientation", 0, "diagonal");
    EXPECT_EQ(stack.orientation, Stack::kVertical);
    stack.setProperty("Resize Type V", 0, "Flexible");
    // Given as "250" and written as "250.00": the text is parsed to a number and printed again
    // with two decimals.
    stack.setProperty("Weight V", 0, "250");
    EXPECT_EQ(stack.getResizeTypeV(), Stack::kFlexible);
    EXPECT_EQ(stack.getWeightV(), 250.0f);
    EXPECT_NE(skinTextOf(stack).find("name='Weight V' id='0' value='250.00'"), std::string::npos);
}

// A stack nested in a stack sizes itself to its content before the outer one places it,
// in the one pass; the outer stack marks it again after moving it.
TEST(LayoutStackNesting, AnInnerStackFitsItsContentBeforeTheOuterPlacesIt)
{
    AM_ViewMan viewMan;
    auto outer = std::make_unique<Stack>(&viewMan, AM_Rect{0, 0, 100, 200});
    outer->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    outer->align = AM_Layout::kAlignMin;
    // Starts far too tall on purpose. Placed before it had fitted its content, it would push the
    // control below to y = 500 instead of 15 + 25 = 40.
    auto* inner = new Stack(&viewMan, {0, 0, 100, 500});
    inner->fitToContent = true;
    inner->align = AM_Layout::kAlignMin;
    outer->addChildControl(inner, 0xFFFFFFFFu, false);
    inner->addChildControl(new Member(&viewMan, {0, 0, 20, 15}), 0xFFFFFFFFu, false);
    inner->addChildControl(new Member(&viewMan, {0, 0, 20, 25}), 0xFFFFFFFFu, false);
    auto* below = new Member(&viewMan, {0, 0, 20, 10});
    outer->addChildControl(below, 0xFFFFFFFFu, false);
    AM_Context context;
    // A single call on the outer stack; the inner one is never laid out by the test. The exact 40
    // also rests on margins and spacing being 0 by default.
    outer->layout(context, outer->getBounds());
    EXPECT_EQ(inner->getBounds().height, 40.0f);
    EXPECT_EQ(below->getBounds().y, 40.0f);
    EXPECT_TRUE(inner->needsLayout) << "placed, so marked to follow its new place";
}

// A square spacer draws its line vertically; a wide one horizontally.
TEST(LayoutSpacerDraw, GoldenSpacerLines)
{
    AM_ViewMan viewMan;
    // Colours are given with alpha in the lowest byte, while the pixels read below hold red, green
    // and blue in the low three bytes. The mask 0x00FFFFFF drops the pixel's top byte before
    // comparing.
    AM_Colour line(&viewMan, "line", 0x20a0f0ffu);
    AM_Colour fill(&viewMan, "fill", 0x303030ffu);
    AM_Context context;
    context.resize(64, 32);
    context.clear();
    struct Cell
    {
        AM_Rect bounds;
        float size;
        std::int32_t align;
    };
    const Cell cells[] = {
        {{0, 0, 16, 16}, 2, AM_Layout::kAlignCenter},
        {{16, 0, 16, 16}, 3, AM_Layout::kAlignMin},
        {{32, 0, 16, 16}, 3, AM_Layout::kAlignMax},
        {{0, 16, 64, 16}, 2, AM_Layout::kAlignCenter},
    };
    // Colour slot 0 is the fill and slot 1 the line. The spacers are temporary, the two colours
    // outlive them, and all four draw into the one context, each in its own cell.
    for (const Cell& cell : cells)
    {
        Spacer spacer(&viewMan, cell.bounds);
        spacer.setColour(&fill, 0);
        spacer.setColour(&line, 1);
        spacer.lineSize = cell.size;
        spacer.lineAlign = cell.align;
        spacer.draw(context);
    }
    // The square one's vertical line, in the middle of its width.
    const std::uint32_t* p = context.getPixels();
    // The stride counts pixels, as p points to 32-bit values; row times stride plus column is used
    // because a row in memory need not be as long as the visible width.
    const std::int32_t stride = context.getStride();
    EXPECT_EQ(p[8 * stride + 8] & 0x00FFFFFFu, 0x0020a0f0u);
    EXPECT_EQ(p[2 * stride + 8] & 0x00FFFFFFu, 0x0020a0f0u) << "across the whole height";
    EXPECT_EQ(p[8 * stride + 2] & 0x00FFFFFFu, 0x00303030u);
    // The other three cells, with their alignments and the horizontal line, are checked by this
    // image alone.
    EXPECT_TRUE(GoldenPng::matches("layout_spacer_lines", GoldenPng::fromBuffer(p, 64, 32, stride), 3));
}
