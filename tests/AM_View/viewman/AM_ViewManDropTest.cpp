/*
 * Drives the view manager with made-up drags and checks how it routes them, both as the target of
 * drops and as the source of drags. Incoming drags are RoutedDrop values passed by hand through
 * dragOver, dropOn or dragLeave, and dropDone; the probes write what reaches them into one shared
 * journal, so its order shows who was told what and when. Outgoing drags begin with a press on
 * DragStarter, and a runner lambda plays the part of the system's drag loop and returns its
 * outcome. Time comes from the fixture's clock, so a gesture's duration is set by the test and not
 * by the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/PreferencesTestSupport.h"
#include "AM_View/TableInterfaceRig.h"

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
    // Fills all three parts of the answer with something that names this probe, so a test can tell
    // whose answer a drop carries and notice one left over from an earlier target.
    void dropOver(RoutedDrop& drop) override
    {
        journal.push_back(tag + " over");
        // Keeps the effects as the target received them, which may be fewer than the drag's source
        // put into the session.
        allowedSeen = drop.session.allowedEffects;
        drop.answer.effect = effect;
        drop.answer.text = "Copy to " + tag;
        drop.answerValues = {tag};
    }
    void dropLeave(RoutedDrop&) override { journal.push_back(tag + " leave"); }
    void dropHere(RoutedDrop& drop) override
    {
        journal.push_back(tag + " drop");
        // The name travels back inside the drop itself: dropDone later reads it to decide which
        // preset list to reload. It stays empty unless a test sets listName.
        drop.targetPresetList = listName;
    }
    std::string tag;
    // Both probes refer to the same vector, so calls to different targets land in one sequence and
    // a test can check that one target's leave comes before the next one's enter.
    std::vector<std::string>& journal;
    std::uint32_t effect = AM_DragDrop::kCopy;
    std::uint32_t allowedSeen = 0;
    std::string listName;
};

// Takes the place of the controls for a whole drag. Its verdict is an effect and a text that no
// probe gives here, so a result shows at once which side answered.
struct WholeEditorReceiver : AM_DragDrop::Receiver
{
    void examine(AM_DragDrop::Session&) override {}
    void dropVerdict(AM_DragDrop::DropQuery& query, AM_DragDrop::Session&) override
    {
        ++verdicts;
        query.effect = AM_DragDrop::kUnpack;
        query.text = "Install";
    }
    // Counts and reports success in one step: after the increment the count is at least 1, so the
    // result is true.
    bool drop(AM_DragDrop::Session&) override { return ++drops > 0; }
    void leave(AM_DragDrop::Session&) override { ++leaves; }
    int verdicts = 0, drops = 0, leaves = 0;
};

struct Interface : TableInterface
{
    Interface() { finishTable(); }
};

// Measures 6 units a character and keeps the texts it draws.
struct TextContext : AM_Context
{
    // A fixed width per character makes label sizes computable by hand: "Copy to left" has 12
    // characters and measures 72 by 11.
    AM_TextSize measureText(const char* text) override { return {6.0f * static_cast<float>(std::strlen(text)), 11.0f}; }
    void drawText(const char* text, const AM_Rect& r, std::int32_t, std::int32_t) override
    {
        drawn.push_back(text);
        drawnAt.push_back(r);
    }
    std::vector<std::string> drawn;
    std::vector<AM_Rect> drawnAt;
};

// Hands out a context that the test can read afterwards, so drawAll can be checked by the texts it
// drew and their order.
struct LabelViewMan : AM_ViewMan
{
    using AM_ViewMan::AM_ViewMan;
    AM_Context* getContext() override { return &context; }
    TextContext context;
};
} // namespace

// A 400 x 300 editor with two drop targets side by side and a plain control below them.
class DropRouting : public prefs_test::SupportFolderTest
{
protected:
    // Must stay ahead of vm: members are constructed in order of declaration, and vm is given this
    // object's address.
    Interface vi;
    LabelViewMan vm{&vi, nullptr};
    std::vector<std::string> journal;
    DropProbe* left = nullptr;
    DropProbe* right = nullptr;
    AM_ViewControl* plain = nullptr;

    // The editor's gestures are timed by the test's clock; `hold` lets time pass.
    std::chrono::steady_clock::time_point clock{};
    // The default of 300 ms lies past the quarter second a press must be held before a move can
    // start a drag. Nothing else advances the clock, so without a call no time passes at all.
    void hold(std::chrono::milliseconds span = std::chrono::milliseconds(300)) { clock += span; }

    void SetUp() override
    {
        SupportFolderTest::SetUp();
        // The lambda reads the member at each call, so a later hold() is seen by the view manager
        // without setting the source again.
        vm.setTimeSource([this] { return clock; });
        // One product for every test here: each product keeps a preference view for the
        // process, and a process holds only so many.
        vm.setPluginDescription(describeTestProduct("Drop Test"));
        // The rectangles are x, y, width, height. The left target covers x 0 to 100 and the right
        // one 200 to 300, both down to y 100; the plain control covers x 0 to 100 and y 200 to
        // 250. The rest, such as the strip between the targets, is bare root, and the tests pick
        // their points by this map.
        auto* root = new AM_ViewControl(&vm, {0, 0, 400, 300});
        root->setFlags(0);
        vm.addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        left = place(root, new DropProbe(&vm, {0, 0, 100, 100}, "left", journal));
        right = place(root, new DropProbe(&vm, {200, 0, 100, 100}, "right", journal));
        plain = place(root, new AM_ViewControl(&vm, {0, 200, 100, 50}));
    }
    // Returns the pointer with its own type, so a test can add a control and go on reading its
    // counters. Like the root, a control is added first and then made visible in all layers.
    template <class T> T* place(AM_ViewControl* root, T* c)
    {
        c->setFlags(0);
        root->addChildControl(c, 0xFFFFFFFFu, false);
        c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return c;
    }
    // Builds a new drop with only the point set, so no answer, items or list name carries over
    // from an earlier drag.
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
    // The same drop object is moved on instead of making a new one, because the answer written by
    // one hover has to be replaced by the next.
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
    // Two hovers over the left target give one enter and two overs, and its leave comes before the
    // right target hears anything.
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
    // Each case first hovers over the left target, so there is an answer to reset and an active
    // control to leave. The point (10, 210) then lies in the plain control, and (350, 250) in none
    // of the three children.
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

        // With no active target the drop is passed to nobody, so the leave remains the journal's
        // last entry.
        vm.dropOn(drop);
        EXPECT_EQ(journal.back(), "left leave") << c.where << ": nobody takes the drop";
    }
}

// A target that only takes drops it is given: it never offers one.
struct BareReceiver : AM_ViewControl, AM_DragDrop::DropTarget
{
    using AM_ViewControl::AM_ViewControl;
    // The one call overridden here; enter, over and leave run as inherited from DropTarget.
    void dropHere(RoutedDrop&) override { ++drops; }
    int drops = 0;
};

// Unlike a plain control, a target that refuses still becomes the active control, and its refusal
// is written into the answer's text.
TEST_F(DropRouting, AReceiverThatOverridesNothingRefusesWithNotAllowed)
{
    auto* bare = place(vm.getRootControl(), new BareReceiver(&vm, {0, 100, 100, 50}));
    RoutedDrop drop = at(10, 10);
    ASSERT_EQ(vm.dragOver(drop), AM_DragDrop::kCopy);
    // The first point enters the target from the left probe and the second hovers within it; the
    // refusal has to hold for both, not just on entry.
    for (float x : {10.0f, 40.0f})
    {
        drop.x = x;
        drop.y = 120;
        EXPECT_EQ(vm.dragOver(drop), AM_DragDrop::kEffectNone) << x;
        EXPECT_EQ(vm.getActiveControl(), bare);
        EXPECT_EQ(drop.answer.text, "Not Allowed");
        EXPECT_EQ(AM_DragDrop::shownText(drop.answer), "Not Allowed");
        EXPECT_TRUE(drop.answer.argumentValue.empty());
        EXPECT_TRUE(drop.answerValues.empty()) << "the previous target's choices must go";
    }
}

TEST_F(DropRouting, ADropGoesToTheTargetUnderThePointAndTheDoneDragRefreshesItsPresetList)
{
    std::vector<std::string> refreshed;
    vm.setPresetListRefresher([&](const std::string& name) { refreshed.push_back(name); });
    right->listName = "Presets";

    RoutedDrop drop = at(250, 50);
    vm.dragOver(drop);
    // A drop takes two calls: dropOn lets the target store and name its list, and dropDone ends
    // the drag, clears the active control and passes that name to the refresher.
    vm.dropOn(drop);
    EXPECT_EQ(journal.back(), "right drop");
    vm.dropDone(drop);
    EXPECT_FALSE(vm.isDragRunning());
    EXPECT_EQ(vm.getActiveControl(), nullptr);
    EXPECT_EQ(refreshed, std::vector<std::string>{"Presets"});

    // A drop that stored nothing in a list reloads none.
    drop = at(50, 50);
    vm.dragOver(drop);
    // The left probe's listName was never set and the drop is a new one, so the name from the
    // first drag must not turn up a second time.
    vm.dropOn(drop);
    vm.dropDone(drop);
    EXPECT_EQ(refreshed.size(), 1u);
}

TEST_F(DropRouting, ALeaveTellsTheTargetAndClearsTheAnswer)
{
    RoutedDrop drop = at(50, 50);
    vm.dragOver(drop);
    // Works on the drop that the hover filled in, so the caller finds its old answer cleared in
    // that same object.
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
    // While this is set, hit testing is bypassed: the point (50, 50) lies in the left probe, yet
    // the journal stays empty through hover, drop and leave.
    vm.setGlobalDropReceiver(&receiver);
    RoutedDrop drop = at(50, 50);
    EXPECT_EQ(vm.dragOver(drop), AM_DragDrop::kUnpack);
    EXPECT_EQ(drop.answer.text, "Install");
    vm.dropOn(drop);
    vm.dragLeave(drop);
    EXPECT_EQ(receiver.verdicts, 1);
    EXPECT_EQ(receiver.drops, 1);
    EXPECT_EQ(receiver.leaves, 1);
    EXPECT_TRUE(journal.empty()) << "the control under the point hears nothing";

    // Takes the local receiver out again while it still exists; the same point then reaches the
    // left probe.
    vm.setGlobalDropReceiver(nullptr);
    EXPECT_EQ(vm.dragOver(drop), AM_DragDrop::kCopy);
}

TEST_F(DropRouting, EachDragThatEntersAsksTheSessionHookOnceWhetherItsReceiverTakesIt)
{
    WholeEditorReceiver receiver;
    std::vector<std::string> asked;
    // The hook's result decides the whole drag: a receiver takes it over, and null leaves it to
    // the controls. It looks at the first text in the session, which drag() below stores under the
    // same key 0 that getText asks for.
    vm.setDropSessionHook(
        [&](AM_DragDrop::Session& session) -> AM_DragDrop::Receiver*
        {
            const std::string what = session.items.getText(0).value_or("-");
            asked.push_back(what);
            return what == "set.nksfx" ? &receiver : nullptr;
        });
    auto drag = [](const char* text, float x)
    {
        RoutedDrop d = at(x, 50);
        AM_Clipboard::Item item;
        item.setString(text, 0);
        d.session.items.add(std::move(item));
        return d;
    };

    RoutedDrop archive = drag("set.nksfx", 50);
    vm.dragOver(archive);
    archive.x = 250;
    // The pointer has gone from the left probe's area into the right one's. That gives the
    // receiver a second verdict but does not ask the hook again.
    vm.dragOver(archive);
    vm.dropOn(archive);
    vm.dropDone(archive);
    EXPECT_EQ(receiver.verdicts, 2);
    EXPECT_EQ(receiver.drops, 1);
    EXPECT_TRUE(journal.empty()) << "the receiver's drag passes no control";

    // The next drag does not qualify: the receiver of the last one is gone, the controls
    // take it again.
    RoutedDrop file = drag("a.nksf", 50);
    vm.dragOver(file);
    vm.dragLeave(file);
    // Ends the drag after its leave, as it ended the first one after its drop, so the checks below
    // see the state between drags.
    vm.dropDone(file);
    EXPECT_EQ(vm.getGlobalDropReceiver(), nullptr);
    EXPECT_EQ(receiver.verdicts, 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"left enter", "left over", "left leave"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"set.nksfx", "a.nksf"})) << "once per drag, at its enter";
}

TEST_F(DropRouting, TheDropDescriptionFollowsThePointerAndTheAnswerAndGoesWithTheDrag)
{
    vm.context.resize(400, 300);
    RoutedDrop drop = at(10, 10);
    vm.dragOver(drop);
    EXPECT_EQ(vm.getDropDescription(), "Copy to left");
    // The box starts 16 units right of and below the pointer, so a pointer at (10, 10) puts it at
    // (26, 26). Its width is 12 characters times 6 plus 12 of padding, which makes 84.
    const AM_Rect box = vm.getDropDescriptionRect();
    EXPECT_FLOAT_EQ(box.x, 26.0f) << "below and right of the pointer";
    EXPECT_FLOAT_EQ(box.y, 26.0f);
    EXPECT_FLOAT_EQ(box.width, 6.0f * 12 + 12.0f) << "the text's width and its padding";

    vm.drawAll();
    ASSERT_FALSE(vm.context.drawn.empty());
    EXPECT_EQ(vm.context.drawn.back(), "Copy to left") << "drawn above the controls";

    // "Not Allowed" is 11 characters, so its box is 78 wide. At x 20 it ends at 114 and stays on
    // the right; at x 390 it would end at 484, past 400, and turns left. "Copy to right" is 90
    // wide and from x 250 ends at 356, which fits, but from y 290 it would start at 306, below the
    // 300 high editor, so it goes up.
    const struct
    {
        float x, y;
        const char* text;
        bool leftOfPointer, abovePointer;
    } cases[] = {
        {20, 210, "Not Allowed", false, false},   // a control that takes no drops
        {390, 20, "Not Allowed", true, false},    // near the right edge it turns left
        {250, 290, "Copy to right", false, true}, // ... and near the bottom it goes up
    };
    right->resizeBy(0, 0, 0, 200, false); // the right target reaches the bottom edge
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        drop.x = c.x;
        drop.y = c.y;
        vm.dragOver(drop);
        EXPECT_EQ(vm.getDropDescription(), c.text);
        const AM_Rect r = vm.getDropDescriptionRect();
        // Compares two truth values: the whole box has to lie left of the pointer exactly when the
        // case says so, and the next line asks the same for above.
        EXPECT_EQ(r.x + r.width <= c.x, c.leftOfPointer);
        EXPECT_EQ(r.y + r.height <= c.y, c.abovePointer);
        EXPECT_LE(r.x + r.width, 400.0f);
        EXPECT_LE(r.y + r.height, 300.0f);
    }

    vm.dragLeave(drop);
    EXPECT_TRUE(vm.getDropDescription().empty()) << "a leave takes the label away";
    // Forgets the first drawing, so the search below sees only what is drawn after the leave.
    vm.context.drawn.clear();
    vm.drawAll();
    EXPECT_TRUE(std::find(vm.context.drawn.begin(), vm.context.drawn.end(), "Copy to right") == vm.context.drawn.end());

    drop = at(10, 10);
    vm.dragOver(drop);
    EXPECT_FALSE(vm.getDropDescription().empty());
    vm.dropOn(drop);
    // The label goes at dropOn already, without waiting for dropDone.
    EXPECT_TRUE(vm.getDropDescription().empty()) << "and so does the drop";
}

namespace
{
// A control that prepares a drag out in its press, as a preset list row does.
struct DragStarter : AM_ViewControl, AM_Clipboard::Initiator
{
    using AM_ViewControl::AM_ViewControl;
    // Only prepares the drag, with this control as its initiator. The runner is called later from
    // handleMouseDrag, if the pointer goes far enough.
    bool mouseDown(const vec2&, std::uint32_t) override
    {
        getViewMan()->startDragSession(this);
        return true;
    }
    void mouseUp(const vec2&) override { ++ups; }
    // Counts the moves that still reach the control; while a drag is prepared the view manager
    // keeps them to itself, so this stays 0.
    AM_DragResult mouseDrag(const vec2&) override
    {
        ++drags;
        return AM_DragResult::KeepPointer;
    }
    // Adds one item per path and, if asked, one promised file. Both settings are read at the call,
    // so a test changes them before the press; with no files and no promise the list stays empty
    // and there is nothing to drag.
    void fillDragItems(AM_Clipboard::Items& items) override
    {
        ++fills;
        for (const std::u16string& path : files)
        {
            AM_Clipboard::Item item;
            item.addEntry({AM_Clipboard::kPathEntry, 8, false, path});
            items.add(std::move(item));
        }
        if (promise)
        {
            AM_Clipboard::Item item;
            // Yields no path. The tests need an item that is a promise, not a file that really
            // gets written.
            item.setPromise([](const AM_Clipboard::Item&, const AM_Clipboard::WidePath&)
                            { return std::optional<AM_Clipboard::WidePath>(); },
                            8);
            items.add(std::move(item));
        }
    }
    // Goes to the runner as the allowed effects, and also limits what this editor's own targets
    // are offered while the drag runs.
    std::uint32_t allowedDragEffects() const override { return AM_DragDrop::kCopy | AM_DragDrop::kMove; }
    // Keeps the paths and whether the drop landed in this editor. The count tells a missing call
    // from a call with an empty list.
    void afterMove(const std::vector<AM_Clipboard::WidePath>& paths, bool here) override
    {
        moved = paths;
        droppedHere = here;
        ++moves;
    }
    std::string presetListToRefresh() const override { return "Presets"; }

    std::vector<std::u16string> files{u"/p/A.kpz", u"/p/B.kpz"};
    bool promise = false;
    int fills = 0, ups = 0, drags = 0, moves = 0;
    std::vector<AM_Clipboard::WidePath> moved;
    bool droppedHere = false;
};
} // namespace

// A press that prepared a drag starts it when the pointer leaves the editor, at once, or
// once it has been held a quarter second and moved ten units; an unsteady click, however
// quick or slow, stays a click.
TEST_F(DropRouting, APreparedDragWaitsForTheEditorsEdgeOrAHeldMove)
{
    place(vm.getRootControl(), new DragStarter(&vm, AM_Rect{0, 100, 100, 50}));
    int runs = 0;
    vm.setDragRunner(
        [&](const AM_Clipboard::Items&, std::uint32_t)
        {
            ++runs;
            return std::uint32_t{AM_DragDrop::kEffectNone};
        });
    // Distance is the sum of both axes, measured from the press at (10, 110): (16, 113) is 6 + 3 =
    // 9 and stays a click, while (16, 114) is 6 + 4 = 10 and starts. Time counts from exactly 250
    // ms, so 249 is too short even for 30 units. Outside the editor, at y 305 or x -1, neither
    // limit applies.
    const struct
    {
        const char* what;
        std::int32_t heldMs;
        vec2 to;
        bool starts;
    } cases[] = {
        {"AJitterAtOnce", 0, {13, 113}, false},
        {"NineAfterASecond", 1000, {16, 113}, false},
        {"TenAfterAQuarterSecond", 250, {16, 114}, true},
        {"ThirtyAtOnce", 0, {40, 110}, false},
        {"ThirtyJustBeforeAQuarterSecond", 249, {40, 110}, false},
        {"OutOfTheEditorAtOnce", 0, {10, 305}, true},
        {"OutOfTheEditorToTheLeft", 0, {-1, 110}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        runs = 0;
        ASSERT_TRUE(vm.handleMouseDown(vec2{10, 110}, 0));
        // Time has to pass between the press and the move, since the hold is measured from the
        // press.
        hold(std::chrono::milliseconds(c.heldMs));
        vm.handleMouseDrag(c.to);
        EXPECT_EQ(runs, c.starts ? 1 : 0);
        // Ends the press in each case, whether or not a drag ran, so the next one starts with
        // nothing prepared.
        vm.handleMouseUp(c.to);
        EXPECT_FALSE(vm.isDragOutPrepared());
    }
    // The runner refers to the local counter, so it is removed before that counter goes out of
    // scope.
    vm.setDragRunner(nullptr);
}

TEST_F(DropRouting, ADragOutStartsPastItsThresholdAndAMoveTellsTheInitiator)
{
    auto* starter = place(vm.getRootControl(), new DragStarter(&vm, AM_Rect{0, 100, 100, 50}));
    std::vector<std::string> refreshed;
    vm.setPresetListRefresher([&](const std::string& name) { refreshed.push_back(name); });

    struct Case
    {
        const char* what;
        std::uint32_t effect;
        bool promise;
        bool dropHere;
        int moves;
        std::vector<AM_Clipboard::WidePath> moved;
    };
    // Only a move tells the initiator, once and with both paths, as it is then the one left to
    // deal with the originals. A copy or a refusal gives no call.
    const Case cases[] = {
        {"copied", AM_DragDrop::kCopy, false, false, 0, {}},
        {"moved elsewhere", AM_DragDrop::kMove, false, false, 1, {u"/p/A.kpz", u"/p/B.kpz"}},
        {"moved onto this editor", AM_DragDrop::kMove, false, true, 1, {u"/p/A.kpz", u"/p/B.kpz"}},
        {"refused", AM_DragDrop::kEffectNone, false, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        starter->promise = c.promise;
        // One starter serves all cases, so its records are cleared before each; otherwise the
        // counts would add up.
        starter->ups = starter->drags = starter->moves = 0;
        starter->moved.clear();
        starter->droppedHere = false;
        refreshed.clear();
        int runs = 0;
        std::size_t itemsSeen = 0;
        std::uint32_t allowedSeen = 0;
        // Stands in for a drag loop that returns only when the drag is over. It runs inside
        // handleMouseDrag, so the drop onto this editor re-enters the view manager while its own
        // drag is still running.
        vm.setDragRunner(
            [&](const AM_Clipboard::Items& items, std::uint32_t allowed)
            {
                ++runs;
                itemsSeen = items.items().size();
                allowedSeen = allowed;
                EXPECT_TRUE(vm.isDragOutRunning());
                if (c.dropHere)
                {
                    RoutedDrop drop = at(50, 50);
                    vm.dragOver(drop);
                    vm.dropOn(drop);
                    vm.dropDone(drop);
                }
                // The effect returned here is all the view manager learns about how the drag
                // ended.
                return c.effect;
            });
        ASSERT_TRUE(vm.handleMouseDown(vec2{10, 110}, 0));
        EXPECT_TRUE(vm.isDragOutPrepared());
        hold();
        // From (10, 110) this is 4 + 5 = 9 units, one short; the next move makes it 5 + 5 = 10.
        // The hold before it has already met the time limit.
        vm.handleMouseDrag(vec2{14, 115});
        EXPECT_EQ(runs, 0) << "inside the start area nothing happens";
        EXPECT_EQ(starter->drags, 0) << "and the control gets no drags";
        vm.handleMouseDrag(vec2{15, 115});
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(itemsSeen, 2u);
        EXPECT_EQ(allowedSeen, std::uint32_t{AM_DragDrop::kCopy | AM_DragDrop::kMove});
        EXPECT_EQ(starter->moves, c.moves);
        EXPECT_EQ(starter->moved, c.moved);
        EXPECT_EQ(starter->droppedHere, c.dropHere);
        // No handleMouseUp is sent here: the view manager gives the control its release itself
        // once the runner returns.
        EXPECT_EQ(starter->ups, 1) << "the press ends with the drag";
        // The initiator's list is reloaded after every outcome, even a refusal. The left probe
        // names no list, so a drop onto it adds no second entry.
        EXPECT_EQ(refreshed, std::vector<std::string>{"Presets"});
        EXPECT_FALSE(vm.isDragOutPrepared());
        EXPECT_FALSE(vm.isDragOutRunning());
        vm.handleMouseDrag(vec2{40, 110});
        EXPECT_EQ(runs, 1) << "one drag per press";
    }
}

TEST_F(DropRouting, ADragOfThisEditorOffersItsTargetsOnlyWhatItsInitiatorAllows)
{
    place(vm.getRootControl(), new DragStarter(&vm, AM_Rect{0, 100, 100, 50}));
    // The window widens a copying drag with the effects a target carries out on its own.
    const std::uint32_t widened =
        AM_DragDrop::kCopy | AM_DragDrop::kUnpack | AM_DragDrop::kLink | AM_DragDrop::kOther;
    // Link is among the widened effects but not among those the starter allows, so it tells the
    // two drags of this test apart.
    left->effect = AM_DragDrop::kLink;
    vm.setDragRunner(
        [&](const AM_Clipboard::Items& items, std::uint32_t)
        {
            // Plays the window's part, which reports the editor's own drag back to it as an
            // incoming one.
            RoutedDrop drop = at(50, 50);
            drop.session.items = items;
            drop.session.allowedEffects = widened;
            vm.dragOver(drop);
            vm.dragLeave(drop);
            vm.dropDone(drop);
            return std::uint32_t{AM_DragDrop::kEffectNone};
        });
    ASSERT_TRUE(vm.handleMouseDown(vec2{10, 110}, 0));
    hold();
    vm.handleMouseDrag(vec2{30, 110});
    // What the target sees is the overlap of the widened set with the starter's copy and move, and
    // only copy is in both.
    EXPECT_EQ(left->allowedSeen, std::uint32_t{AM_DragDrop::kCopy}) << "the starter allows copy and move";
    vm.setDragRunner(nullptr);

    // No drag of this editor is running now, so the same widened set reaches the target uncut and
    // link is accepted.
    RoutedDrop fromOutside = at(50, 50);
    fromOutside.session.allowedEffects = widened;
    EXPECT_EQ(vm.dragOver(fromOutside), std::uint32_t{AM_DragDrop::kLink});
    EXPECT_EQ(left->allowedSeen, widened) << "another program's drag keeps all it offers";
    vm.dragLeave(fromOutside);
    vm.dropDone(fromOutside);
}

TEST_F(DropRouting, APromisedFileIsNeverReportedMovedAndAReleaseInPlaceIsAClick)
{
    auto* starter = place(vm.getRootControl(), new DragStarter(&vm, AM_Rect{0, 100, 100, 50}));
    int runs = 0;
    vm.setDragRunner(
        [&](const AM_Clipboard::Items&, std::uint32_t)
        {
            ++runs;
            return std::uint32_t{AM_DragDrop::kMove};
        });
    // Leaves the promise as the only item. The runner reports a move, so a missing afterMove call
    // is due to the promise and not to the effect.
    starter->files.clear();
    starter->promise = true;
    vm.handleMouseDown(vec2{10, 110}, 0);
    hold();
    vm.handleMouseDrag(vec2{30, 110});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(starter->moves, 0) << "the target's copy of a promise is not ours to delete";

    // Pressed and released without moving away: no drag, the control's own click.
    vm.handleMouseDown(vec2{10, 110}, 0);
    hold();
    // Only 1 + 1 = 2 units from the press, so the long hold alone does not start a drag.
    vm.handleMouseDrag(vec2{11, 111});
    vm.handleMouseUp(vec2{11, 111});
    EXPECT_FALSE(vm.isDragOutPrepared());
    // One release came from the finished drag and one from this click.
    EXPECT_EQ(starter->ups, 2);
    vm.handleMouseDrag(vec2{40, 110});
    EXPECT_EQ(runs, 1);

    // Nothing to drag, or no window that can run a drag: the press just ends.
    starter->promise = false;
    vm.handleMouseDown(vec2{10, 110}, 0);
    hold();
    vm.handleMouseDrag(vec2{30, 110});
    EXPECT_EQ(runs, 1);
    // The opposite case: there is a file to drag again, but nothing to run the drag with.
    vm.setDragRunner(nullptr);
    starter->files = {u"/p/A.kpz"};
    vm.handleMouseDown(vec2{10, 110}, 0);
    hold();
    vm.handleMouseDrag(vec2{30, 110});
    EXPECT_FALSE(vm.isDragOutPrepared());
    // Four presses, four releases: a drag that cannot start still ends its press, so the control
    // is not left waiting for one.
    EXPECT_EQ(starter->ups, 4);
}
