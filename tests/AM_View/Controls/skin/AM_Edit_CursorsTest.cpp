// The skin editor's cursor tool: the detail view's hot spot and size, reached through its
// number rows too, the list's rows and scrolling, and layout controls deleted in edit mode.

#include "AM_View/Controls/skin/AM_Edit_Cursors.h"
#include "AM_View/Controls/text/AM_View_Label.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AM_View/control/AM_CursorProtocol.h"
#include "AM_View/graphics/AM_GraphicCursor.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "AM_View/skin/AM_ViewSkinSetupSave.h"
#include "AM_View/editor/AM_View_EditMenus.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/MenuActions.h"
#include "AM_View/StickerPictures.h"
#include "platform/AM_Cursor.h"
#include "support/WrittenText.h"

using AM_Edit_Cursors::DetailView;
using AM_Edit_Cursors::ListView;

namespace
{
struct CursorToolRig
{
    AM_ViewMan vm;
    AM_View_Pane* layout = nullptr;
    DetailView* detail = nullptr;
    ListView* list = nullptr;
    TestPicture* pen = nullptr;
    AM_View_EditMenus* rows[4] = {};

    CursorToolRig()
    {
        vm.registerControlTypesAndColours();
        vm.clearSetup();
        layout = new AM_View_Pane(&vm, {0, 0, 600, 400});
        vm.getSkinRoot()->addChildControl(layout, 0xFFFFFFFFu, false);
        list = place(new ListView(&vm, {0, 0, 200, 100}), "editCursorListView");
        detail = place(new DetailView(&vm, {300, 0, 104, 104}), "editCursorDetailView");
        const char* fields[] = {"editCursorHotspotX", "editCursorHotspotY", "editCursorCustomWidth",
                                "editCursorCustomHeight"};
        for (std::int32_t i = 0; i < 4; ++i)
            rows[i] =
                place(new AM_View_EditMenus(&vm, {420, 20.0f * static_cast<float>(i), 64, 12}), fields[i]);
        pen = new TestPicture(&vm, "Pen Picture", true, 32.0f, 16.0f);
        vm.addGraphic(pen);
        vm.addCursor(
            new AM_Cursor("Tool.Pen", vm.getRuntime().keepCursorSource(*pen), 4.0f, 4.0f, AM_CursorSize{}));
        detail->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
        detail->showCursor("Tool.Pen");
    }
    template <class T>
    T* place(T* control, const char* name)
    {
        control->setName(name);
        layout->addChildControl(control, 0xFFFFFFFFu, false);
        control->setEditMode(false);
        return control;
    }
    const AM_Cursor& pen_() { return *vm.getCursor("Tool.Pen"); }
};

// As edit mode deletes a control: out of the tree first, then gone.
void deleteFromLayout(AM_ViewControl* control)
{
    control->setDisposing(true, false);
    control->unlink();
    delete control;
}
} // namespace

// Proportional: a width of 64 for a 32 x 16 cursor gives 64 x 32; its own size again drops
// the custom size. The width row sends its change, and the hot spot keeps its fraction.
TEST(CursorEditor, TheSizeFollowsTheAspectAndTheOwnSizeDropsIt)
{
    CursorToolRig rig;
    ASSERT_TRUE(rig.detail->isScaleProportional());
    rig.rows[2]->mouseWheel(0, 32, 0, {430, 45}, false);
    EXPECT_EQ(rig.detail->getCustomWidth(), 64);
    EXPECT_EQ(rig.detail->getCustomHeight(), 32);
    ASSERT_TRUE(rig.pen_().size().isSet);
    EXPECT_EQ(rig.pen_().size().width, 64.0f);
    EXPECT_EQ(rig.pen_().size().height, 32.0f);
    EXPECT_EQ(rig.pen_().hotSpotX(), 8.0f) << "the same fraction of the new size";
    EXPECT_EQ(rig.pen_().hotSpotY(), 8.0f);
    rig.detail->setSize(32, 16);
    EXPECT_FALSE(rig.pen_().size().isSet);
    EXPECT_EQ(rig.detail->getCustomWidth(), 32);

    rig.detail->setScaleProportional(false);
    rig.detail->setSize(40, 16);
    EXPECT_EQ(rig.pen_().size().width, 40.0f);
    EXPECT_EQ(rig.pen_().size().height, 16.0f);
}

// A hot spot dragged outside the picture stays on it, 1 .. width and 1 .. height; the
// hot-spot rows follow, and a row's change moves it.
TEST(CursorEditor, TheHotSpotIsClampedToThePicture)
{
    CursorToolRig rig;
    const AM_Rect box = rig.detail->previewBox();
    EXPECT_EQ(box.width, 96.0f);
    EXPECT_EQ(box.height, 48.0f);
    ASSERT_TRUE(rig.detail->mouseDown({box.x + 48, box.y + 24}, 0));
    EXPECT_EQ(rig.pen_().hotSpotX(), 16.0f);
    EXPECT_EQ(rig.pen_().hotSpotY(), 8.0f);
    rig.detail->mouseDrag({2000, 2000});
    EXPECT_EQ(rig.pen_().hotSpotX(), 32.0f);
    EXPECT_EQ(rig.pen_().hotSpotY(), 16.0f);
    rig.detail->mouseUp({-500, -500});
    EXPECT_EQ(rig.pen_().hotSpotX(), 1.0f);
    EXPECT_EQ(rig.pen_().hotSpotY(), 1.0f);
    EXPECT_FALSE(rig.detail->mouseDown({box.x + 200, box.y}, 0)) << "outside the cell";
    rig.rows[0]->mouseWheel(0, 5, 0, {430, 5}, false);
    EXPECT_EQ(rig.pen_().hotSpotX(), 6.0f);
}

// "Large Icons" doubles the rows; scrolling stays within 0 .. the largest offset; a list
// that fits draws its knob over the whole track.
TEST(CursorEditor, TheListsRowsAndScrolling)
{
    CursorToolRig rig;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("Tool." + std::to_string(100 + i));
    rig.list->setNames(names);
    EXPECT_EQ(rig.list->getRowHeight(), 16);
    EXPECT_EQ(rig.list->largestOffset(), 20 * 16 - 100);
    rig.list->mouseWheel(0, -1000, 0, {10, 10}, false);
    EXPECT_EQ(rig.list->getScrollOffset(), 220);
    EXPECT_EQ(rig.list->rowAt({10, 5}), 13) << "row 220 / 16 drawn 16 - 220 mod 16 pixels higher";
    EXPECT_EQ(rig.list->rowAt({10, 13}), 14);
    rig.list->mouseWheel(0, 1000, 0, {10, 10}, false);
    EXPECT_EQ(rig.list->getScrollOffset(), 0);
    AM_Menu::Menu menu = rig.list->buildContextMenu(false);
    runMenuAction(findMenuAction(menu, "Large Icons"));
    EXPECT_EQ(rig.list->getRowHeight(), 32);
    EXPECT_EQ(rig.list->largestOffset(), 20 * 32 - 100);

    // A press selects the row and the detail view shows its cursor.
    rig.list->setNames({"Tool.Pen", "Tool.Brush"});
    ASSERT_TRUE(rig.list->mouseDown({10, 40}, 0));
    EXPECT_EQ(rig.list->getSelectedName(), "Tool.Brush");
    EXPECT_EQ(rig.detail->getCursorName(), "Tool.Brush");
    EXPECT_EQ(rig.detail->cursor(), nullptr);
    rig.list->setNames({"Tool.Pen"});
    EXPECT_EQ(rig.list->getSelectedName(), "") << "a name no longer listed is no longer selected";
}

// A name without a record gets one from the graphic menu, with its hot spot kept on it.
TEST(CursorEditor, AGraphicMakesTheMissingRecord)
{
    CursorToolRig rig;
    rig.detail->showCursor("Tool.Brush");
    EXPECT_EQ(rig.detail->cursorGraphic(), nullptr);
    rig.detail->setGraphic(rig.pen);
    ASSERT_NE(rig.detail->cursor(), nullptr);
    EXPECT_EQ(rig.detail->cursorGraphic(), rig.pen);
    EXPECT_EQ(rig.detail->getCustomWidth(), 32);
    EXPECT_EQ(rig.detail->cursor()->hotSpotX(), 1.0f) << "kept on the picture";
}

// Rows, labels and the other view deleted in edit mode are dropped: what is left works on.
TEST(CursorEditor, ControlsOfTheLayoutDeletedInEditModeAreDropped)
{
    CursorToolRig rig;
    deleteFromLayout(rig.rows[2]);
    deleteFromLayout(rig.rows[0]);
    deleteFromLayout(rig.list);
    rig.detail->setSize(64, 32);
    rig.detail->setHotspot(3, 3);
    rig.detail->showCursor("Tool.Pen");
    EXPECT_EQ(rig.pen_().size().width, 64.0f);
    EXPECT_EQ(rig.pen_().hotSpotX(), 3.0f);
    rig.rows[3]->mouseWheel(0, 2, 0, {430, 65}, false);
    EXPECT_EQ(rig.detail->getCustomHeight(), 34);

    CursorToolRig other;
    other.list->setNames({"Tool.Pen"});
    deleteFromLayout(other.detail);
    EXPECT_TRUE(other.list->mouseDown({10, 5}, 0));
    EXPECT_EQ(other.list->getSelectedName(), "Tool.Pen");
}

// The editor setup's "Cursors" tool: the list, the detail view, its labels and its four
// rows find each other, and a row edits the cursor; the tool's pane is "k"'s.
TEST(CursorEditor, TheEditorSetupHoldsTheCursorsTool)
{
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/../../resources/Scripts/EditorSetup.txt",
                     std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    ASSERT_FALSE(text.empty());
    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    auto* pen = new TestPicture(&vm, "Pen Picture", true, 32.0f, 16.0f);
    vm.addGraphic(pen);
    vm.addCursor(
        new AM_Cursor("Tool.Pen", vm.getRuntime().keepCursorSource(*pen), 4.0f, 4.0f, AM_CursorSize{}));
    vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);
    AM_ViewControl* root = vm.getRootControl();
    ASSERT_NE(findGuiObjectByName(root, "editCursorViewPane"), nullptr);
    auto* list = dynamic_cast<ListView*>(findGuiObjectByName(root, "editCursorListView"));
    auto* detail = dynamic_cast<DetailView*>(findGuiObjectByName(root, "editCursorDetailView"));
    auto* height = dynamic_cast<AM_View_EditMenus*>(findGuiObjectByName(root, "editCursorCustomHeight"));
    auto* name = dynamic_cast<AM_View_Label*>(findGuiObjectByName(root, "editCursorNameContent"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(height, nullptr);
    ASSERT_NE(name, nullptr);
    list->setEditMode(false);
    height->setEditMode(false);
    list->setNames({"Tool.Pen"});
    ASSERT_TRUE(list->mouseDown({list->getBounds().x + 10, list->getBounds().y + 5}, 0));
    EXPECT_EQ(detail->getCursorName(), "Tool.Pen");
    EXPECT_STREQ(name->getText(), "Tool.Pen");
    height->mouseWheel(0, 16, 0, {height->getBounds().x, height->getBounds().y}, false);
    EXPECT_EQ(vm.getCursor("Tool.Pen")->size().width, 64.0f);
    EXPECT_EQ(vm.getCursor("Tool.Pen")->size().height, 32.0f);
}

namespace
{
// A control of the skin that shows the pen cursor.
class PenUser : public AM_ViewControl, public AM_CursorProtocol
{
public:
    explicit PenUser(AM_ViewMan* vm) : AM_ViewControl(vm, AM_Rect{0, 0, 10, 10}) { setName("Pen User"); }
    std::int32_t setParameterValue(std::int32_t, const void*) override { return 0; }
    std::vector<std::string> getCursorNames() const override { return {"Tool.Pen"}; }
};
} // namespace

// The edited cursor is what the saved skin writes: its new size and the hot spot moved with it.
TEST(CursorEditor, TheSavedSkinHoldsTheEditedCursor)
{
    CursorToolRig rig;
    rig.vm.getSkinRoot()->addChildControl(new PenUser(&rig.vm), 0xFFFFFFFFu, false);
    rig.detail->setSize(64, 32);
    const std::string text =
        writtenText([&](std::FILE* f) { AM_ViewSkinSetupSave::writeSetup(rig.vm, f, false); });
    EXPECT_NE(
        text.find("CURSOR name='Tool.Pen' graphic='Pen Picture' hotspot='8.00, 8.00' size='64.00, 32.00'\n"),
        std::string::npos)
        << text;
    rig.list->rebuild();
    EXPECT_EQ(rig.list->getNames(), std::vector<std::string>{"Tool.Pen"}) << "the names the controls use";
}
