/*
 * Checks how controls in a tree are hit, moved, resized, scaled, clipped and given colours. Each
 * test builds its own small tree, adds controls with rectangles relative to their parent, performs
 * an operation and reads the results back, where getBounds gives places in the root's coordinates.
 * Selection is shared through the view manager, so a colour set on one selected control can reach
 * others. Appearance is copied through the property records a control describes, for which one
 * test brings its own control type.
 */
#include "AM_View/control/AM_ViewControl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/ControlTreeRig.h"

using namespace control_rig;

TEST(ViewControlHitTest, TheLaterOfOverlappingSiblingsWinsUnlessTheEarlierHasAHigherOrEqualLevel)
{
    struct Case
    {
        std::int32_t firstLevel;
        std::int32_t secondLevel;
        bool firstWins;
    };
    // With equal levels the answer depends on the level: at 0 and 0 the later sibling wins, at 5
    // and 5 the earlier one does. An earlier control thus needs a level above zero that is at
    // least as high as the later one's.
    const Case cases[] = {{0, 0, false}, {5, 0, true}, {0, 5, false}, {5, 5, true}, {7, 3, true}, {3, 7, false}};
    for (const Case& c : cases)
    {
        ControlTree tree;
        // The first covers 10 to 110 and the second 50 to 150 on both axes, so 60, 60 lies in
        // both, 20, 20 just in the first and 140, 140 just in the second.
        AM_ViewControl* first = tree.add(tree.root, {10, 10, 100, 100});
        AM_ViewControl* second = tree.add(tree.root, {50, 50, 100, 100});
        first->setDrawLevel(c.firstLevel);
        second->setDrawLevel(c.secondLevel);
        AM_ViewControl* hit = tree.root->getControlInPoint({60, 60}, false, nullptr);
        EXPECT_EQ(hit, c.firstWins ? first : second) << c.firstLevel << " " << c.secondLevel;
        // Outside the overlap each control answers for itself, and outside both the root does.
        EXPECT_EQ(tree.root->getControlInPoint({20, 20}, false, nullptr), first);
        EXPECT_EQ(tree.root->getControlInPoint({140, 140}, false, nullptr), second);
        EXPECT_EQ(tree.root->getControlInPoint({300, 250}, false, nullptr), tree.root);
        EXPECT_EQ(tree.root->getControlInPoint({500, 500}, false, nullptr), nullptr);
    }
}

TEST(ViewControlHitTest, HiddenAndSuppressedControlsAreNotHitAndEdgesCount)
{
    ControlTree tree;
    // Both have the same rectangle and level 0, so the later one answers wherever it can be hit,
    // and the earlier one shows up as soon as it can't.
    AM_ViewControl* under = tree.add(tree.root, {10, 10, 100, 100});
    AM_ViewControl* over = tree.add(tree.root, {10, 10, 100, 100});
    EXPECT_EQ(tree.root->getControlInPoint({110, 110}, false, nullptr), over); // the edge is inside
    over->setFlags(AM_ViewControl::kSuppressed);
    EXPECT_EQ(tree.root->getControlInPoint({50, 50}, false, nullptr), under);
    // Suppression is lifted before the control is hidden, so each of the two causes is tested by
    // itself.
    over->setFlags(0);
    over->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    EXPECT_EQ(tree.root->getControlInPoint({50, 50}, false, nullptr), under);
    EXPECT_EQ(over->findSiblingBelow({50, 50}), under);

    // A rectangle that only touches the right edge still finds the control.
    EXPECT_EQ(under->getControlInRect({110, 50, 20, 5}, false), under);
    EXPECT_EQ(under->getControlInRect({111, 50, 20, 5}, false), nullptr);
}

TEST(ViewControlGeometry, ResizeNeverGoesBelowTheMinimum)
{
    struct Case
    {
        // Four amounts by which the edges move outwards, in the order resizeBy takes them;
        // negative ones move inwards.
        float l, t, r, b;
        AM_Rect expected;
    };
    // The control starts at 10, 10 with a size of 20 by 20, and neither side may drop below 6. In
    // the second row 5 on each side gives an origin of 5 and a size of 20 + 5 + 5 = 30. In the
    // third the left edge moves the full 20 to x = 30; the width would be 0 and becomes 6, while
    // the height is 20 - 1 = 19.
    const Case cases[] = {
        {0, 0, -200, -200, {10, 10, 6, 6}},
        {5, 5, 5, 5, {5, 5, 30, 30}},
        {-20, 0, 0, -1, {30, 10, 6, 19}},
    };
    for (const Case& c : cases)
    {
        ControlTree tree;
        AM_ViewControl* control = tree.add(tree.root, {10, 10, 20, 20});
        control->resizeBy(c.l, c.t, c.r, c.b, false);
        const AM_Rect& r = control->getBounds();
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

// The pane's own origin stays fixed and distances from it double: a goes from 30 to 20 + 2 * 10 =
// 40 and b from 60 to 20 + 2 * 40 = 100. Scaling offsets against the root instead would make the
// pane itself wander.
TEST(ViewControlGeometry, ScalingDoublesChildrenSizesAndOffsets)
{
    ControlTree tree;
    AM_ViewControl* pane = tree.add(tree.root, {20, 30, 100, 50});
    AM_ViewControl* a = tree.add(pane, {10, 5, 20, 10});  // at 30, 35
    AM_ViewControl* b = tree.add(pane, {40, 20, 30, 10}); // at 60, 50
    AM_ViewControl* inner = tree.add(b, {2, 2, 4, 4});    // at 62, 52
    pane->scaleBy(2.0f, 2.0f, false, false);
    EXPECT_FLOAT_EQ(pane->getBounds().width, 200.0f);
    EXPECT_FLOAT_EQ(pane->getBounds().x, 20.0f);
    EXPECT_FLOAT_EQ(a->getBounds().x, 40.0f);
    EXPECT_FLOAT_EQ(a->getBounds().y, 40.0f);
    EXPECT_FLOAT_EQ(a->getBounds().width, 40.0f);
    EXPECT_FLOAT_EQ(b->getBounds().x, 100.0f);
    EXPECT_FLOAT_EQ(b->getBounds().y, 70.0f);
    EXPECT_FLOAT_EQ(b->getBounds().height, 20.0f);
    EXPECT_FLOAT_EQ(b->getRelativeX(), 80.0f);
    // A grandchild keeps twice its distance from its own parent's origin.
    EXPECT_FLOAT_EQ(inner->getBounds().x - b->getBounds().x, 4.0f);
    EXPECT_FLOAT_EQ(inner->getBounds().width, 8.0f);
}

TEST(ViewControlGeometry, MovesCarryChildrenAndAlignmentUsesBothAxes)
{
    ControlTree tree;
    AM_ViewControl* pane = tree.add(tree.root, {20, 30, 100, 50});
    AM_ViewControl* child = tree.add(pane, {10, 10, 10, 10});
    // Moves the pane's origin to this point. The child keeps its offset of 10, 10 and so lands at
    // 60, 60.
    pane->moveTo({50, 50}, false);
    EXPECT_FLOAT_EQ(child->getBounds().x, 60.0f);
    EXPECT_FLOAT_EQ(child->getBounds().y, 60.0f);
    // Mode 15: starts aligned horizontally, centred vertically.
    child->alignToRect({100, 100, 50, 40}, 15, false);
    EXPECT_FLOAT_EQ(child->getBounds().x, 100.0f);
    EXPECT_FLOAT_EQ(child->getBounds().y, 115.0f);
}

// Two knobs and a label are selected and a third knob is not, which separates the two conditions:
// being selected and having a slot of that name.
TEST(ViewControlSlots, AColourSetOnTheSelectionReachesOnlyControlsWithThatSlot)
{
    ControlTree tree;
    auto* knob1 = tree.add<SlotControl>(tree.root, {0, 0, 10, 10}, kKnobColours, 2);
    auto* knob2 = tree.add<SlotControl>(tree.root, {20, 0, 10, 10}, kKnobColours, 2);
    auto* label = tree.add<SlotControl>(tree.root, {40, 0, 10, 10}, kLabelColours, 1);
    auto* unselected = tree.add<SlotControl>(tree.root, {60, 0, 10, 10}, kKnobColours, 2);
    // The controls are chained in the order they were added, with the first one as the head. The
    // checks below make sure the colour is then set on a control that is not the head.
    tree.viewMan.updateSelection(knob1, false);
    tree.viewMan.updateSelection(knob2, false);
    tree.viewMan.updateSelection(label, false);
    ASSERT_EQ(tree.viewMan.getSelection(), knob1);
    ASSERT_EQ(knob1->getNextSelected(), knob2);

    AM_Colour red(&tree.viewMan, "red", 0xff0000ff);
    knob2->setColour(&red, 1); // "Pointer" of a selected control: the whole selection
    EXPECT_EQ(knob1->getColour(1), &red);
    EXPECT_EQ(knob2->getColour(1), &red);
    EXPECT_EQ(knob1->getColour(0), nullptr);
    EXPECT_EQ(label->getColour(0), nullptr);
    EXPECT_EQ(unselected->getColour(1), nullptr);

    // Hiding deselects; an index outside the slots changes nothing.
    label->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    EXPECT_FALSE(label->isSelected());
    // Two slots give the indexes 0 and 1, so 2 is ignored on writing and read back as null. The
    // valid index after it shows that an unselected control still takes a colour, for itself
    // alone.
    unselected->setColour(&red, 2);
    EXPECT_EQ(unselected->getColour(2), nullptr);
    unselected->setColour(&red, 0);
    EXPECT_EQ(unselected->getColour(0), &red);
}

TEST(ViewControlVisibility, VisibleBoundsAreClippedToAContainerParent)
{
    struct Container : AM_ViewControl
    {
        // Clipping applies to parents that carry this flag, which an ordinary control in these
        // tests does not set.
        Container(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r) { container = true; }
    };
    ControlTree tree;
    auto* pane = tree.add<Container>(tree.root, {0, 0, 100, 100});
    AM_ViewControl* inside = tree.add(pane, {10, 10, 20, 20});
    AM_ViewControl* across = tree.add(pane, {90, 90, 20, 20});
    AM_ViewControl* outside = tree.add(pane, {200, 150, 20, 20});
    // Reused for the three calls, each of which overwrites it. The child across the corner starts
    // at 90 and is cut at 100, leaving 10 by 10. The one completely outside keeps its own origin
    // but gets a width of 0, so the width tells whether anything is visible.
    AM_Rect r;
    inside->getVisibleBounds(r);
    EXPECT_FLOAT_EQ(r.width, 20.0f);
    across->getVisibleBounds(r);
    EXPECT_FLOAT_EQ(r.width, 10.0f);
    EXPECT_FLOAT_EQ(r.height, 10.0f);
    outside->getVisibleBounds(r);
    EXPECT_FLOAT_EQ(r.x, 200.0f);
    EXPECT_FLOAT_EQ(r.y, 150.0f);
    EXPECT_FLOAT_EQ(r.width, 0.0f);
}

namespace
{
// Shares the name "Pointer" with the source's table, while "Text" has no counterpart there.
const AM_Name32 kPointerAndText[] = {AM_Name32("Text"), AM_Name32("Pointer")};

// Settings under shared names; the "twin" kind lists "level" as a whole number instead.
class Styled : public SlotControl
{
public:
    Styled(AM_ViewMan* vm, const AM_Rect& r, const AM_Name32* names, std::int32_t count, bool twin)
        : SlotControl(vm, r, names, count), twin(twin)
    {
    }
    // Both kinds return four records under the same names. For a twin, "level" points to the
    // integer field instead of the float, so copying by name alone would write the bytes of a
    // float into an integer.
    std::int32_t describeProperties(AM_View_Property* records) override
    {
        std::int32_t n = 0;
        auto add = [&](std::int32_t kind, const char* name, void* value) {
            records[n] = {};
            records[n].kind = kind;
            std::snprintf(records[n].name, sizeof records[n].name, "%s", name);
            records[n].value = value;
            ++n;
        };
        add(twin ? AM_View_Property::kInteger : AM_View_Property::kFloat, "level", twin ? static_cast<void*>(&steps) : static_cast<void*>(&level));
        add(AM_View_Property::kText, "caption", caption);
        add(AM_View_Property::kYesNo, "lit", &lit);
        add(AM_View_Property::kInteger, "shape", &shape);
        return n;
    }
    // Eight bytes with the terminator, so seven characters fit: "1234567" fills the buffer
    // exactly.
    std::size_t textPropertyCapacity(const AM_View_Property&) const override { return sizeof caption; }

    const bool twin;
    float level = 0.0f;
    std::int32_t steps = 0;
    char caption[8] = {};
    bool lit = false;
    std::int32_t shape = 0;
};
} // namespace

// The source is the ordinary kind and the target the twin. Four settings carry the same names on
// both sides, but "level" differs in kind and has to stay behind.
TEST(ViewControlSlots, CopiedAppearanceMatchesSlotsAndSettingsByNameAndKind)
{
    ControlTree tree;
    auto* source = tree.add<Styled>(tree.root, {0, 0, 10, 10}, kKnobColours, 2, false);
    auto* target = tree.add<Styled>(tree.root, {20, 0, 10, 10}, kPointerAndText, 2, true);
    AM_Colour back(&tree.viewMan, "back", 0x101010ff);
    AM_Colour pointer(&tree.viewMan, "pointer", 0xff0000ff);
    source->setColour(&back, 0);
    source->setColour(&pointer, 1);
    source->level = 0.75f;
    std::snprintf(source->caption, sizeof source->caption, "%s", "Cutoff");
    source->lit = true;
    source->shape = 3;

    target->copyAppearanceFrom(source);
    EXPECT_EQ(target->getColour(1), &pointer) << "the slot of the same name, wherever it is";
    EXPECT_EQ(target->getColour(0), nullptr) << "no slot named Text at the source";
    EXPECT_STREQ(target->caption, "Cutoff");
    EXPECT_TRUE(target->lit);
    EXPECT_EQ(target->shape, 3);
    EXPECT_EQ(target->steps, 0) << "a setting of the same name but another kind is not copied";

    // A longer text than the receiving buffer holds is cut to it.
    std::snprintf(source->caption, sizeof source->caption, "%s", "1234567");
    target->copyAppearanceFrom(source);
    EXPECT_STREQ(target->caption, "1234567");
}

// The frame has to reach from the leftmost visible descendant to the pane's right edge, 80 to 150,
// and from the pane's top to the grandchild's bottom, 100 to 175. That gives 70 by 75. The hidden
// child at 300 would stretch it far beyond if it were counted.
TEST(ViewControlGeometry, EnclosingBoundsInEditModeTakeInTheVisibleDescendants)
{
    ControlTree tree;
    AM_ViewControl* pane = tree.add(tree.root, {100, 100, 50, 50});
    AM_ViewControl* wide = tree.add(pane, {-20, 10, 10, 10});   // at 80, 110
    AM_ViewControl* inner = tree.add(wide, {0, 60, 5, 5});      // at 80, 170
    AM_ViewControl* hidden = tree.add(pane, {200, 200, 10, 10}); // at 300, 300
    hidden->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    AM_Rect r;
    pane->getEnclosingBounds(r, false);
    EXPECT_FLOAT_EQ(r.width, 50.0f) << "outside edit mode only the control itself";
    // The flag is added to the existing ones, because setFlags replaces the complete set and would
    // otherwise drop what is already there.
    for (AM_ViewControl* c : {pane, wide, inner, hidden})
        c->setFlags(c->getFlags() | AM_ViewControl::kEditMode);
    pane->getEnclosingBounds(r, false);
    EXPECT_FLOAT_EQ(r.x, 80.0f);
    EXPECT_FLOAT_EQ(r.y, 100.0f);
    EXPECT_FLOAT_EQ(r.width, 70.0f);
    EXPECT_FLOAT_EQ(r.height, 75.0f);
    // The edit-mode frame is what a rubber band meets.
    EXPECT_EQ(pane->getControlInRect({82, 172, 1, 1}, false), inner);
}
