// The layer panel over a small layered stack built in code: the rows and their scroll,
// painting the eyes and the selection, moving nodes before, into and after others, the
// refusal to move a folder into itself, renaming, and a stack replaced while a node is
// being dragged.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_StackGraphic.h"
#include "AM_View/Controls/skin/AM_View_NodeView.h"
#include "AM_View/TableInterfaceRig.h"
#include "ObjectLibrary/PreferencesTestSupport.h"

namespace node_view_test
{
// The view is 240 by 240 at (100, 0): a 24 high header over five rows of 40.
constexpr float kLeft = 100.0f;
// x positions for the parts of a row: the eye square at 110, the name at 220, and the
// folder-opening end at 330, ten pixels short of the view's right edge.
constexpr float kEyeX = kLeft + 10.0f;
constexpr float kNameX = kLeft + 120.0f;
constexpr float kOpenX = kLeft + 230.0f;

// The y of a point in a visible row, counted from the top row shown whatever the scroll. within
// runs from 0 at the row's top to 1 at its bottom: row 2 at 0.3 is 24 + 40 * 2.3 = 116.
float rowY(std::int32_t row, float within = 0.5f)
{
    return 24.0f + 40.0f * (static_cast<float>(row) + within);
}

class NodeView : public prefs_test::SupportFolderTest
{
protected:
    // Declared before the view, which is given its address, so it is destroyed after the view.
    AM_ViewMan vm;
    // The view is not added to the manager. The fixture owns it and the tests call its mouse
    // methods directly.
    std::unique_ptr<AM_View_NodeView> view;
    std::unique_ptr<AM_View_StackFolder> root;

    void SetUp() override
    {
        SupportFolderTest::SetUp();
        vm.setPluginDescription(describeTestProduct("Node View Test"));
        view = std::make_unique<AM_View_NodeView>(&vm, AM_Rect{kLeft, 0, 240, 240});
        // The root is not shown yet: a test first adds its nodes and then calls setRoot.
        root = std::make_unique<AM_View_StackFolder>();
        root->setName("root");
    }
    // Appends a node to the parent, so the order of the calls is the order of the rows. The casts
    // give both arms of the conditional one type, since pointers to two sibling classes have no
    // common type by themselves.
    AM_View_StackElement* add(AM_View_StackElement* parent, const char* name, bool folder = false)
    {
        AM_View_StackElement* e = folder ? static_cast<AM_View_StackElement*>(new AM_View_StackFolder)
                                         : static_cast<AM_View_StackElement*>(new AM_View_StackImage);
        e->setName(name);
        parent->add(e);
        return e;
    }
    // Searches the tree itself, so it finds nodes in closed folders too. Null means that no stack
    // element has the name, which is how the rename test sees an old or refused name.
    AM_View_StackElement* find(const char* name)
    {
        return dynamic_cast<AM_View_StackElement*>(root->findByName(name));
    }
    // The names of the tree, a folder's children in brackets.
    static std::string order(AM_Tree* first)
    {
        std::string out;
        for (AM_Tree* t = first; t; t = t->getNext())
        {
            out += t->getName();
            // An empty folder gets no brackets and reads like an image: "E" next to "F[x]". Closed
            // folders are written out as well, because this walks the tree and not the rows.
            if (t->getFirstChild()) out += "[" + order(t->getFirstChild()) + "]";
        }
        return out;
    }
    std::string rows()
    {
        std::string out;
        // Offsets passed to nodeAtRow start at the first row, below the header. Rows without a
        // node add nothing, so a short list gives a short string.
        for (std::int32_t r = 0; r < view->visibleRows(); ++r)
            if (AM_ViewNode* n = view->nodeAtRow(40.0f * static_cast<float>(r), nullptr)) out += n->getName();
        return out;
    }
    // Names the root's direct children for which the given member function returns true. Nodes
    // deeper in folders are not looked at.
    std::string flagged(bool (AM_ViewNode::*test)() const)
    {
        std::string out;
        for (AM_Tree* t = root->getFirstChild(); t; t = t->getNext())
            if ((static_cast<AM_ViewNode*>(t)->*test)()) out += t->getName();
        return out;
    }
    void sevenImages()
    {
        for (const char* n : {"a", "b", "c", "d", "e", "f", "g"})
            add(root.get(), n);
        view->setRoot(root.get());
    }
};

TEST_F(NodeView, TheDefaultHeightShowsFiveRowsAndTheScrollStopsAtTheEnd)
{
    sevenImages();
    EXPECT_EQ(view->visibleRows(), 5);
    EXPECT_EQ(rows(), "abcde");
    EXPECT_EQ(view->nodeAtRow(40.0f * 5, nullptr), nullptr) << "a sixth row does not fit";
    // Seven nodes in five rows leave two to scroll, so the third and fourth notches change
    // nothing.
    for (int i = 0; i < 4; ++i)
        view->mouseWheel(0, -1, 0, {kNameX, rowY(0)}, false);
    EXPECT_EQ(view->getScrollRow(), 2) << "seven rows, five visible";
    EXPECT_EQ(rows(), "cdefg");
    // Five notches up from row 2 would end at -3, and the scroll stops at 0.
    view->mouseWheel(0, 5, 0, {kNameX, rowY(0)}, false);
    EXPECT_EQ(view->getScrollRow(), 0);
}

TEST_F(NodeView, OpenFoldersListTheirChildrenIndentedAndTheRightEndOpensTheFolder)
{
    add(root.get(), "a");
    AM_View_StackElement* f = add(root.get(), "F", true);
    add(f, "x");
    add(f, "y");
    add(root.get(), "b");
    view->setRoot(root.get());
    EXPECT_EQ(rows(), "aFb") << "a closed folder hides its children";
    // The fold triangle sits after the eye square.
    view->mouseDown({kLeft + 45.0f, rowY(1)}, 0);
    EXPECT_TRUE(f->isOpen());
    EXPECT_EQ(rows(), "aFxyb");
    std::int32_t depth = -1;
    // Row 2 is now x, a child of F, hence depth 1. The -1 beforehand shows that the call really
    // wrote the depth.
    view->nodeAtRow(40.0f * 2, &depth);
    EXPECT_EQ(depth, 1);

    // Opening at the right end makes F the root of the view, so its children become the rows. It
    // differs from unfolding, which keeps the current root.
    view->mouseDown({kOpenX, rowY(1)}, 0);
    EXPECT_EQ(view->getRoot(), f);
    EXPECT_EQ(rows(), "xy");
    view->mouseDown({kLeft + 10.0f, 10.0f}, 0);
    EXPECT_EQ(view->getRoot(), root.get()) << "\"up\" goes back to the parent";
}

TEST_F(NodeView, PaintingOverTheEyesHidesOrShowsAndShiftPaintingSelects)
{
    sevenImages();
    // A shown node's eye hides it, and the drag hides every row it passes.
    EXPECT_TRUE(view->mouseDown({kEyeX, rowY(0)}, 0));
    EXPECT_EQ(view->getPaintMode(), AM_View_NodeView::k_TreeViewPaintMode_Hide);
    // The press fixed the mode from the node under it, and the drag applies that mode to the rows
    // it enters without looking at what they were before.
    view->mouseDrag({kEyeX, rowY(1)});
    view->mouseDrag({kEyeX, rowY(2)});
    view->mouseUp({kEyeX, rowY(2)});
    EXPECT_EQ(flagged(&AM_ViewNode::isHidden), "abc");
    // A hidden one's eye shows it, and the drag shows the rows passed.
    EXPECT_TRUE(view->mouseDown({kEyeX, rowY(1)}, 0));
    EXPECT_EQ(view->getPaintMode(), AM_View_NodeView::k_TreeViewPaintMode_Show);
    view->mouseDrag({kEyeX, rowY(2)});
    view->mouseUp({kEyeX, rowY(2)});
    EXPECT_EQ(flagged(&AM_ViewNode::isHidden), "a");

    // A plain click selects one; Shift adds, painting on selects, Shift on a selected
    // one deselects and painting on deselects.
    view->mouseDown({kNameX, rowY(0)}, 0);
    view->mouseUp({kNameX, rowY(0)});
    EXPECT_EQ(flagged(&AM_ViewNode::isSelected), "a");
    view->mouseDown({kNameX, rowY(2)}, AM_Modifier::Shift);
    view->mouseDrag({kNameX, rowY(3)});
    view->mouseUp({kNameX, rowY(3)});
    EXPECT_EQ(flagged(&AM_ViewNode::isSelected), "acd");
    // c is already selected, so the same Shift press now deselects. The drag takes d out too and
    // leaves a.
    view->mouseDown({kNameX, rowY(2)}, AM_Modifier::Shift);
    EXPECT_EQ(view->getPaintMode(), AM_View_NodeView::k_TreeViewPaintMode_Deselect);
    view->mouseDrag({kNameX, rowY(3)});
    view->mouseUp({kNameX, rowY(3)});
    EXPECT_EQ(flagged(&AM_ViewNode::isSelected), "a");
    view->mouseDown({kNameX, rowY(4)}, 0);
    EXPECT_EQ(flagged(&AM_ViewNode::isSelected), "e") << "a plain click clears the others";
}

TEST_F(NodeView, ADropGoesBeforeIntoOrAfterTheRowsNode)
{
    // Row numbers refer to the closed tree a, b, E, F, c. In the first case a goes from row 0 to
    // the upper part of E's row and lands between b and E: "baEF[x]c".
    const struct
    {
        const char* what;
        std::int32_t from, to;
        float within;
        const char* order;
    } cases[] = {
        {"upper half: before", 0, 2, 0.3f, "baEF[x]c"},
        {"lower half of an empty folder: its only child", 0, 2, 0.7f, "bE[a]F[x]c"},
        {"lower half of a folder: before its first child", 0, 3, 0.7f, "bEF[ax]c"},
        {"lower half of another row: after it", 0, 4, 0.7f, "bEF[x]ca"},
        {"the last row onto the first", 4, 0, 0.2f, "cabEF[x]"},
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.what);
        // A drop changes the order, so every case starts from a new tree and its result does not
        // depend on the cases before it.
        root = std::make_unique<AM_View_StackFolder>();
        add(root.get(), "a");
        add(root.get(), "b");
        add(root.get(), "E", true);
        AM_View_StackElement* f = add(root.get(), "F", true);
        add(f, "x");
        add(root.get(), "c");
        view->setRoot(root.get());
        // Both folders are closed, so x has no row. Dropping on the lower half of F still puts the
        // node inside it, ahead of the unseen x.
        ASSERT_EQ(rows(), "abEFc");
        ASSERT_TRUE(view->mouseDown({kNameX, rowY(t.from)}, 0));
        ASSERT_EQ(view->getPaintMode(), AM_View_NodeView::k_TreeViewPaintMode_Move);
        view->mouseDrag({kNameX, rowY(t.to, t.within)});
        view->mouseUp({kNameX, rowY(t.to, t.within)});
        EXPECT_EQ(order(root->getFirstChild()), t.order);
        EXPECT_EQ(view->getActiveNode(), nullptr);
    }
}

TEST_F(NodeView, AFolderNeverGoesIntoItsOwnSubtree)
{
    AM_View_StackElement* f = add(root.get(), "F", true);
    AM_View_StackElement* g = add(f, "G", true);
    add(g, "x");
    add(root.get(), "b");
    // With both folders open, the whole subtree of F has rows, so the drag can aim at F itself, at
    // its child and at its grandchild.
    f->setOpen(true);
    g->setOpen(true);
    view->setRoot(root.get());
    ASSERT_EQ(rows(), "FGxb");
    for (std::int32_t target : {0, 1, 2})
    {
        SCOPED_TRACE(target);
        // x 280 stays short of the right end at 330, where a press would open the folder instead
        // of starting a move.
        ASSERT_TRUE(view->mouseDown({kNameX + 60.0f, rowY(0)}, 0));
        // The lower part of a folder's row means into the folder, which for rows 0 and 1 would
        // make F its own descendant.
        view->mouseDrag({kNameX + 60.0f, rowY(target, 0.8f)});
        view->mouseUp({kNameX + 60.0f, rowY(target, 0.8f)});
        EXPECT_EQ(order(root->getFirstChild()), "F[G[x]]b");
    }
    // The first argument is the node dropped on, the second the one being moved. x is two levels
    // below F, so a check of the direct parent alone would let this through.
    EXPECT_FALSE(view->canDropOn(find("x"), f));
    EXPECT_TRUE(view->canDropOn(find("b"), f));
}

TEST_F(NodeView, OnlyFoldersRenameAndOnlyAConfirmedEntryApplies)
{
    add(root.get(), "image");
    add(root.get(), "folder", true);
    view->setRoot(root.get());
    view->doubleClick({kNameX, rowY(0)}, 0);
    EXPECT_FALSE(view->isRenamePending()) << "an image keeps its name";

    view->doubleClick({kNameX, rowY(1)}, 0);
    ASSERT_TRUE(view->isRenamePending());
    EXPECT_STREQ(view->getNameBuffer(), "folder");
    // Cancelled: the entry leaves the buffer as it was.
    view->receiveMessage(nullptr, kMsg_TextInputDone, 1, nullptr);
    EXPECT_NE(find("folder"), nullptr);

    view->doubleClick({kNameX, rowY(1)}, 0);
    // The new name goes into the view's buffer before the message, because the message brings no
    // text of its own.
    std::snprintf(view->editNameBuffer(), 32, "%s", "Shadows");
    view->receiveMessage(nullptr, kMsg_TextInputDone, 0, nullptr);
    EXPECT_NE(find("Shadows"), nullptr);
    EXPECT_FALSE(view->isRenamePending());
    // A later entry (another control's) no longer renames it.
    std::snprintf(view->editNameBuffer(), 32, "%s", "Other");
    view->receiveMessage(nullptr, kMsg_TextInputDone, 0, nullptr);
    EXPECT_EQ(find("Other"), nullptr);
}

TEST_F(NodeView, ANewRootEndsADragSoTheOldStackCanGo)
{
    sevenImages();
    ASSERT_TRUE(view->mouseDown({kNameX, rowY(0)}, 0));
    ASSERT_NE(view->getActiveNode(), nullptr);
    auto other = std::make_unique<AM_View_StackFolder>();
    add(other.get(), "n");
    // Changing the root has to drop the dragged node, since it belongs to the old tree, which is
    // deleted a few lines down.
    view->setRoot(other.get());
    EXPECT_EQ(view->getActiveNode(), nullptr);
    EXPECT_EQ(view->getPaintMode(), AM_View_NodeView::k_TreeViewPaintMode_Hide);
    root.reset(); // the replaced stack is deleted while the mouse is still down
    // The drag and the release still arrive after the change of root. With no active node they
    // move nothing, and the new tree keeps its single node.
    view->mouseDrag({kNameX, rowY(0, 0.8f)});
    view->mouseUp({kNameX, rowY(0, 0.8f)});
    EXPECT_EQ(order(other->getFirstChild()), "n");
    // The local tree is destroyed at the end of this test, before the fixture's view, so the view
    // is made to let go of it first.
    view->setRoot(nullptr);
}
} // namespace node_view_test
