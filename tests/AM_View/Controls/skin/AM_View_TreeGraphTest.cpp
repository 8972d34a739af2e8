// The skin editor's tree graph over a small control tree built in code: rows, clicks and
// drags that hide, show, select, deselect and reorder, scrolling, navigation, and the view
// manager's edit-mode click that points the graph at the clicked control's parent.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/skin/AM_View_TreeGraph.h"
#include "AM_View/TableInterfaceRig.h"
#include "ObjectLibrary/PreferencesTestSupport.h"

namespace
{
using Graph = AM_View_TreeGraph;

// Rows are 40 high under a 24 high header; the graph is 200 wide at x 300 and shows three
// rows with 6 pixels to spare below them.
constexpr float kLeft = 300.0f;
// x positions inside the graph: the eye at 310, the body of the row at 400, and the child-count
// square at 490, ten pixels short of the right edge.
constexpr float kEyeX = kLeft + 10.0f;
constexpr float kBodyX = kLeft + 100.0f;
constexpr float kCountX = kLeft + 190.0f;
constexpr float kHeaderY = 10.0f;
// The three rows end at 24 + 3 * 40 = 144 and the graph at 150, so 148 is below the rows but still
// inside the graph.
constexpr float kBelowRowsY = 148.0f;

// y of a point in a visible row, where within is the fraction of the row's height from its top:
// the middle of row 1 is 84. Scrolling does not change it.
float rowY(std::int32_t row, float within = 0.5f) { return 24.0f + 40.0f * (static_cast<float>(row) + within); }

class TreeGraph : public prefs_test::SupportFolderTest
{
protected:
    AM_ViewMan vm;
    AM_ViewControl* root = nullptr;
    AM_ViewControl* box = nullptr;
    // Borrowed pointers: the box owns the controls. Once the box or an item is deleted, its entry
    // here has to go as well, because the helpers below dereference all of them.
    std::vector<AM_ViewControl*> items; // a, b, c, d in the box
    Graph* graph = nullptr;

    void SetUp() override
    {
        SupportFolderTest::SetUp();
        // One product for every test: each new product keeps a preferences instance.
        vm.setPluginDescription(describeTestProduct("Tree Graph Test"));
        root = new AM_ViewControl(&vm, {0, 0, 500, 300});
        vm.addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        box = add(root, {0, 0, 200, 200}, "box");
        for (const char* name : {"a", "b", "c", "d"})
            items.push_back(add(box, {10.0f + 40.0f * static_cast<float>(items.size()), 10, 30, 30}, name));
        graph = new Graph(&vm, {kLeft, 0, 200, 150});
        graph->setName("*i*TreeView");
        root->addChildControl(graph, 0xFFFFFFFFu, false);
        graph->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        // The container is given here, so the graph does not choose one itself. The test of that
        // choice builds graphs of its own.
        graph->setContainer(box);
    }
    // Creates a named control at the end of the parent's children. The rectangle is in view
    // coordinates and not relative to the parent: one at x 55 inside b, which starts at 50, lies
    // five pixels in from b's left edge.
    AM_ViewControl* add(AM_ViewControl* parent, AM_Rect r, const char* name)
    {
        auto* c = new AM_ViewControl(&vm, r);
        c->setName(name);
        c->setEditFlags(true, false, false);
        parent->addChildControl(c, 0xFFFFFFFFu, false);
        // The graph leaves out controls whose visible flag is off, so without this call the new
        // control would get no row.
        c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return c;
    }
    // Turns a name into an index, 'c' into 2. This holds while the vector still has all four
    // controls in order; after an erase the letters no longer match.
    AM_ViewControl* item(char name) { return items[static_cast<std::size_t>(name - 'a')]; }
    // Goes through the items in creation order and not in child order, so the results stay
    // comparable after a move. The parameter is a plain function pointer, so lambdas passed here
    // cannot capture anything.
    std::string names(bool (*test)(const AM_ViewControl&))
    {
        std::string out;
        for (AM_ViewControl* c : items)
            if (test(*c)) out += c->getName();
        return out;
    }
    std::string hidden()
    {
        return names([](const AM_ViewControl& c) { return !c.isVisible(true); });
    }
    std::string selected()
    {
        return names([](const AM_ViewControl& c) { return c.isSelected(); });
    }
    // Reads the parent's child list directly, so a move shows up here whatever the graph displays.
    std::string order(AM_ViewControl* parent)
    {
        std::string out;
        for (AM_ViewControl* c = parent->firstChildControl(); c; c = c->nextControl())
            out += c->getName();
        return out;
    }
    std::string rows()
    {
        std::string out;
        // Offsets start below the header, 0 for the first row. Rows without a control are skipped,
        // so fewer children than rows give a shorter string.
        for (std::int32_t r = 0; r < graph->visibleRows(); ++r)
            if (AM_ViewControl* c = graph->rowControlAt(40.0f * static_cast<float>(r), nullptr)) out += c->getName();
        return out;
    }
};

// --- rows ---------------------------------------------------------------------------------

TEST_F(TreeGraph, RowsListTheVisibleChildrenAndTheScrollNeverPassesTheEnd)
{
    EXPECT_EQ(graph->visibleRows(), 3);
    EXPECT_EQ(rows(), "abc");
    EXPECT_EQ(graph->rowControlAt(40.0f * 3, nullptr), nullptr) << "a fourth row does not fit";

    item('b')->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    EXPECT_EQ(rows(), "acd") << "a control whose visible flag is off is not listed";
    item('b')->setVisibleInLayers(true, 0xFFFFFFFFu, false);

    // setFlags replaces the whole set, so the flag is added to the ones already there. It is the
    // same flag the eye uses.
    item('c')->setFlags(item('c')->getFlags() | AM_ViewControl::kSuppressed);
    EXPECT_EQ(rows(), "abc") << "a control hidden by the eye stays listed";
    EXPECT_FALSE(item('c')->isVisible(true)) << "but it is not drawn";

    // One notch down, then the list ends: the last control stays in the last row.
    graph->mouseWheel(0, -1, 0, {kBodyX, rowY(0)}, false);
    EXPECT_EQ(graph->getScrollRow(), 1);
    EXPECT_EQ(rows(), "bcd");
    graph->mouseWheel(0, -1, 0, {kBodyX, rowY(0)}, false);
    EXPECT_EQ(graph->getScrollRow(), 1);
    // Fewer controls than the scroll leaves room for: pulled back, and the rows follow.
    item('a')->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    // With a unlisted, three controls fill three rows and the scroll of 1 leaves a gap. Asking for
    // a row is what pulls it back, so this lookup comes before the scroll is checked.
    EXPECT_EQ(graph->rowControlAt(0, nullptr), item('b'));
    EXPECT_EQ(graph->getScrollRow(), 0);
    graph->mouseWheel(0, 3, 0, {kBodyX, rowY(0)}, false);
    EXPECT_EQ(graph->getScrollRow(), 0) << "never above the first row";
}

TEST_F(TreeGraph, WithoutAContainerTheGraphListsTheSelectedControlsSiblingsOrTheEditRoot)
{
    auto* fresh = new Graph(&vm, {kLeft, 160, 200, 130});
    root->addChildControl(fresh, 0xFFFFFFFFu, false);
    // Asking for a row makes a graph without a container choose one. The root's first child is the
    // box.
    EXPECT_EQ(fresh->rowControlAt(0, nullptr), box) << "nothing selected: the edit root's children";
    EXPECT_EQ(fresh->getContainer(), vm.getSkinRoot());

    // The first graph has settled on a container by now, so the choice by selection needs a graph
    // that has not chosen yet.
    auto* other = new Graph(&vm, {kLeft, 160, 200, 130});
    root->addChildControl(other, 0xFFFFFFFFu, false);
    vm.selectControl(item('c'), true, 0);
    // The list starts with the first sibling, a, and not with the selected c.
    EXPECT_EQ(other->rowControlAt(0, nullptr), item('a'));
    EXPECT_EQ(other->getContainer(), box);
}

TEST_F(TreeGraph, WheelAndDragsPastTheRowsScrollAndNaturalScrollingTurnsTheWheel)
{
    graph->mouseWheel(0, -1, 0, {kBodyX, rowY(0)}, false);
    EXPECT_EQ(graph->getScrollRow(), 1);
    graph->mouseWheel(0, 1, 0, {kBodyX, rowY(0)}, false);
    EXPECT_EQ(graph->getScrollRow(), 0);

    // The scrolling below needs a press on a row first, as it is part of an ongoing drag.
    ASSERT_TRUE(graph->mouseDown({kBodyX, rowY(1)}, 0));
    graph->mouseDrag({kBodyX, kBelowRowsY});
    EXPECT_EQ(graph->getScrollRow(), 1) << "below the rows: down one row per drag event";
    graph->mouseDrag({kBodyX, kHeaderY});
    EXPECT_EQ(graph->getScrollRow(), 0) << "over the header: up one row";
    // The y is the one that scrolled down before; x 295 is just outside the graph's left edge, and
    // that alone stops the scrolling.
    graph->mouseDrag({kLeft - 5.0f, kBelowRowsY});
    EXPECT_EQ(graph->getScrollRow(), 0) << "beside the graph nothing happens";
    graph->mouseUp({kLeft - 5.0f, kBelowRowsY});

    vm.setPreference("All", "Natural Scrolling", "on", 0, 1, false);
    ASSERT_TRUE(vm.isNaturalScrolling());
    // The same upward notch that went towards the first row before now goes down by one.
    graph->mouseWheel(0, 1, 0, {kBodyX, rowY(0)}, false);
    EXPECT_EQ(graph->getScrollRow(), 1);
    // The tests share one product, so the setting is put back rather than left on.
    vm.setPreference("All", "Natural Scrolling", "off", 0, 1, false);
    EXPECT_FALSE(vm.isNaturalScrolling());
}

// --- clicks and drags over the rows --------------------------------------------------------

struct PaintCase
{
    const char* what;
    const char* hiddenBefore;
    const char* selectedBefore;
    std::int32_t pressRow;
    float pressX;
    std::uint32_t modifiers;
    // Must not be empty, because the release takes place on its last row.
    std::vector<std::int32_t> dragRows;
    std::int32_t mode; // after the press
    const char* hiddenAfter;
    const char* selectedAfter;
};

TEST_F(TreeGraph, APressChoosesWhatADragOverTheRowsDoes)
{
    // The second case, traced: all four are hidden and the press on row 1 shows b. That fixes the
    // mode as Show, the drag to row 2 shows c, and "ad" stays hidden.
    const PaintCase cases[] = {
        {"eye of a shown control hides it and the rows passed",
         "",
         "",
         0,
         kEyeX,
         0,
         {1, 2},
         Graph::k_TreeViewPaintMode_Hide,
         "abc",
         ""},
        {"eye of a hidden control shows it and the rows passed",
         "abcd",
         "",
         1,
         kEyeX,
         0,
         {2},
         Graph::k_TreeViewPaintMode_Show,
         "ad",
         ""},
        {"shift on an unselected control adds it, the drag selects on",
         "",
         "d",
         0,
         kBodyX,
         AM_Modifier::Shift,
         {1},
         Graph::k_TreeViewPaintMode_Select,
         "",
         "abd"},
        {"shift on a selected control removes it, the drag deselects on",
         "",
         "abcd",
         1,
         kBodyX,
         AM_Modifier::Shift,
         {2},
         Graph::k_TreeViewPaintMode_Deselect,
         "",
         "ad"},
        // A move that ends on its own row changes nothing.
        {"a plain press on an unselected control selects it alone to move it",
         "",
         "cd",
         0,
         kBodyX,
         0,
         {1, 2, 0},
         Graph::k_TreeViewPaintMode_Move,
         "",
         "a"},
        {"a plain press on a selected control keeps the selection to move it",
         "",
         "ab",
         1,
         kBodyX,
         0,
         {2, 1},
         Graph::k_TreeViewPaintMode_Move,
         "",
         "ab"},
    };
    for (const PaintCase& k : cases)
    {
        SCOPED_TRACE(k.what);
        for (AM_ViewControl* c : items)
        {
            const char n = c->getName()[0];
            // The flags are built up from kEditMode alone, so nothing that the previous case hid
            // or selected carries over.
            std::uint32_t f = AM_ViewControl::kEditMode;
            if (std::string(k.hiddenBefore).find(n) != std::string::npos) f |= AM_ViewControl::kSuppressed;
            if (std::string(k.selectedBefore).find(n) != std::string::npos) f |= AM_ViewControl::kSelected;
            c->setFlags(f);
        }
        // The selected flags were set on the controls directly, so the manager is told to update
        // its selection before the press.
        vm.updateSelection(nullptr, false);

        EXPECT_TRUE(graph->mouseDown({k.pressX, rowY(k.pressRow)}, k.modifiers));
        // The mode is checked before any drag event, which shows that the press alone decides it.
        EXPECT_EQ(graph->getPaintMode(), k.mode);
        for (std::int32_t r : k.dragRows)
            EXPECT_EQ(graph->mouseDrag({k.pressX, rowY(r)}), AM_DragResult::KeepPointer);
        // In the two move cases the last row is also the pressed one, so the control is dropped on
        // itself and the order must hold.
        graph->mouseUp({k.pressX, rowY(k.dragRows.back())});
        EXPECT_EQ(hidden(), k.hiddenAfter);
        EXPECT_EQ(selected(), k.selectedAfter);
        // Hide doubles as the resting value, so reading it here means that the mode was reset and
        // not that the graph is hiding anything.
        EXPECT_EQ(graph->getPaintMode(), Graph::k_TreeViewPaintMode_Hide) << "idle after the release";
        EXPECT_EQ(order(box), "abcd") << "nothing moved";
    }
}

// One drag of a row onto another. Both row numbers count the list as it is before the move.
struct MoveCase
{
    const char* what;
    std::int32_t pressRow;
    std::int32_t dropRow;
    float within; // where in the drop row the pointer lets go
    const char* order;
};

TEST_F(TreeGraph, AMovedControlGoesBeforeOrAfterTheRowItIsDroppedOn)
{
    // Before and after refer to the drop row's control. With a taken from row 0 to row 2, which is
    // c, the upper half gives "bacd" and the lower half "bcad".
    const MoveCase cases[] = {
        {"the upper half of a row inserts before it", 0, 2, 0.3f, "bacd"},
        {"the lower half of a row inserts after it", 0, 2, 0.7f, "bcad"},
        {"moving up, before the first row", 2, 0, 0.2f, "cabd"},
        {"dropped on itself nothing changes", 1, 1, 0.8f, "abcd"},
    };
    for (const MoveCase& k : cases)
    {
        SCOPED_TRACE(k.what);
        for (AM_ViewControl* c : items)
        {
            c->setFlags(AM_ViewControl::kEditMode);
            // The previous case may have changed the order. Taking all controls out and adding
            // them again in creation order restores "abcd".
            c->unlink();
        }
        for (AM_ViewControl* c : items)
            box->add(c);
        vm.updateSelection(nullptr, false);

        ASSERT_TRUE(graph->mouseDown({kBodyX, rowY(k.pressRow)}, 0));
        ASSERT_EQ(graph->getMovedControl(), items[static_cast<std::size_t>(k.pressRow)]);
        graph->mouseDrag({kBodyX, rowY(k.dropRow, k.within)});
        // The insertion mark is the pointer's own y and does not snap to a row edge: row 2 at 0.3
        // is 116.
        EXPECT_FLOAT_EQ(graph->getInsertY(), rowY(k.dropRow, k.within));
        graph->mouseUp({kBodyX, rowY(k.dropRow, k.within)});
        EXPECT_EQ(order(box), k.order);
        // A move changes the place among the siblings and must not change the parent.
        for (AM_ViewControl* c : items)
            EXPECT_EQ(c->parentControl(), box);
        EXPECT_EQ(graph->getMovedControl(), nullptr);
    }

    // The last control moves after the last row's control at the end of the list.
    graph->mouseWheel(0, -1, 0, {kBodyX, rowY(0)}, false);
    ASSERT_EQ(rows(), "bcd");
    ASSERT_TRUE(graph->mouseDown({kBodyX, rowY(0)}, 0));
    // y 134 is still above the end of the rows at 144, so the drag does not scroll the list.
    graph->mouseDrag({kBodyX, rowY(2, 0.75f)});
    graph->mouseUp({kBodyX, rowY(2, 0.75f)});
    EXPECT_EQ(order(box), "acdb");
}

TEST_F(TreeGraph, TheHeaderGoesUpAndTheChildCountSquareGoesIntoAContainer)
{
    // b gets a child, which gives its row a child-count square to press. The other items have
    // none.
    AM_ViewControl* inner = add(item('b'), {60, 15, 10, 10}, "inner");
    graph->mouseWheel(0, -1, 0, {kBodyX, rowY(0)}, false);
    ASSERT_EQ(graph->getScrollRow(), 1);

    EXPECT_TRUE(graph->mouseDown({kCountX, rowY(1)}, 0)) << "c has no children: its row is pressed instead";
    graph->mouseUp({kCountX, rowY(1)});
    EXPECT_EQ(graph->getContainer(), box);
    // Going into a container returns false where a press on a row returns true: the view has
    // changed and there is no drag to follow.
    EXPECT_FALSE(graph->mouseDown({kCountX, rowY(0)}, 0));
    EXPECT_EQ(graph->getContainer(), item('b'));
    // The scroll of 1 belonged to the old list. Kept on, it would hide the single child.
    EXPECT_EQ(graph->getScrollRow(), 0);
    EXPECT_EQ(graph->rowControlAt(0, nullptr), inner);

    // The header leads from b to the box, then to the root, and stays there. These presses return
    // false as well, even the last one, which has nowhere to go.
    EXPECT_FALSE(graph->mouseDown({kBodyX, kHeaderY}, 0));
    EXPECT_EQ(graph->getContainer(), box);
    EXPECT_FALSE(graph->mouseDown({kBodyX, kHeaderY}, 0));
    EXPECT_EQ(graph->getContainer(), root);
    EXPECT_FALSE(graph->mouseDown({kBodyX, kHeaderY}, 0));
    EXPECT_EQ(graph->getContainer(), root) << "the top has no parent to go to";
}

TEST_F(TreeGraph, ADeletedContainerOrMovedControlIsForgotten)
{
    ASSERT_TRUE(graph->mouseDown({kBodyX, rowY(0)}, 0));
    ASSERT_EQ(graph->getMovedControl(), item('a'));
    AM_ViewControl* a = item('a');
    // The control leaves its parent's list before it is deleted, while the graph still has it as
    // the moved control.
    a->unlink();
    a->setDisposing(true, false);
    delete a;
    // The helpers dereference the items, so the deleted one is removed at once.
    items.erase(items.begin());
    EXPECT_EQ(graph->getMovedControl(), nullptr);
    // This would be a drop on the lower half of row 1. With the moved control forgotten it does
    // nothing, and the order is just the one without a.
    graph->mouseUp({kBodyX, rowY(1, 0.8f)});
    EXPECT_EQ(order(box), "bcd");

    box->unlink();
    box->setDisposing(true, false);
    items.clear(); // the children go with the box
    delete box;
    EXPECT_EQ(graph->getContainer(), nullptr);
    // With its container gone the graph falls back to the edit root, whose one remaining child is
    // the graph itself.
    EXPECT_EQ(graph->rowControlAt(0, nullptr), graph) << "back to the edit root's children";
}

TEST_F(TreeGraph, TheSkinCreatesItByItsTypeName)
{
    vm.registerControlTypesAndColours();
    const AM_ControlTypeEntry* entry = vm.getRegistrar()->findTypeEntry("TreeGraph");
    ASSERT_NE(entry, nullptr);
    // These are the defaults in the registry. The control created below gets its size from the
    // rectangle passed in.
    EXPECT_FLOAT_EQ(entry->defaultWidth, 24.0f);
    EXPECT_FLOAT_EQ(entry->defaultHeight, 24.0f);
    EXPECT_EQ(entry->labelPlacement, kLabel_BelowCentred);
    AM_Rect r{0, 0, 240, 240};
    AM_ViewControl* made = vm.createControl("TreeGraph", &r);
    ASSERT_NE(dynamic_cast<Graph*>(made), nullptr);
    EXPECT_EQ(made->getNumColours(), 5);
    // Slots count from 0, so 4 is the last of the five.
    EXPECT_STREQ(made->getColourSlotName(4), "Cell selected");
    EXPECT_EQ(made->getNumPorts(), 0);
    // The control was never added to a parent, so the test deletes it.
    delete made;
}

// --- the view manager's edit-mode click ------------------------------------------------------

TEST_F(TreeGraph, AnEditModeClickPointsTheGraphAtTheClickedControlsParent)
{
    // Here the edit flag is set for the box, its items and the inner control, while the root and
    // the graph carry no flags.
    root->setFlags(0);
    graph->setFlags(0);
    box->setFlags(AM_ViewControl::kEditMode);
    AM_ViewControl* inner = add(item('b'), {55, 15, 10, 10}, "inner");
    for (AM_ViewControl* c : items)
        c->setFlags(AM_ViewControl::kEditMode);
    inner->setFlags(AM_ViewControl::kEditMode);
    graph->mouseWheel(0, -1, 0, {kBodyX, rowY(0)}, false);
    // The graph starts on the root, which is neither of the containers expected below, so both
    // clicks have to change it.
    graph->setContainer(root);

    // The point lies in b, which covers x 50 to 80, and also in inner, 55 to 65. The innermost
    // control is selected, and its parent b becomes the container.
    vm.handleMouseDown({58, 18}, 0);
    vm.handleMouseUp({58, 18});
    EXPECT_TRUE(inner->isSelected());
    EXPECT_EQ(graph->getContainer(), item('b'));

    // x 95 falls in c, which covers 90 to 120, so the graph goes back from b to the box.
    vm.handleMouseDown({95, 15}, 0); // c
    vm.handleMouseUp({95, 15});
    EXPECT_EQ(graph->getContainer(), box);
}
// The picture of where a control sits: the container's outline and the control's in the
// columns after the eye; a container without area draws none.
TEST_F(TreeGraph, APositionPictureIsDrawnOnlyForAContainerWithArea)
{
    // Counts the pixels that are not fully transparent in the picture column of the first row. The
    // y range 26 to 61 stays two pixels inside the row, which runs from 24 to 64.
    const auto pictureInk = [&]
    {
        // A new context for each call, so ink from an earlier drawing is not counted again.
        AM_Context context;
        context.resize(600, 300);
        graph->draw(context);
        std::int32_t ink = 0;
        // The first row: after the eye square (38) the picture starts 12 further on.
        const auto from = static_cast<std::int32_t>(kLeft) + 50;
        for (std::int32_t y = 26; y < 62; ++y)
            for (std::int32_t x = from; x < from + 12; ++x)
                if (context.getPixel(x, y) >> 24) ++ink;
        return ink;
    };
    EXPECT_GT(pictureInk(), 0);
    // One container without width and one without height: either of them alone makes the area
    // zero.
    for (const AM_Rect flat : {AM_Rect{0, 250, 0, 40}, AM_Rect{0, 250, 200, 0}})
    {
        AM_ViewControl* empty = add(root, flat, "flat");
        // The child gives the graph a first row to draw. Without it the picture column would be
        // empty for lack of a row, whatever the container's area.
        add(empty, {0, 250, 30, 30}, "inside");
        graph->setContainer(empty);
        // Confirms that the control kept the flat rectangle and was not given a smallest size,
        // which would make the next check meaningless.
        EXPECT_EQ(empty->getBounds().width * empty->getBounds().height, 0.0f);
        EXPECT_EQ(pictureInk(), 0) << flat.width << " by " << flat.height;
    }
}
} // namespace
