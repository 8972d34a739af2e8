/*
 * Checks how a worker thread and the ticking thread hand over to each other through a progress, a
 * thread context and a TaskWatch. Where a worker runs, the watch is created on the fake view
 * manager first, and the thread from startTask is then given to the context. A worker with a
 * question blocks in waitForGui until a tick runs the question or the watch goes away. The end of
 * a task is also picked up by a tick. The tests poll the context's state so that ticks come at
 * known moments.
 */
#include "AM_Files/AM_FileArchiveTask.h"
#include "support/FakeViewMan.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using AM_FileArchive::OverwriteMode;
using AM_FileArchive::PackThreadContext;
using AM_FileArchive::ThreadContext;
using State = AM_FileArchive::ThreadContext::State;

namespace
{

// Waits, without a deadline, until the worker has reached a state; the test's own time
// limit catches a task that never gets there.
void waitFor(const ThreadContext& context, State state)
{
    while (context.state() != state)
        std::this_thread::yield();
}

TEST(TaskProgress, StartsEmptyAndKeepsEveryNewText)
{
    // A fresh progress already holds one empty text, which is why the history below begins with
    // "".
    AM_DisplayInfo::SingleReporterProgress progress;
    EXPECT_STREQ(progress.getText(), "");
    EXPECT_EQ(progress.getProgress(), 0.0f);
    EXPECT_EQ(progress.getIndex(), 0);
    EXPECT_EQ(progress.getCount(), 0);
    EXPECT_FALSE(progress.isFinished());

    progress.setText("a");
    const char* first = progress.getText();
    progress.setText("a");
    progress.setText("b");
    progress.setText("a");
    // Four calls leave three new entries: the second "a" repeats the newest text and is dropped,
    // while the last "a" follows "b" and is stored again.
    EXPECT_EQ(progress.history(), (std::deque<std::string>{"", "a", "b", "a"}));
    // A text handed out earlier stays valid while more are stored.
    for (int i = 0; i < 100; ++i)
        progress.setText(std::to_string(i));
    // The pointer was taken before more than a hundred further texts were stored, so the storage
    // must not move its strings when it grows.
    EXPECT_STREQ(first, "a");
}

TEST(TaskFramework, TwoQuestionsAreAnsweredOnTwoTicks)
{
    FakeViewMan viewMan;
    // One button text per dialog, used in order: "Skip" is index 1 of the buttons below, "Replace"
    // is index 0.
    viewMan.script = {"Skip", "Replace"};
    auto progress = std::make_shared<AM_DisplayInfo::SingleReporterProgress>();
    auto context = std::make_shared<PackThreadContext>();
    context->mode = OverwriteMode::Ask;
    std::vector<OverwriteMode> seen;
    const auto ask = [&](PackThreadContext& ctx)
    {
        // The first callback gets the view manager and runs during a tick; the second stands in
        // for an answer when no tick will come. Capturing ctx by reference works because the
        // worker stays inside waitForGui until one of them has run.
        ctx.waitForGui(
            [&ctx](iAM_ViewMan& vm)
            {
                const auto pressed =
                    vm.showChoiceBox("exists", "Error", {"Replace", "Skip"}, iAM_ViewMan::Icon::None);
                // Index 0 means Replace. Index 1 and an empty optional, a box closed without a
                // choice, both mean Skip.
                ctx.mode =
                    pressed == std::optional<std::size_t>(0) ? OverwriteMode::Replace : OverwriteMode::Skip;
            },
            [&ctx] { ctx.mode = OverwriteMode::Skip; });
        seen.push_back(ctx.mode);
    };
    bool ended = false;
    {
        AM_FileArchive::TaskWatch watch(viewMan, context, [&] { ended = true; });
        context->setWorker(AM_FileArchive::startTask(AM_FileArchive::kUnpackTaskName, progress, context,
                                                     [&]
                                                     {
                                                         ask(*context);
                                                         ask(*context);
                                                         return true;
                                                     }));
        waitFor(*context, State::WaitingForAnswer);
        viewMan.tick();
        EXPECT_EQ(viewMan.dialogs.size(), 1u);
        // The first tick must have taken the context out of the waiting state before it returned.
        // Otherwise this wait would pass on the old question and the next tick could come before
        // the second one is asked.
        waitFor(*context, State::WaitingForAnswer);
        EXPECT_EQ(viewMan.dialogs.size(), 1u); // the second question waits for the next tick
        viewMan.tick();
        EXPECT_EQ(viewMan.dialogs.size(), 2u);
        waitFor(*context, State::Done);
        EXPECT_TRUE(progress->isFinished());
        // Reaching Done is not enough for the end callback: it takes one more tick, after which
        // the watch no longer runs and the context has given up its worker.
        viewMan.tick();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(watch.running());
        EXPECT_FALSE(context->hasWorker());
    }
    // The worker filled this vector without a lock, so it is read after the worker has been
    // joined.
    EXPECT_EQ(seen, (std::vector<OverwriteMode>{OverwriteMode::Skip, OverwriteMode::Replace}));
    EXPECT_EQ(viewMan.clientCount(), 0u);
}

TEST(TaskFramework, ThrowingTaskEndsDoneAndRunsTaskFinished)
{
    TestLogCapture log;
    FakeViewMan viewMan;
    auto progress = std::make_shared<AM_DisplayInfo::SingleReporterProgress>();
    auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
    int finishedRuns = 0;
    context->onFinished = [&] { ++finishedRuns; };
    AM_FileArchive::TaskWatch watch(viewMan, context, nullptr);
    // The return type is spelled out because a body that just throws would be deduced as void.
    context->setWorker(AM_FileArchive::startTask(AM_FileArchive::kInstallTaskName, progress, context,
                                                 []() -> bool { throw std::runtime_error("disk gone"); }));
    waitFor(*context, State::Done);
    EXPECT_TRUE(progress->isFinished());
    viewMan.tick();
    EXPECT_EQ(finishedRuns, 1);
    EXPECT_FALSE(watch.running());
    // The text of the exception ends up in the log line, behind the name of the task.
    EXPECT_EQ(TestLogCapture::countEqual("ERROR(com.ostra.install-soundarchive): disk gone"), 1);
}

TEST(TaskFramework, EditorGoingAwayAnswersWithTheStopChoice)
{
    FakeViewMan viewMan;
    auto progress = std::make_shared<AM_DisplayInfo::SingleReporterProgress>();
    auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
    context->mode = OverwriteMode::Ask;
    std::vector<OverwriteMode> seen;
    {
        AM_FileArchive::TaskWatch watch(viewMan, context, nullptr);
        context->setWorker(AM_FileArchive::startTask(
            AM_FileArchive::kInstallTaskName, progress, context,
            [&]
            {
                for (int i = 0; i < 2; ++i)
                {
                    // The two callbacks set different modes, so the recorded values tell which of
                    // them ran.
                    context->waitForGui([&](iAM_ViewMan&) { context->mode = OverwriteMode::Replace; },
                                        [&] { context->mode = OverwriteMode::Stop; });
                    seen.push_back(context->mode);
                }
                return true;
            }));
        waitFor(*context, State::WaitingForAnswer);
    } // the watch goes before anyone ticked
    // Destroying the watch has to answer the open question, let the worker go on and wait for its
    // end. The second question is asked when no tick can follow, so it too must get the fallback,
    // or the destructor would never return. Hence two Stop entries and no dialog.
    EXPECT_EQ(context->state(), State::Done);
    EXPECT_FALSE(context->hasWorker());
    EXPECT_TRUE(viewMan.dialogs.empty());
    EXPECT_EQ(seen, (std::vector<OverwriteMode>{OverwriteMode::Stop, OverwriteMode::Stop}));
}

TEST(TaskFramework, WatchMayBeDeletedWhenItsTaskEnds)
{
    FakeViewMan viewMan;
    auto progress = std::make_shared<AM_DisplayInfo::SingleReporterProgress>();
    auto context = std::make_shared<PackThreadContext>();
    std::unique_ptr<AM_FileArchive::TaskWatch> watch;
    // The end callback destroys the very watch that is calling it, so the watch may not touch its
    // own members after the call, and the view manager must cope with a client leaving during its
    // tick.
    watch = std::make_unique<AM_FileArchive::TaskWatch>(viewMan, context, [&] { watch.reset(); });
    context->setWorker(
        AM_FileArchive::startTask(AM_FileArchive::kPackTaskName, progress, context, [] { return true; }));
    waitFor(*context, State::Done);
    viewMan.tick();
    EXPECT_FALSE(watch);
    EXPECT_EQ(viewMan.clientCount(), 0u);
}

TEST(TaskFramework, PackContextFinishesWithoutAction)
{
    PackThreadContext context;
    context.taskFinished();
    context.join(); // no worker: nothing to do
    // Neither call changes the state, which is Running from construction on, even without a
    // worker.
    EXPECT_EQ(context.state(), State::Running);
}

} // namespace
