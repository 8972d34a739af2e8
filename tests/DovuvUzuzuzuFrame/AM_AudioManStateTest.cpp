#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioManTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_FrameLogCapture.h"
#include "DovuvUzuzuzuFrame/AM_HeldBlock.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "support/WaitFor.h"

namespace
{
// Counts kMsg_ResetControllers and remembers whether the state text had been read when it came.
class ResetWatcher : public AM_TestModule
{
public:
    using AM_TestModule::AM_TestModule;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override
    {
        if (message == 32) resets.push_back(cutoffAtReset());
        return AM_TestModule::receiveMessage(sender, message, value, data);
    }
    float cutoffAtReset()
    {
        return getParameterBlock() ? *static_cast<float*>(getParameterPointer(kCutoff)) : 0.0f;
    }
    std::vector<float> resets;
};

class StateEngine : public AM_TestEngine
{
public:
    void createModules() override
    {
        AM_TestEngine::createModules();
        watcher = new ResetWatcher(this, "WAT: Watcher");
        addModule(watcher);
    }
    bool loading() const { return stateLoading.load(); }
    ResetWatcher* watcher = nullptr;
};

struct SustainSink : AM_MidiEventChain
{
    bool receiveEvent(AM_MidiEvent& e, std::uint32_t&) override
    {
        if (e.type == AMET_Sustain) values.push_back({e.id, e.field2});
        return true;
    }
    std::vector<std::pair<std::int32_t, float>> values;
};

class AM_AudioManState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.engage();
        // Engaging loads the preferences' state (a sound load and a host-state reload);
        // one block takes the events they queued.
        engine.processRecord->numSamples = 64;
        engine.render();
        engine.watcher->resets.clear();
    }
    std::string state()
    {
        std::int32_t length = 0;
        const char* text = engine.getStateInfo(&length, 1, nullptr);
        return std::string(text, static_cast<std::size_t>(length));
    }
    AM_EngineTables tables;
    StateEngine engine;
};
} // namespace

TEST_F(AM_AudioManState, SoundLoadsResetTheTreeBeforeReadingHostStatesDoNot)
{
    const AM_ParamInfo* cutoff = engine.findParameter("WAT", "Cutoff");
    ASSERT_NE(cutoff, nullptr);
    engine.setParameterValue(cutoff->ParamID, 500.0f, false);
    const std::string saved = state();
    engine.setParameterValue(cutoff->ParamID, 2000.0f, false);

    engine.setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), 0);
    ASSERT_EQ(engine.watcher->resets.size(), 1u);
    EXPECT_FLOAT_EQ(engine.watcher->resets[0], 2000.0f); // before the text was read
    EXPECT_FLOAT_EQ(engine.getParameterValue(cutoff->ParamID, false), 500.0f);

    engine.setParameterValue(cutoff->ParamID, 2000.0f, false);
    engine.setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), 1);
    EXPECT_EQ(engine.watcher->resets.size(), 1u);
    EXPECT_FLOAT_EQ(engine.getParameterValue(cutoff->ParamID, false), 500.0f);
    EXPECT_EQ(engine.PresetFadeStage.load(), 1);
    EXPECT_EQ(engine.presetFadeGain.load(), 0.0f);
    EXPECT_FALSE(engine.loading());
}

TEST_F(AM_AudioManState, EveryLoadResendsTheSustainPedals)
{
    SustainSink sink;
    engine.nextMidiLink = &sink;
    engine.sustainHeld[3] = 1;
    engine.sustainHeld[15] = 1;
    const std::string saved = state();
    engine.setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), 0);
    engine.setOverride(AM_AudioMan::kOverride_BaseLatency, 0);
    engine.processRecord->numSamples = 64;
    engine.render();
    ASSERT_EQ(sink.values.size(), 16u);
    for (std::int32_t ch = 0; ch < 16; ++ch)
    {
        EXPECT_EQ(sink.values[static_cast<std::size_t>(ch)].first, ch);
        EXPECT_EQ(sink.values[static_cast<std::size_t>(ch)].second, ch == 3 || ch == 15 ? 127.0f : 0.0f);
    }
}

TEST_F(AM_AudioManState, PrepareAndFetchAlternate)
{
    AM_FrameLogCapture log;
    const std::string expected = state();
    const std::int32_t length = engine.prepareStateInfo(nullptr);
    EXPECT_EQ(length, static_cast<std::int32_t>(expected.size()));
    std::int32_t fetched = -1;
    const char* first = engine.fetchStateInfo(&fetched);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first, static_cast<std::size_t>(fetched)), expected);
    EXPECT_EQ(first[fetched], '\0');
    // A second fetch is logged and still answers the same cache.
    EXPECT_EQ(engine.fetchStateInfo(&fetched), first);
    EXPECT_EQ(log.count("stateInfoCachePhase not 1 during fetch"), 1);
    engine.prepareStateInfo(nullptr);
    engine.prepareStateInfo(nullptr);
    EXPECT_EQ(log.count("stateInfoCachePhase not 0 during prepare"), 1);
}

TEST_F(AM_AudioManState, BrokenTextsLeaveTheEngineLoadable)
{
    const char broken[] = {'\x01', '\xff', 'x', '=', '\n', '['};
    engine.setStateInfo(broken, static_cast<std::int32_t>(sizeof broken), 0);
    engine.setStateInfo(nullptr, 0, 0);
    engine.setStateInfo("junk", -5, 1);
    EXPECT_EQ(engine.PresetFadeStage.load(), 1);
    EXPECT_FALSE(engine.loading());
    EXPECT_EQ(engine.isSettingState, 0);
    engine.parameterInterface = nullptr;
    std::int32_t length = 0;
    EXPECT_THROW(
        {
            try
            {
                engine.getStateInfo(&length, 1, nullptr);
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ(e.what(), "ParameterInterface was NULL. Cannot get state info.");
                throw;
            }
        },
        std::runtime_error);
    engine.parameterInterface = engine.paraMan;
}

// A load beside a running block: it waits for the block inside to leave, blocks that
// come while it holds the engine stay out, and the block's own thread never waits.
TEST_F(AM_AudioManState, ALoadWaitsForTheBlockInsideAndHoldsLaterBlocksOff)
{
    std::atomic<bool> inside{false}, leave{false}, held{false}, release{false};
    std::thread audio(
        [&]
        {
            if (!engine.enterHostBlock()) return;
            // A load from inside the block (the render's own thread) owns the engine already.
            {
                const AM_AudioMan::RenderHold own(engine);
                EXPECT_TRUE(own.held());
                EXPECT_FALSE(engine.loading());
            }
            inside = true;
            while (!leave)
                std::this_thread::yield();
            engine.leaveHostBlock();
        });
    while (!inside)
        std::this_thread::yield();
    std::thread loader(
        [&]
        {
            const AM_AudioMan::RenderHold load(engine);
            const AM_AudioMan::RenderHold nested(engine);
            held = load.held() && nested.held();
            while (!release)
                std::this_thread::yield();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(held) << "the load went in beside the block";
    leave = true;
    audio.join();
    while (!held)
        std::this_thread::yield();
    EXPECT_TRUE(engine.loading());
    EXPECT_TRUE(engine.mustHandToAudioThread()) << "another thread's hooked sets go to the audio thread";
    EXPECT_FALSE(engine.enterHostBlock()) << "a block entered while the load holds the engine";
    release = true;
    loader.join();
    EXPECT_FALSE(engine.loading());
    EXPECT_TRUE(engine.enterHostBlock());
    engine.leaveHostBlock();
    // With no block running a load goes in at once.
    engine.hostBlocksStopped();
    EXPECT_FALSE(engine.mustHandToAudioThread());
    const AM_AudioMan::RenderHold now(engine);
    EXPECT_TRUE(now.held());
}

// A hold asked for on a real-time thread outside a block (a renderer that does not bracket
// its blocks, a program change there) never waits: it fails at once while another thread
// holds the engine or a block is inside, and goes in when neither is so.
TEST_F(AM_AudioManState, AHoldOnARealTimeThreadNeverWaits)
{
    const auto holdOnRealtimeThread = [&]
    {
        const AM_RealtimeLog::Scope realtime;
        const auto start = std::chrono::steady_clock::now();
        const AM_AudioMan::RenderHold hold(engine);
        return std::pair(hold.held(), std::chrono::steady_clock::now() - start);
    };
    for (const bool byLoad : {true, false})
    {
        SCOPED_TRACE(byLoad ? "another thread holds the engine" : "a block is inside");
        std::atomic<bool> ready{false}, release{false}, gaveUp{false};
        std::thread other(
            [&]
            {
                if (byLoad)
                {
                    const AM_AudioMan::RenderHold load(engine);
                    ready = load.held();
                    waitForFlag(release, std::chrono::seconds(3));
                    gaveUp = !release;
                    return;
                }
                ready = engine.enterHostBlock();
                waitForFlag(release, std::chrono::seconds(3));
                gaveUp = !release;
                engine.leaveHostBlock();
            });
        while (!ready)
            std::this_thread::yield();
        const auto [held, took] = holdOnRealtimeThread();
        release = true;
        other.join();
        EXPECT_FALSE(held);
        EXPECT_FALSE(gaveUp) << "the hold came back only once the other side had given up waiting";
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_FALSE(engine.loading()) << "a refused hold left the window closed";
    }
    EXPECT_TRUE(holdOnRealtimeThread().first);
    engine.hostBlocksStopped();
}

// A block held off by a load continues the load's mute: each channel's last sample dies
// away as in a muted render, with no jump to zero, and a hold without a mute leaves the
// fade alone.
TEST_F(AM_AudioManState, AHeldBlockLetsTheLastSamplesDieAway)
{
    for (const bool muted : {true, false})
    {
        engine.fadeHoldActive = 0;
        engine.lastOutputSamples[0] = 0.5f;
        engine.lastOutputSamples[1] = -0.25f;
        engine.presetFadeGain.store(muted ? 0.0f : 1.0f);
        float left[64], right[64];
        float* outputs[2] = {left, right};
        AM_HeldBlock::render(engine, outputs, 2, 64);
        EXPECT_FLOAT_EQ(left[0], 0.5f * 0.99f) << muted;
        EXPECT_FLOAT_EQ(right[0], -0.25f * 0.99f) << muted;
        for (int j = 1; j < 64; ++j)
            EXPECT_FLOAT_EQ(left[j], left[j - 1] * 0.99f) << muted << " sample " << j;
        EXPECT_EQ(engine.fadeHoldActive, muted ? 1 : 0);
        // The next held block goes on from where this one ended.
        AM_HeldBlock::render(engine, outputs, 2, 64);
        EXPECT_NEAR(left[0], 0.5f * std::pow(0.99f, 65.0f), 1e-6f) << muted;
    }
    engine.presetFadeGain.store(1.0f);
}

// A requested reset reaches the module tree as message 32 in the next block, once; a block
// that is bypassed still takes it.
TEST_F(AM_AudioManState, ARequestedResetReachesTheTreeWithTheNextBlockOnce)
{
    std::vector<float> out(64);
    engine.processRecord->outputs[0] = out.data();
    engine.requestReset();
    EXPECT_TRUE(engine.watcher->resets.empty());
    engine.render();
    EXPECT_EQ(engine.watcher->resets.size(), 1u);
    engine.render();
    EXPECT_EQ(engine.watcher->resets.size(), 1u);

    engine.hostBypass = 1;
    engine.requestReset();
    engine.render();
    EXPECT_EQ(engine.watcher->resets.size(), 2u);
    engine.hostBypass = 0;
    engine.processRecord->outputs[0] = nullptr;
}
