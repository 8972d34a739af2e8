/*
 * Sends simulated drags through the view manager and checks which control or receiver hears them.
 * The fixture builds a small control tree whose two drop targets write their calls into one shared
 * journal, so the order of calls across targets can be compared as a list. A RoutedDrop carries
 * the point in and the answer out, and the tests reuse the same object between calls to see what
 * is kept and what is reset. The last test puts a receiver for the whole editor in front of the
 * controls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_ViewMan.h"
#include "ObjectLibrary/PreferencesTestSupport.h"
#include "TableInterfaceRig.h"

namespace
{
using AM_DragDrop::RoutedDrop;

// A control that takes drops, writing each call into a shared journal.
struct DropProbe : AM_ViewControl, AM_DragDrop::DropTarget
{
    DropProbe(AM_ViewMan* vm, const AM_Rect& r, std::string tag, std::vector<std::string>& journal)
        : AM_ViewControl(vm, r), tag(std::move(tag)), journal(journal)
    {
    }
    void dropEnter(RoutedDrop&) override { journal.push_back(tag + " enter"); }
    void dropOver(RoutedDrop& drop) override
    {
        // The answer is filled on each over and not on enter, so a hover with no over call would
        // leave the drop without effect or text.
        journal.push_back(tag + " over");
        drop.answer.effect = effect;
        drop.answer.text = "Copy to " + tag;
        drop.answerValues = {tag};
    }
    void dropLeave(RoutedDrop&) override { journal.push_back(tag + " leave"); }
    void dropHere(RoutedDrop& drop) override
    {
        journal.push_back(tag + " drop");
        // An empty listName means the drop stored nothing in a list, which is the default for both
        // probes.
        drop.targetPresetList = listName;
    }
    std::string tag;
    std::vector<std::string>& journal;
    std::uint32_t effect = AM_DragDrop::kCopy;
    std::string listName;
};

struct WholeEditorReceiver : AM_DragDrop::Receiver
{
    void examine(AM_DragDrop::Session&) override {}
    void dropVerdict(AM_DragDrop::DropQuery& query, AM_DragDrop::Session&) override
    {
        ++verdicts;
        // This effect differs from the kCopy a probe answers by default, so the returned value
        // alone shows who took the query.
        query.effect = AM_DragDrop::kUnpack;
        query.text = "Install";
    }
    // The counter is raised before the comparison, so the result is true from the first drop on.
    bool drop(AM_DragDrop::Session&) override { return ++drops > 0; }
    void leave(AM_DragDrop::Session&) override { ++leaves; }
    int verdicts = 0, drops = 0, leaves = 0;
};

struct Interface : TableInterface
{
    Interface() { finishTable(); }
};
} // namespace

// A 400 x 300 editor with two drop targets side by side and a plain control below them.
class DropRouting : public prefs_test::SupportFolderTest
{
protected:
    Interface vi;
    // Declared after vi because it takes its address; members are destroyed in reverse order, so
    // the interface outlives the manager.
    AM_ViewMan vm{&vi, nullptr};
    std::vector<std::string> journal;
    DropProbe* left = nullptr;
    DropProbe* right = nullptr;
    AM_ViewControl* plain = nullptr;

    void SetUp() override
    {
        SupportFolderTest::SetUp();
        // Static, so the number goes on counting across the tests of this process and each fixture
        // gets a product name of its own.
        static int serial = 0;
        vm.setPluginDescription(describeTestProduct("Drop Test " + std::to_string(++serial)));
        auto* root = new AM_ViewControl(&vm, {0, 0, 400, 300});
        root->setFlags(0);
        vm.addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        left = place(root, new DropProbe(&vm, {0, 0, 100, 100}, "left", journal));
        right = place(root, new DropProbe(&vm, {200, 0, 100, 100}, "right", journal));
        plain = place(root, new AM_ViewControl(&vm, {0, 200, 100, 50}));
    }
    // Returns the control with its own type, so SetUp can keep DropProbe pointers and the tests
    // can set effect and listName directly.
    template <class T> T* place(AM_ViewControl* root, T* c)
    {
        c->setFlags(0);
        root->addChildControl(c, 0xFFFFFFFFu, false);
        c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return c;
    }
    static RoutedDrop at(float x, float y)
    {
        RoutedDrop d;
        d.x = x;
        d.y = y;
        return d;
    }
};

TEST_F(DropRouting, AHoverEntersATargetOnceAndMovingOnLeavesItForTheNext)
{
    RoutedDrop drop = at(10, 10);
    EXPECT_EQ(vm.dragOver(drop), AM_DragDrop::kCopy);
    drop.x = 20;
    EXPECT_EQ(vm.dragOver(drop), AM_DragDrop::kCopy);
    EXPECT_EQ(vm.getActiveControl(), left);
    EXPECT_TRUE(vm.isDragRunning());
    EXPECT_EQ(drop.answer.text, "Copy to left");
    EXPECT_EQ(drop.answerValues, std::vector<std::string>{"left"});

    right->effect = AM_DragDrop::kMove;
    drop.x = 210;
    EXPECT_EQ(vm.dragOver(drop), AM_DragDrop::kMove);
    EXPECT_EQ(vm.getActiveControl(), right);
    // Two hovers over the left target give one enter and two overs, and the leave comes before the
    // next target's enter.
    EXPECT_EQ(journal, (std::vector<std::string>{"left enter", "left over", "left over", "left leave", "right enter",
                                                 "right over"}));
}

TEST_F(DropRouting, OverAPlainControlOrNothingTheAnswerIsResetAndNoDropIsOffered)
{
    const struct
    {
        float x, y;
        const char* where;
    } cases[] = {{10, 210, "a control that takes no drops"}, {350, 250, "the bare root"}};
    // Each round first hovers over the left target, so there is an old answer that the second
    // hover has to wipe.
    for (const auto& c : cases)
    {
        journal.clear();
        RoutedDrop drop = at(10, 10);
        vm.dragOver(drop);
        drop.x = c.x;
        drop.y = c.y;
        EXPECT_EQ(vm.dragOver(drop), AM_DragDrop::kEffectNone) << c.where;
        EXPECT_TRUE(drop.answer.text.empty()) << c.where << ": the previous target's text must go";
        EXPECT_TRUE(drop.answerValues.empty()) << c.where;
        EXPECT_EQ(vm.getActiveControl(), nullptr) << c.where;
        EXPECT_EQ(journal.back(), "left leave") << c.where;

        // The last journal entry is still the leave, so the drop was not handed to the target
        // hovered before.
        vm.dropOn(drop);
        EXPECT_EQ(journal.back(), "left leave") << c.where << ": nobody takes the drop";
    }
}

TEST_F(DropRouting, ADropGoesToTheTargetUnderThePointAndTheDoneDragRefreshesItsPresetList)
{
    std::vector<std::string> refreshed;
    // The refresher records names in place of reloading, which makes both a missing and an extra
    // refresh visible.
    vm.setPresetListRefresher([&](const std::string& name) { refreshed.push_back(name); });
    right->listName = "Presets";

    RoutedDrop drop = at(250, 50);
    vm.dragOver(drop);
    vm.dropOn(drop);
    EXPECT_EQ(journal.back(), "right drop");
    // The list is reloaded by the end of the drag: dropDone also clears the active control and the
    // running state.
    vm.dropDone(drop);
    EXPECT_FALSE(vm.isDragRunning());
    EXPECT_EQ(vm.getActiveControl(), nullptr);
    EXPECT_EQ(refreshed, std::vector<std::string>{"Presets"});

    // A drop that stored nothing in a list reloads none.
    drop = at(50, 50);
    vm.dragOver(drop);
    vm.dropOn(drop);
    vm.dropDone(drop);
    // The left probe has an empty listName, so the count stays at the one refresh from the first
    // drop.
    EXPECT_EQ(refreshed.size(), 1u);
}

TEST_F(DropRouting, ALeaveTellsTheTargetAndClearsTheAnswer)
{
    RoutedDrop drop = at(50, 50);
    vm.dragOver(drop);
    vm.dragLeave(drop);
    EXPECT_EQ(journal.back(), "left leave");
    EXPECT_EQ(drop.answer.effect, AM_DragDrop::kEffectNone);
    EXPECT_TRUE(drop.answer.text.empty());
    EXPECT_EQ(drop.answer.count, 0);
    EXPECT_FALSE(vm.isDragRunning());
}

TEST_F(DropRouting, AnInstalledWholeEditorReceiverTakesEveryQueryBeforeAnyControl)
{
    WholeEditorReceiver receiver;
    vm.setGlobalDropReceiver(&receiver);
    RoutedDrop drop = at(50, 50);
    EXPECT_EQ(vm.dragOver(drop), AM_DragDrop::kUnpack);
    EXPECT_EQ(drop.answer.text, "Install");
    vm.dropOn(drop);
    vm.dragLeave(drop);
    // One call of each kind reached the receiver, and none of the three was passed on to the left
    // probe at (50, 50).
    EXPECT_EQ(receiver.verdicts, 1);
    EXPECT_EQ(receiver.drops, 1);
    EXPECT_EQ(receiver.leaves, 1);
    EXPECT_TRUE(journal.empty()) << "the control under the point hears nothing";

    vm.setGlobalDropReceiver(nullptr);
    // Taking the receiver out gives the same point back to the left probe, which answers with its
    // own effect.
    EXPECT_EQ(vm.dragOver(drop), AM_DragDrop::kCopy);
}
