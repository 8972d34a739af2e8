// The layered-graphic workbench in a view manager without a window: its menu commands
// (new stack, folders, adjustment layers, blend modes), mouse moves and resizes of the
// selection, the value rows, the blend mode in the skin text, and its node view.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_StackGraphic.h"
#include "AM_View/Controls/skin/AM_ViewGraphicControl.h"
#include "AM_View/Controls/skin/AM_View_NodeView.h"
#include "AM_View/TableInterfaceRig.h"
#include "ObjectLibrary/PreferencesTestSupport.h"

namespace graphic_control_test
{
using Control = AM_ViewGraphicControl;

// The control is 200 by 200 at (0, 0): value rows in its top and bottom 40 pixels.
class GraphicControl : public prefs_test::SupportFolderTest
{
protected:
    // The pointers below are borrowed: controls join the manager's tree in SetUp and the fixture
    // deletes none of them itself. The one test that deletes the node view resets its pointer
    // afterwards.
    AM_ViewMan vm;
    AM_ViewControl* root = nullptr;
    Control* control = nullptr;
    AM_View_NodeView* nodeView = nullptr;

    void SetUp() override
    {
        SupportFolderTest::SetUp();
        vm.setPluginDescription(describeTestProduct("Graphic Control Test"));
        root = new AM_ViewControl(&vm, {0, 0, 600, 400});
        vm.addControl(root, 0);
        // With the control and its root both at the origin, mouse positions in the tests can be
        // read as offsets inside the control, so y 30 is in the top value row and (100, 100) is
        // clear of both rows.
        control = new Control(&vm, {0, 0, 200, 200});
        root->addChildControl(control, 0xFFFFFFFFu, false);
        nodeView = new AM_View_NodeView(&vm, {300, 0, 240, 240});
        // This name is the key for the link: the clientNodeView property and the edit menu entry
        // both find the view by the text "layers".
        nodeView->setName("layers");
        root->addChildControl(nodeView, 0xFFFFFFFFu, false);
    }
    // Runs a command as if its popup entry had been picked, without opening a popup. The kind and
    // index are packed into the entry's id, so a command with a range of values, such as a blend
    // mode, is passed as base plus value. The text and payload pointers are handed on as given and
    // must stay valid for the call.
    bool command(std::int32_t index, const char* text = nullptr, void* payload = nullptr,
                 std::int32_t kind = AM_EditMenuCmd_ControlSpecific)
    {
        AM_MenuEntry entry;
        entry.id = AM_PopupEntries::command(kind, index);
        entry.text = text;
        entry.payload = payload;
        return control->executeMenuCommand({0, 0}, 0, 1, entry);
    }
    // Gives the skin text the control would save, by writing it to a temporary file and reading
    // that file back. Tests search the result for whole property lines.
    std::string written()
    {
        std::FILE* f = std::tmpfile();
        control->outputControl(f);
        control->outputProperties(f);
        // The same stream is written and then read, and C requires a repositioning between the
        // two. It also takes the reading back to the first byte.
        std::rewind(f);
        std::string out;
        char buffer[512];
        // A short last block is handled by its count: 600 bytes arrive as 512 and then 88, and the
        // next read returns 0 and ends the loop. The buffer has no terminator, so append needs n.
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f))
            out.append(buffer, n);
        std::fclose(f);
        return out;
    }
    // A selected image element at the rectangle, on top of the stack.
    AM_View_StackElement* selectedImage(const AM_Rect& r)
    {
        auto* e = new AM_View_StackImage;
        e->setBounds(r);
        // The stack is dereferenced without a check, so kCmdNewStack has to run before this
        // helper.
        control->getStack()->addElement(e);
        // Clearing comes before selecting, so the new element is the whole selection and the drags
        // in a test act on it alone.
        control->getStack()->getWorkbench()->deselectAll();
        e->setSelected(true);
        return e;
    }
    // The frontmost layer of the current stack. Null can mean no stack, an empty one or a first
    // child of another type, so tests that expect null make sure of the stack beforehand.
    AM_View_StackElement* first() const
    {
        AM_View_StackElement* rootFolder =
            control->getStack() ? control->getStack()->getWorkbench() : nullptr;
        return rootFolder ? dynamic_cast<AM_View_StackElement*>(rootFolder->getFirstChild()) : nullptr;
    }
};

TEST_F(GraphicControl, NewStackThenBlurAddsABlurLayerAndOtherEffectsAddNothing)
{
    ASSERT_TRUE(command(Control::kCmdNewStack));
    AM_View_StackGraphic* stack = control->getStack();
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->getWorkbench(), nullptr);
    EXPECT_TRUE(stack->getWorkbench()->isFolder());
    EXPECT_EQ(vm.findGraphic(stack->getName()), stack) << "the view manager holds the stack";

    // The stack is still empty here, so a null first layer shows that "gamma" added nothing. After
    // the blur layer exists the same check would prove nothing.
    command(Control::kCmdAddEffect, "gamma");
    EXPECT_EQ(first(), nullptr);
    command(Control::kCmdAddEffect, "blur");
    auto* image = dynamic_cast<AM_View_StackImage*>(first());
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->getGraphic(), nullptr);
    int number = -1;
    // One conversion means the name starts with "Blur" and goes on with an integer. The integer
    // itself is left open, since the test depends on the pattern and not on a particular count.
    EXPECT_EQ(std::sscanf(image->getGraphic()->getName(), "Blur %d", &number), 1)
        << image->getGraphic()->getName();
    EXPECT_TRUE(image->isSelected());
    // A new layer takes the width of the control, 200, and not a size of its own.
    EXPECT_EQ(image->getBounds()->width, 200.0f);

    command(Control::kCmdAddEffect, "hsv");
    // New layers go to the front, so first() now returns the HSV layer while image still points at
    // the blur layer behind it.
    auto* hsv = dynamic_cast<AM_View_StackImage*>(first());
    ASSERT_NE(hsv, nullptr);
    EXPECT_EQ(std::strncmp(hsv->getGraphic()->getName(), "HSV ", 4), 0);
    EXPECT_FALSE(image->isSelected()) << "the new layer is the selected one";

    command(Control::kCmdNewFolder);
    ASSERT_NE(first(), nullptr);
    EXPECT_TRUE(first()->isFolder());
}

TEST_F(GraphicControl, DragsMoveAndResizeTheSelectionAndCtrlShiftGrowsItAboutItsCentre)
{
    command(Control::kCmdNewStack);
    // The centre of this box is (70, 75). The numbers after each drag below follow from it.
    AM_View_StackElement* e = selectedImage({50, 60, 40, 30});

    // Control+Shift: upwards by 10 grows both sides by 10 about the centre.
    ASSERT_TRUE(control->mouseDown({100, 100}, AM_Modifier::Control | AM_Modifier::Shift));
    EXPECT_EQ(control->getDragMode(), Control::kDragUniformResize);
    // Ten pixels up turn 40 by 30 into 50 by 40. To keep the centre at (70, 75) the corner moves
    // by half the growth, from (50, 60) to (45, 55).
    control->mouseDrag({100, 90});
    EXPECT_FLOAT_EQ(e->getBounds()->width, 50.0f);
    EXPECT_FLOAT_EQ(e->getBounds()->height, 40.0f);
    EXPECT_FLOAT_EQ(e->getBounds()->x, 45.0f);
    EXPECT_FLOAT_EQ(e->getBounds()->y, 55.0f);
    control->mouseUp({100, 90});
    // Shrinking stops where the smallest element keeps 10 pixels.
    control->mouseDown({100, 100}, AM_Modifier::Control | AM_Modifier::Shift);
    // A hundred pixels down would make both sides negative. The height may lose 30 of its 40
    // pixels before it reaches 10, and the width loses the same 30, from 50 to 20.
    control->mouseDrag({100, 200});
    EXPECT_FLOAT_EQ(e->getBounds()->height, 10.0f);
    EXPECT_FLOAT_EQ(e->getBounds()->width, 20.0f);

    // A plain drag moves; a hidden element stays.
    control->mouseDown({100, 100}, 0);
    // After the shrink the 20 wide box starts at x 60, so five pixels to the right give 65.
    control->mouseDrag({105, 103});
    EXPECT_FLOAT_EQ(e->getBounds()->x, 65.0f);
    // Hiding happens in the middle of the drag, so the flag has to be looked at on each drag event
    // and not just at the press. Otherwise x would follow the pointer to 85.
    e->setHidden(true);
    control->mouseDrag({125, 103});
    EXPECT_FLOAT_EQ(e->getBounds()->x, 65.0f);
}

TEST_F(GraphicControl, TheViewRowShowsTheSelectionBoxAndItsBoxesMoveIt)
{
    // Building the rows must work before any stack exists. The first four descriptors then show
    // zero, written with six decimals.
    control->buildViewParameters();
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Control::valueText(control->getViewDescriptor(i)), "0.000000")
            << "no stack, nothing selected";
    command(Control::kCmdNewStack);
    AM_View_StackElement* e = selectedImage({50, 60, 40, 30});
    // The "x" box is the first fifth of the top row; dragging up moves right.
    ASSERT_TRUE(control->mouseDown({20, 30}, 0));
    EXPECT_EQ(control->getDragMode(), Control::kDragViewProperty);
    // Five pixels up add five to x, from 50 to 55. The other values of the box are left alone.
    control->mouseDrag({20, 25});
    EXPECT_FLOAT_EQ(e->getBounds()->x, 55.0f);
    // The rows are built again before the selection box is read, so it is compared with the
    // element as it stands after the drag.
    control->buildViewParameters();
    EXPECT_FLOAT_EQ(control->getSelectionBox().x, 55.0f);
    EXPECT_FLOAT_EQ(control->getSelectionBox().width, 40.0f);
    // The wheel over the zoom box steps it by its step, within 0 to 100.
    control->mouseWheel(0, 3, 0, {190, 30}, false);
    EXPECT_FLOAT_EQ(control->getZoom(), 3.0f);
    control->mouseWheel(0, -9, 0, {190, 30}, false);
    EXPECT_FLOAT_EQ(control->getZoom(), 0.0f);
    // Elsewhere the wheel steps the chosen render parameter, clamped.
    command(Control::kCmdWheelParameter + 9);
    EXPECT_EQ(control->getWheelParameterIndex(), 9);
    // The pointer is between the two value rows, so the wheel goes to the chosen parameter. Thirty
    // notches run into its upper limit of 20.
    for (int i = 0; i < 30; ++i)
        control->mouseWheel(0, 1, 0, {100, 100}, false);
    EXPECT_FLOAT_EQ(control->getRenderParameter(9).value, 20.0f);
}

TEST_F(GraphicControl, ABlendModeBeyondTheNamesIsWrittenAsItsNumberAndReadsBack)
{
    const struct
    {
        std::int32_t mode;
        const char* text;
    } cases[] = {{2, "Multiply"}, {20, "20"}, {99, "99"}};
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.mode);
        command(Control::kCmdBlendMode + t.mode);
        ASSERT_EQ(control->getBlendMode(), t.mode);
        const std::string text = written();
        // The closing quote belongs to the searched text; without it a longer value starting with
        // the same characters would match too.
        const std::string line = std::string("name='blendMode' id='0' value='") + t.text + "'";
        EXPECT_NE(text.find(line), std::string::npos) << text;
        // A second control reads the value, so the result cannot come from the mode that the
        // command left in the first one.
        Control reader(&vm, {0, 0, 100, 100});
        reader.setProperty("blendMode", 0, t.text);
        EXPECT_EQ(reader.getBlendMode(), t.mode);
    }
    // A skin's number past the table stays that number.
    control->setProperty("blendMode", 0, "150");
    EXPECT_NE(written().find("name='blendMode' id='0' value='150'"), std::string::npos);
    control->setProperty("blendMode", 0, "Screen");
    EXPECT_EQ(control->getBlendMode(), 3);
    // Text that starts with digits is not cut down to 12. It counts as neither a name nor a number
    // and gives -1.
    control->setProperty("blendMode", 0, "12abc");
    EXPECT_EQ(control->getBlendMode(), -1) << "text after the number";
    // The base command with nothing added is mode 0.
    command(Control::kCmdBlendMode);
    EXPECT_EQ(written().find("blendMode"), std::string::npos) << "mode 0 writes no line";
}

TEST_F(GraphicControl, TheNodeViewShowsEachNewOrChosenStackAndItsDeletionLeavesAWorkingControl)
{
    control->setProperty("clientNodeView", 1, "layers");
    ASSERT_EQ(control->getClientNodeView(), nodeView);
    control->setProperty("clientNodeView", 1, "nowhere");
    EXPECT_EQ(control->getClientNodeView(), nodeView) << "an unknown name changes nothing";
    EXPECT_NE(written().find("name='clientNodeView' id='1' value='layers'"), std::string::npos);

    command(Control::kCmdNewStack);
    AM_View_StackGraphic* a = control->getStack();
    EXPECT_EQ(nodeView->getRoot(), a->getWorkbench());
    // Making a second stack leaves the first alive, which the choice of a further down relies on.
    command(Control::kCmdNewStack);
    AM_View_StackGraphic* b = control->getStack();
    ASSERT_NE(a, b);
    EXPECT_EQ(nodeView->getRoot(), b->getWorkbench());
    // A void pointer carries no type, so the cast settles beforehand which base's address goes
    // into the payload. The receiver has to cast back to that same type.
    command(Control::kCmdChooseStack, a->getName(), static_cast<AM_Graphic*>(a));
    EXPECT_EQ(control->getStack(), a);
    EXPECT_EQ(nodeView->getRoot(), a->getWorkbench());

    // Deleted by an edit: the control forgets it and goes on making stacks.
    nodeView->unlink();
    nodeView->setDisposing(true, false);
    delete nodeView;
    nodeView = nullptr;
    EXPECT_EQ(control->getClientNodeView(), nullptr);
    // Making a stack and adding a layer both ran with a view attached before; here they run with
    // none to notify.
    command(Control::kCmdNewStack);
    command(Control::kCmdAddEffect, "blur");
    EXPECT_NE(first(), nullptr);
    EXPECT_EQ(written().find("clientNodeView"), std::string::npos);
}

TEST_F(GraphicControl, TheEditMenuAttachesANodeView)
{
    vm.setEditModeOn(true);
    control->buildEditMenu({10, 10}, true);
    const AM_MenuEntry* found = nullptr;
    std::int32_t chosen = 0;
    // Menu items are numbered from 1, so the loop includes the count itself. The same number is
    // what finishPopupMenu takes.
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text && std::strcmp(e->text, "layers") == 0)
        {
            found = e;
            chosen = i;
        }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, Control::kCmdAttachNodeView);
    vm.finishPopupMenu(chosen);
    EXPECT_EQ(control->getClientNodeView(), nodeView);
}
} // namespace graphic_control_test

// The skin editor's setup script builds the pictures lab with its links and the tree view
// with its graphics.
#include <fstream>
#include <sstream>

#include "AM_View/Controls/skin/AM_CompositeView.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/Controls/skin/AM_View_TreeGraph.h"

TEST(EditorSetupGraphicsLab, TheScriptLinksTheLabsControlsAndGivesTheTreeViewItsGraphics)
{
    // Binary mode keeps the bytes as they are on disk. A path that does not open leaves the text
    // empty, which the assertion after the read reports.
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/../../resources/Scripts/EditorSetup.txt",
                     std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    ASSERT_FALSE(text.empty());
    AM_ViewMan vm;
    // Registration comes before parsing, because the script creates controls by type name and the
    // names have to be known by then.
    vm.registerControlTypesAndColours();
    vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);
    AM_ViewControl* root = vm.getRootControl();
    ASSERT_NE(root, nullptr);
    // The cast gives null for a missing name as well as for a control of the wrong type, so one
    // assertion covers both.
    auto* bench = dynamic_cast<AM_ViewGraphicControl*>(findGuiObjectByName(root, "*i*Workbench"));
    auto* layers = dynamic_cast<AM_View_NodeView*>(findGuiObjectByName(root, "*i*Layers"));
    auto* composite = dynamic_cast<AM_CompositeView*>(findGuiObjectByName(root, "*i*Composite"));
    ASSERT_NE(bench, nullptr);
    ASSERT_NE(layers, nullptr);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(bench->getClientNodeView(), layers);
    EXPECT_NE(dynamic_cast<AM_View_TreeGraph*>(findGuiObjectByName(root, "*i*TreeView")), nullptr);
    for (const char* name : {"eye", "empty", "GUI_ItemIcon"})
        EXPECT_NE(vm.findGraphic(name), nullptr) << name;
    // The slider limits are compared after this call, which prepares the linked sliders.
    composite->setUpLinkedSliders();
    for (std::int32_t i = 0; i < AM_CompositeView::kNumAdjustments; ++i)
    {
        SCOPED_TRACE(i);
        // Adjustment i uses listener port kFirstAdjustmentListener + i and entry i of the range
        // table, so a script that links two sliders the wrong way round fails here if their maxima
        // differ.
        AM_ParameterPort* port = composite->getListenerPort(AM_CompositeView::kFirstAdjustmentListener + i);
        ASSERT_NE(port, nullptr);
        auto* slider = dynamic_cast<AM_View_Slider*>(port->owner);
        ASSERT_NE(slider, nullptr);
        EXPECT_FLOAT_EQ(slider->maxValue, AM_CompositeView::kAdjustmentRanges[i].maximum);
    }
}
