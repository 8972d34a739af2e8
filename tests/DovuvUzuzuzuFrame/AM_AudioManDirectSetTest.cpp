#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DovuvUzuzuzuFrame/AM_AudioManTestEngine.h"
#include "support/WaitFor.h"

// A main-thread set whose hook changes module state runs the hook where it is made only
// while no block is in the engine, and keeps blocks out for as long as the hook runs; a
// block already inside takes the set itself.
namespace
{
// The level's hook runs on the thread that applies the set and, while `holdHook` is set,
// stays in until the test lets it go.
class SlowHookModule : public AM_TestModule
{
public:
    using AM_TestModule::AM_TestModule;
    void parameterChanged(AM_ParameterUpdate& change) override
    {
        if (change.localIndex != kLevel) return;
        hookThread = std::this_thread::get_id();
        hooks.fetch_add(1);
        inHook = true;
        if (holdHook) waitForFlag(release, std::chrono::seconds(3));
        inHook = false;
    }
    std::atomic<bool> holdHook{false}, release{false}, inHook{false};
    std::atomic<int> hooks{0};
    std::atomic<std::thread::id> hookThread{};
};

class DirectSetEngine : public AM_TestEngine
{
public:
    void createModules() override
    {
        AM_TestEngine::createModules();
        slow = new SlowHookModule(this, "SLW: Slow");
        slow->table[AM_TestModule::kLevel].flags |= kParam_AlwaysCallHook;
        addModule(slow);
    }
    using AM_AudioMan::enterTreeWindow;
    using AM_AudioMan::leaveTreeWindow;
    std::int32_t levelId() const { return slow->getParameterOffset() + AM_TestModule::kLevel; }
    SlowHookModule* slow = nullptr;
};

class AM_AudioManDirectSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.engage();
        // This thread renders first and so stands for the audio thread throughout.
        engine.processRecord->numSamples = 64;
        engine.render();
        engine.slow->hooks = 0;
    }
    // Sets the level on a thread of its own, as the host's or the editor's main thread would.
    std::thread setOnAnotherThread(float value)
    {
        return std::thread([this, value] { engine.setParameterValue(engine.levelId(), value, false); });
    }
    AM_EngineTables tables;
    DirectSetEngine engine;
};
} // namespace

TEST_F(AM_AudioManDirectSet, ABlockStartingWhileAMainThreadHookRunsStaysOut)
{
    SlowHookModule& slow = *engine.slow;
    slow.holdHook = true;
    std::thread setter = setOnAnotherThread(0.25f);
    const std::thread::id setterId = setter.get_id();
    waitForFlag(slow.inHook, std::chrono::seconds(3));
    ASSERT_TRUE(slow.inHook) << "the hook did not run on the setting thread";
    EXPECT_EQ(slow.hookThread.load(), setterId);
    // Both ways into the engine stay shut: the host's block and a render that does not
    // bracket its blocks.
    const bool blockEntered = engine.enterHostBlock();
    if (blockEntered) engine.leaveHostBlock();
    const bool treeEntered = engine.enterTreeWindow();
    if (treeEntered) engine.leaveTreeWindow();
    slow.release = true;
    setter.join();
    EXPECT_FALSE(blockEntered) << "a block went in beside the set's hook";
    EXPECT_FALSE(treeEntered) << "a slice went into the modules beside the set's hook";
    EXPECT_FLOAT_EQ(engine.getParameterValue(engine.levelId(), false), 0.25f);

    // The set done, blocks go in again.
    EXPECT_TRUE(engine.enterTreeWindow());
    engine.leaveTreeWindow();
    EXPECT_TRUE(engine.enterHostBlock());
    engine.leaveHostBlock();
    engine.hostBlocksStopped();
}

TEST_F(AM_AudioManDirectSet, ASetMadeWhileASliceIsInsideGoesToTheAudioThread)
{
    SlowHookModule& slow = *engine.slow;
    // A render without the host's block brackets, inside the modules.
    ASSERT_TRUE(engine.enterTreeWindow());
    std::thread setter = setOnAnotherThread(0.75f);
    setter.join();
    const int hooksBeside = slow.hooks;
    EXPECT_FLOAT_EQ(engine.getParameterValue(engine.levelId(), false), 0.75f)
        << "a handed-over set reads as made from the moment it is made";
    engine.leaveTreeWindow();
    EXPECT_EQ(hooksBeside, 0) << "the hook ran on the setting thread beside the slice";

    engine.render();
    EXPECT_EQ(slow.hooks, 1);
    EXPECT_EQ(slow.hookThread.load(), std::this_thread::get_id());
    EXPECT_FLOAT_EQ(engine.getParameterValue(engine.levelId(), false), 0.75f);
}
