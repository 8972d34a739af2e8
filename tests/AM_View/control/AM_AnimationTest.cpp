// The animation manager: progress by elapsed time, easing, completion one tick later.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "AM_View/control/AM_Animation.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"

namespace
{
using namespace AM::Animation;
using std::chrono::milliseconds;

// Cubic ease-out is 1 - (1 - t)^3, so half the time gives 1 - 0.125 = 0.875, while the two ends
// map to exactly 0 and 1.
TEST(Animation, EasesOutCubically)
{
    EXPECT_FLOAT_EQ(easeOutCubic(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(easeOutCubic(0.5f), 0.875f);
    EXPECT_FLOAT_EQ(easeOutCubic(1.0f), 1.0f);
}

// Neither entry sets a duration, and the ticks pin the default at 200 ms: 100 ms in is progress
// 0.5, eased to 0.875; at 199 ms both still run and at 200 ms both have ended.
TEST(Animation, AppliesEasedProgressAndCompletesOnTheTickAfterItEnds)
{
    Manager manager;
    std::vector<float> applied;
    std::vector<std::string> completed;
    const Clock::time_point t0{};
    auto record = [&](const char* name)
    {
        return manager.add(
            nullptr, [&applied](AM_ViewControl*, float v) { applied.push_back(v); }, easeOutCubic,
            [&completed, name](AM_ViewControl*, Manager&) { completed.push_back(name); });
    };
    manager.start(record("first"), t0);
    manager.start(record("second"), t0);
    ASSERT_EQ(applied, (std::vector<float>{0.0f, 0.0f})) << "start applies 0 unchanged";
    // Drops the two zeros that the starts applied, so the next comparison sees the values of one
    // tick only.
    applied.clear();

    manager.tick(t0 + milliseconds(100));
    EXPECT_EQ(applied, (std::vector<float>{0.875f, 0.875f}));
    manager.tick(t0 + milliseconds(199));
    EXPECT_EQ(manager.runningCount(), 2u);
    manager.tick(t0 + milliseconds(200));
    EXPECT_EQ(manager.runningCount(), 0u);
    EXPECT_EQ(manager.finishedCount(), 2u);
    EXPECT_TRUE(completed.empty()) << "completions wait for the next tick";
    // An ended entry waits in the finished list until this next tick, which runs the completions
    // in the order the entries were started and empties the list.
    manager.tick(t0 + milliseconds(216));
    EXPECT_EQ(completed, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(manager.finishedCount(), 0u);
}

// finishAll applies 1.0 at once but leaves the entry running, so it still needs ticks to end and
// to run its completion.
TEST(Animation, FinishAllAppliesTheEndStateWithoutEnding)
{
    Manager manager;
    std::vector<float> applied;
    manager.start(manager.add(nullptr, [&](AM_ViewControl*, float v) { applied.push_back(v); }, easeOutCubic, {}),
                  Clock::time_point{});
    manager.finishAll();
    EXPECT_EQ(applied.back(), 1.0f);
    EXPECT_EQ(manager.runningCount(), 1u);
}

// The animation functions are called directly, so the progress is used without easing. Without a
// parent the height stays 20; with one, half way from 20 to 80 is 50. Moves are relative to the
// parent's origin: with the parent at (10, 10), a quarter of the way to (100, 40) is x = 10 + 25 =
// 35 and y = 10 + 10 = 20.
TEST(Animation, SizeAnimationsNeedAParent)
{
    AM_ViewMan vm;
    AM_ViewControl lone(&vm, {0, 0, 50, 20});
    animateHeight(20.0f, 80.0f)(&lone, 0.5f);
    EXPECT_EQ(lone.getBounds().height, 20.0f);

    auto* parent = new AM_ViewControl(&vm, {10, 10, 200, 200});
    vm.addControl(parent, 0);
    auto* child = new AM_ViewControl(&vm, {0, 0, 50, 20});
    parent->addChildControl(child, 0xFFFFFFFFu, true);
    animateHeight(20.0f, 80.0f)(child, 0.5f);
    EXPECT_EQ(child->getBounds().height, 50.0f);
    moveWithinParent(0, 0, 100, 40)(child, 0.25f);
    EXPECT_EQ(child->getBounds().x, 35.0f);
    EXPECT_EQ(child->getBounds().y, 20.0f);
}

// Children of one parent in an editor, animated by the editor's manager; each is deleted
// as an edit operation would, unlinked first.
struct AnimatedChildren
{
    AM_ViewMan vm;
    // Must stay declared after vm, because it is bound to a member of vm's runtime during
    // construction.
    Manager& manager = vm.getRuntime().animations;
    AM_ViewControl* parent = nullptr;
    AnimatedChildren()
    {
        parent = new AM_ViewControl(&vm, {0, 0, 200, 200});
        vm.addControl(parent, 0);
    }
    AM_ViewControl* child()
    {
        auto* c = new AM_ViewControl(&vm, {0, 0, 50, 20});
        parent->addChildControl(c, 0xFFFFFFFFu, true);
        return c;
    }
    static void remove(std::initializer_list<AM_ViewControl*> controls)
    {
        for (AM_ViewControl* c : controls)
        {
            // Unlinking first takes the control out of its parent, so the tree holds no pointer to
            // it once it is deleted.
            c->unlink();
            delete c;
        }
    }
};

// A control deleted while it animates leaves the manager with its entries: nothing of
// them runs again (under the sanitizers a later apply would touch freed memory).
TEST(Animation, ADeletedControlsEntriesAreDropped)
{
    AnimatedChildren tree;
    Manager& manager = tree.manager;
    AM_ViewControl* gliding = tree.child();
    AM_ViewControl* ended = tree.child();
    AM_ViewControl* kept = tree.child();
    const Clock::time_point t0 = Clock::now();
    int completions = 0;
    auto entry = manager.add(ended, moveWithinParent(0, 0, 10, 10), easeOutCubic,
                             [&completions](AM_ViewControl*, Manager&) { ++completions; });
    // Has to be set before the entry is moved into start. With 10 ms this entry is over by the
    // tick at 50 ms, while the other two, at the default 200 ms, still run.
    entry->durationMs = 10.0f;
    manager.start(std::move(entry), t0);
    manager.start(manager.add(gliding, moveWithinParent(0, 0, 100, 100), easeOutCubic, {}), t0);
    manager.start(manager.add(kept, moveWithinParent(0, 0, 100, 100), easeOutCubic, {}), t0);
    manager.tick(t0 + milliseconds(50)); // `ended` is finished, its completion due next tick

    // Removes one control from each of the manager's lists: `gliding` is still running and `ended`
    // waits for its completion. Only the entry of `kept` may remain.
    AnimatedChildren::remove({gliding, ended});
    EXPECT_EQ(manager.runningCount(), 1u);
    EXPECT_EQ(manager.finishedCount(), 0u);
    manager.finishAll();
    // 300 ms is past the default duration, so this tick ends the entry of `kept`; the one at 320
    // ms is where a completion left behind for `ended` would run and be counted.
    manager.tick(t0 + milliseconds(300));
    manager.tick(t0 + milliseconds(320));
    EXPECT_EQ(completions, 0);
    EXPECT_FLOAT_EQ(kept->getBounds().x, 100.0f) << "the others go on";
}

// A completion may delete controls, its own and one still animating, without the
// manager locking itself out; the deleted one is not applied afterwards.
TEST(Animation, ACompletionThatDeletesControlsDropsTheirEntries)
{
    AnimatedChildren tree;
    Manager& manager = tree.manager;
    AM_ViewControl* closing = tree.child();
    AM_ViewControl* gliding = tree.child();
    const Clock::time_point t0 = Clock::now();
    int glidingApplied = 0;
    // The completion deletes both controls from inside the manager's own tick, so entries are
    // dropped while that tick is still at work.
    auto entry = manager.add(closing, moveWithinParent(0, 0, 10, 10), easeOutCubic,
                             [gliding](AM_ViewControl* own, Manager&) { AnimatedChildren::remove({own, gliding}); });
    entry->durationMs = 10.0f;
    manager.start(std::move(entry), t0);
    manager.start(manager.add(gliding, [&glidingApplied](AM_ViewControl*, float) { ++glidingApplied; },
                              easeOutCubic, {}),
                  t0);
    manager.tick(t0 + milliseconds(20));
    // The start and the first tick have already applied `gliding`. From zero, the count shows only
    // the tick that runs the completion, and staying at 0 means the deleted control's entry was
    // gone before its turn.
    glidingApplied = 0;
    manager.tick(t0 + milliseconds(40)); // runs the completion
    EXPECT_EQ(glidingApplied, 0);
    EXPECT_EQ(manager.runningCount(), 0u);
    EXPECT_EQ(manager.finishedCount(), 0u);
}
} // namespace
