// The view manager's share of what lives above it: the "Presets" list and its library, the
// sound-set receiver's task, preset files as drag items, the open dialog's delegate and the
// modal blocker pane.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/objects/AM_Dialog.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "platform/AM_DragDrop.h"

namespace
{

// The interface keeps a "Presets" list it only hands back to the access functions.
TEST(ViewManShared, ThePresetsFolderAndItsLibraryComeThroughTheListAccess)
{
    // Locals are destroyed in reverse order, so vm goes before the interface it points to.
    AM_View_Interface vi;
    AM_ViewMan vm(&vi, nullptr);
    int list = 0, folder = 0;
    // The list and the folder are only addresses of two ints cast to the needed pointer types. The
    // test compares them and must never dereference them.
    auto* root = reinterpret_cast<PresetFolder*>(&folder);
    EXPECT_EQ(vm.getPresetsFolder(), nullptr) << "no list";
    EXPECT_TRUE(vm.isPresetsFolderEditable()) << "no list: no library to write into";

    vi.setPresetListFactory(
        [&list](AM_View_Interface&, const AM_View_Interface::PresetListRequest&)
        {
            // The pointee is an int on the stack, so the deleter does nothing; the default one
            // would call delete on it.
            return std::shared_ptr<ModulePresetList>(reinterpret_cast<ModulePresetList*>(&list),
                                                     [](ModulePresetList*) {});
        });
    ASSERT_NE(vi.createModulePresetList({"Presets", "main", 0, 0, std::nullopt}), nullptr);
    EXPECT_EQ(vm.getPresetsFolder(), nullptr) << "an access without the root";
    EXPECT_TRUE(vm.isPresetsFolderEditable());

    bool ready = false;
    AM_View_Interface::PresetListAccess access;
    // Answers the root only for the very list the factory made, so getting root back below also
    // proves which list was passed in.
    access.rootFolder = [&](ModulePresetList& l)
    { return &l == reinterpret_cast<ModulePresetList*>(&list) ? root : nullptr; };
    // ready is captured by reference: setting it to true later changes the answer without
    // installing the access again.
    access.libraryReady = [&](ModulePresetList&) { return ready; };
    vi.setPresetListAccess(access);
    EXPECT_EQ(vm.getPresetsFolder(), root);
    EXPECT_TRUE(vm.isPresetsFolderEditable()) << "the library scans";
    ready = true;
    EXPECT_FALSE(vm.isPresetsFolderEditable()) << "the library is ready";

    // The access's lambdas refer to locals that die before vi does, so they are dropped while
    // those still exist.
    vi.setPresetListAccess({});
    vi.resetModulePresetLists();
}

// Only taskRunning matters here; the other overrides exist because the receiver interface needs
// them. The test flips running by hand.
class TaskReceiver : public AM_DragDrop::Receiver
{
public:
    void examine(AM_DragDrop::Session&) override {}
    void dropVerdict(AM_DragDrop::DropQuery&, AM_DragDrop::Session&) override {}
    bool drop(AM_DragDrop::Session&) override { return true; }
    bool taskRunning() const override { return running; }
    bool running = false;
};

TEST(ViewManShared, AnArchiveOperationRunsWhileTheWholeEditorReceiversTaskDoes)
{
    AM_ViewMan vm;
    EXPECT_FALSE(vm.isArchiveOperationRunning());
    TaskReceiver receiver;
    vm.setGlobalDropReceiver(&receiver);
    // Being registered is not enough: the receiver's task must also be running.
    EXPECT_FALSE(vm.isArchiveOperationRunning());
    receiver.running = true;
    EXPECT_TRUE(vm.isArchiveOperationRunning());
    // running is still true, so the false that follows comes from the missing receiver, not from
    // the flag. This also lets go of the receiver before it is destroyed, which happens before
    // vm's own end.
    vm.setGlobalDropReceiver(nullptr);
    EXPECT_FALSE(vm.isArchiveOperationRunning());
}

TEST(ViewManShared, PresetFilesBecomeDragItemsOthersAreLeftOut)
{
    AM_ViewMan vm;
    AM_Clipboard::Items items;
    EXPECT_EQ(vm.makePresetDragItems({u"/p/Pad.kpz"}, items), 0) << "no reader of preset files";
    // Each path maps to a type number and two texts. Number 0 marks a file that is no preset, so
    // of these three files two become items.
    const std::map<std::string, AM_ViewMan::PresetFileType> types = {
        {"/p/Pad.kpz", {7, "SarvoPro", "main"}},
        {"/p/Notes.txt", {0, "", ""}},
        {"/p/Bass.fxp", {9, "", ""}},
    };
    // at() throws for a path missing from the table, so a path altered on its way to the typer
    // fails the test.
    vm.setPresetFileTyper([&](const std::filesystem::path& p) { return types.at(p.string()); });
    EXPECT_EQ(vm.makePresetDragItems({u"/p/Pad.kpz", u"/p/Notes.txt", u"/p/Bass.fxp"}, items), 2);
    ASSERT_EQ(items.items().size(), 2u);

    const AM_Clipboard::Item& pad = items.items()[0];
    // The type number from the table is the key the path is stored under: 7 for the pad, 9 for the
    // bass.
    EXPECT_EQ(pad.getPath(7), std::optional<AM_Clipboard::WidePath>(u"/p/Pad.kpz"));
    EXPECT_EQ(pad.getText(AM_ViewMan::kFirstTypeTextKey), std::optional<std::string>("SarvoPro"));
    EXPECT_EQ(pad.getText(AM_ViewMan::kSecondTypeTextKey), std::optional<std::string>("main"));
    EXPECT_NE(pad.getUserData("DropSource"), nullptr);
    const AM_Clipboard::Item& bass = items.items()[1];
    EXPECT_EQ(bass.getPath(9), std::optional<AM_Clipboard::WidePath>(u"/p/Bass.fxp"));
    // The path is the only entry. Storing the two empty texts as well would make it three.
    EXPECT_EQ(bass.entries().size(), 1u) << "no empty texts";
}

// Counts living delegates through a reference to the test's int, which must therefore outlive
// every delegate. The sizes are all empty because no layout is done here.
class CountedDelegate : public AM_Dialog::Delegate
{
public:
    explicit CountedDelegate(int& alive) : count(alive) { ++count; }
    ~CountedDelegate() override { --count; }
    AM_Dialog::Rect sizeOfLabel(const std::string&) override { return {}; }
    AM_Dialog::Rect sizeOfButton(const std::string&) override { return {}; }
    AM_Dialog::Rect sizeOfCheckBox(const std::string&) override { return {}; }
    AM_Dialog::Rect sizeOfTextInput(const std::string&) override { return {}; }
    AM_Dialog::Rect sizeOfMultilineTextInput(const std::string&) override { return {}; }
    AM_Dialog::Rect sizeOfScrollableText(const std::string&) override { return {}; }
    AM_Dialog::LayoutDefaults layoutMetrics() override { return {}; }
    AM_Dialog::Rect area() override { return {}; }
    int& count;
};

TEST(ViewManShared, ADialogsDelegateGoesWithItsDialogOrWhenTheNextOneOpens)
{
    // Declared before vm, so a delegate released by vm's destructor would still have a valid
    // counter to decrease.
    int alive = 0;
    AM_ViewMan vm;
    vm.setDialogDelegate(std::make_shared<CountedDelegate>(alive));
    EXPECT_EQ(alive, 1);
    // The first dialog's loop still runs when a second replaces it: it holds its own.
    std::shared_ptr<CountedDelegate> running = std::make_shared<CountedDelegate>(alive);
    // Two delegates exist until this call; the view manager held the only reference to the first,
    // so replacing it destroys it.
    vm.setDialogDelegate(running);
    EXPECT_EQ(alive, 1) << "the replaced delegate went";
    // The second delegate survives its replacement through running, which makes two alive with the
    // new one.
    vm.setDialogDelegate(std::make_shared<CountedDelegate>(alive));
    EXPECT_EQ(alive, 2);
    running.reset();
    EXPECT_EQ(alive, 1) << "the replaced dialog's loop let go";
    ASSERT_NE(vm.getDialogDelegate(), nullptr);
    vm.releaseDialogDelegate();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(vm.getDialogDelegate(), nullptr);
}

TEST(ViewManShared, TheModalBlockerPaneCoversTheSkinOnceImmutableAndHidden)
{
    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    auto* root = new AM_ViewControl(&vm, {0, 0, 500, 400});
    vm.addControl(root, 0);
    // The root alone gives no pane; the skin is the child added to it below.
    EXPECT_EQ(vm.getModalBlockerPane(), nullptr) << "no skin to cover";

    auto* skin = new AM_ViewControl(&vm, {10, 20, 300, 200});
    root->addChildControl(skin, 0xFFFFFFFFu, true);
    AM_ViewControl* pane = vm.getModalBlockerPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(vm.getModalBlockerPane(), pane) << "made once";
    EXPECT_STREQ(pane->getName(), "ModalMessageBlockerPane");
    EXPECT_EQ(pane->parentControl(), root);
    // The size is the skin's 300 by 200, not the root's 500 by 400, although the pane is a child
    // of the root.
    EXPECT_EQ(pane->getBounds().width, 300.0f);
    EXPECT_EQ(pane->getBounds().height, 200.0f);
    EXPECT_FALSE(pane->isMutable()) << "edit mode never selects it, the skin writer leaves it out";
    EXPECT_FALSE(pane->isEditable());
    EXPECT_EQ(pane->getDrawLevel(), 40);
    // Checked first because two null colours would compare equal in the next line.
    ASSERT_NE(vm.findColour("trans black"), nullptr);
    EXPECT_EQ(pane->getColour(0), vm.findColour("trans black"));
}

} // namespace
