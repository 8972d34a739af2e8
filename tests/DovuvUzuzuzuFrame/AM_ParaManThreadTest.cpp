#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "AM_AllocationCounter.h"
#include "AM_AudioManTestEngine.h"
#include "AM_ParaManTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"

namespace
{
struct ThreadRig
{
    ParaManTestEngine engine;
    ParaManTestModule* osc = nullptr;
    std::vector<std::int32_t> smooth;

    ThreadRig()
    {
        osc = engine.addModule("Osc: Oscillator");
        osc->recordHooks = false;
        for (int k = 0; k < 6; ++k)
            osc->addParam(("S" + std::to_string(k)).c_str(), kParamKind_Float, 0, 100, 0,
                          kParam_Smoothed | kParam_Automatable);
        osc->addParam("Step", kParamKind_Int, 0, 10, 0, kParam_Automatable);
        osc->addParam("Plain", kParamKind_Float, 0, 100, 0, kParam_Automatable);
        engine.setup();
        for (int k = 0; k < 6; ++k)
            smooth.push_back(engine.id("Osc", ("S" + std::to_string(k)).c_str()));
    }
};
} // namespace

TEST(ParaManThreads, AutomationAndEditorSetsDuringRampStepsKeepTheRampsWhole)
{
    ThreadRig rig;
    AM_ParaMan& pm = *rig.engine.paraMan;
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            std::uint32_t x = 1;
            while (!stop.load())
            {
                pm.rampStep();
                x = x * 1664525u + 1013904223u;
                // Automation of the first three parameters, between slices.
                pm.setParam(rig.smooth[x % 3], static_cast<float>(x % 101), 0.0f, (x & 0x100) != 0);
            }
        });
    std::uint32_t y = 7;
    for (int k = 0; k < 20000; ++k)
    {
        y = y * 22695477u + 1u;
        // The editor moves all six, the first three against the automation.
        pm.setParam(rig.smooth[y % 6], static_cast<float>(y % 101), 0.0f, (y & 0x200) != 0);
    }
    stop.store(true);
    audio.join();

    for (int k = 0; k < 60; ++k)
        pm.rampStep();
    for (std::size_t k = 0; k < rig.smooth.size(); ++k)
    {
        const std::int32_t id = rig.smooth[k];
        EXPECT_FALSE(pm.isSmoothingActive(id)) << k;
        EXPECT_EQ(rig.osc->cellFloat(static_cast<std::int32_t>(k)), pm.getParamValue(id))
            << "every ramp ends on its last target";
    }
    // Later sets still ramp normally. The target differs from wherever the threads left the
    // value, or there would be nothing to ramp.
    const float target = pm.getParamValue(rig.smooth[0]) < 50.0f ? 75.0f : 25.0f;
    pm.setParam(rig.smooth[0], target, 0.0f, false);
    for (int k = 0; k < 49; ++k)
        pm.rampStep();
    EXPECT_NE(rig.osc->cellFloat(0), target);
    pm.rampStep();
    EXPECT_EQ(rig.osc->cellFloat(0), target);
}

TEST(ParaManThreads, PlainSetsOnBothThreadsWhileValuesAreReadKeepWholeValues)
{
    ThreadRig rig;
    AM_ParaMan& pm = *rig.engine.paraMan;
    const std::int32_t plain = rig.engine.id("Osc", "Plain");
    const std::int32_t plainLocal = 7;
    // Every value set is a whole number in [0, 100]; a read that sees anything else read a
    // cell half written.
    auto whole = [](float v)
    { return v >= 0.0f && v <= 100.0f && v == static_cast<float>(static_cast<int>(v)); };
    std::atomic<bool> stop{false};
    std::atomic<int> audioBad{0};
    std::thread audio(
        [&]
        {
            std::uint32_t x = 3;
            int bad = 0;
            while (!stop.load())
            {
                pm.rampStep();
                x = x * 1664525u + 1013904223u;
                // Automation of the unsmoothed parameter, then the values the host reports.
                pm.setParam(plain, static_cast<float>(x % 101), 0.0f, false);
                if (!whole(pm.getParamValue(plain))) ++bad;
                if (!whole(pm.getParamValue(rig.smooth[x % 6]))) ++bad;
            }
            audioBad.store(bad);
        });
    std::uint32_t y = 11;
    int bad = 0;
    for (int k = 0; k < 20000; ++k)
    {
        y = y * 22695477u + 1u;
        // The editor moves the same unsmoothed parameter and the smoothed ones.
        pm.setParam(plain, static_cast<float>(y % 101), 0.0f, false);
        pm.setParam(rig.smooth[y % 6], static_cast<float>((y >> 8) % 101), 0.0f, false);
        if (!whole(pm.getParamValue(plain))) ++bad;
        if (!whole(pm.getParamValue(rig.smooth[(y >> 4) % 6]))) ++bad;
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(audioBad.load(), 0);

    pm.setParam(plain, 42.0f, 0.0f, false);
    EXPECT_EQ(rig.osc->cellFloat(plainLocal), 42.0f);
    EXPECT_EQ(pm.getParamValue(plain), 42.0f);
}

// The engine renders on its own thread while the editor sets parameters through the host
// interface: every word both touch (cells, the source usage, the circuit's kernels, the
// engine's scan countdown) must be an atomic access. ThreadSanitizer checks it.
TEST(ParaManThreads, RendersWhileTheEditorSetsParametersShareOnlyAtomicWords)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    engine.engage();
    AM_ProcessRecord* pr = engine.processRecord;
    pr->sampleRate = 48000.0f;
    std::vector<float> in(64, 0.0f), left(64), right(64);
    pr->numSamples = 64;
    pr->inputs[0] = pr->inputs[1] = in.data();
    pr->outputs[0] = left.data();
    pr->outputs[1] = right.data();
    auto id = [&](const char* parameter)
    {
        const AM_ParamInfo* info = engine.findParameter("FLT", parameter);
        return info ? info->ParamID : -1;
    };
    // A list, a source selector (its sets recount the sources in use) and a float.
    const std::int32_t mode = id("Mode"), steps = id("Steps"), level = id("Level");
    ASSERT_GE(std::min({mode, steps, level}), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            while (!stop.load())
            {
                engine.render();
                blocks.fetch_add(1);
            }
        });
    std::uint32_t y = 5;
    for (int k = 0; k < 4000 || blocks.load() < 50; ++k)
    {
        y = y * 22695477u + 1u;
        engine.setParameterValue(mode, static_cast<float>(1 + y % 3), false);
        engine.setParameterValue(steps, static_cast<float>((y >> 8) % 10), false);
        engine.setParameterValue(level, static_cast<float>((y >> 4) % 101) * 0.01f, false);
    }
    stop.store(true);
    audio.join();
    EXPECT_GE(blocks.load(), 50);
    engine.setParameterValue(mode, 3.0f, false);
    EXPECT_EQ(engine.getParameterValue(mode, false), 3.0f);
}

// A host saves its state on the main thread while the audio thread applies the sets the main
// thread handed over; a source selector's set recounts the sources in use from every
// parameter record. The save marks the complex parameters whose chunks it writes in a list
// of its own: it writes nothing of the records, so the recount never reads one being written
// (ThreadSanitizer checks it), and every record's flags read the same throughout a save.
TEST(ParaManThreads, SavesBesideHandedOverSelectorSetsWriteNoParameterRecord)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    engine.engage();
    AM_ProcessRecord* pr = engine.processRecord;
    pr->sampleRate = 48000.0f;
    std::vector<float> in(64, 0.0f), left(64), right(64);
    pr->numSamples = 64;
    pr->inputs[0] = pr->inputs[1] = in.data();
    pr->outputs[0] = left.data();
    pr->outputs[1] = right.data();
    const AM_ParamInfo* selector = engine.findParameter("FLT", "Steps");
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(selector->flags & kParam_ModSourceSelector);
    AM_ParaMan& pm = *engine.getParaMan();

    // The records' flags, watched piece by piece through one save.
    struct Watch
    {
        AM_ParaMan* pm;
        std::vector<std::uint32_t> flags;
        int pieces = 0, changed = 0;
        void snapshot()
        {
            flags.clear();
            for (std::int32_t id = 0; id < pm->getNumParams(); ++id)
                flags.push_back(pm->getParamInfo(id)->flags);
        }
    } watch{&pm, {}};
    watch.snapshot();
    pm.createSetting(
        [](AM_ParaMan*, const char*, void* context)
        {
            auto& w = *static_cast<Watch*>(context);
            ++w.pieces;
            for (std::int32_t id = 0; id < w.pm->getNumParams(); ++id)
                if (w.pm->getParamInfo(id)->flags != w.flags[static_cast<std::size_t>(id)]) ++w.changed;
        },
        &watch);
    EXPECT_GT(watch.pieces, 50);
    EXPECT_EQ(watch.changed, 0) << "the save wrote the flags of parameter records";
    // A whole save, its chunks laid out, leaves them as they were too.
    std::int32_t length = 0;
    ASSERT_NE(engine.getStateInfo(&length, 1, nullptr), nullptr);
    const std::vector<std::uint32_t> before = watch.flags;
    watch.snapshot();
    EXPECT_EQ(watch.flags, before) << "the save's chunk layout wrote the flags of parameter records";

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            while (!stop.load())
            {
                engine.render();
                blocks.fetch_add(1);
            }
        });
    // Each save follows a selector set that the next slices apply, and the next set waits
    // until two blocks have passed: the recounts and the saves take turns throughout.
    const auto blocksPass = [&](int n)
    {
        const int until = blocks.load() + n;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (blocks.load() < until && std::chrono::steady_clock::now() < bound)
            std::this_thread::yield();
        return blocks.load() >= until;
    };
    const int choices = static_cast<int>(selector->maxValue - selector->minValue) + 1;
    const auto choice = [&](int k) { return selector->minValue + static_cast<float>(k % choices); };
    int saved = 0;
    for (int k = 0; k < 200; ++k)
    {
        engine.setParameterValue(selector->ParamID, choice(k), false);
        if (engine.getStateInfo(&length, 1, nullptr) && length > 0) ++saved;
        if (!blocksPass(2)) break;
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(saved, 200);
}

// A host that stopped its blocks without saying so (its audio thread ran a burst and
// ended) while its editor keeps setting parameters whose hooks change module state: each set
// is handed over for a slice that may never come. Sets never wait for it, reads answer the
// last set at once, and the slice that does come applies each parameter once, its last set.
TEST(ParaManThreads, HookedSetsWithBlocksStoppedNeverWaitAndTheLastOneWins)
{
    ParaManTestEngine engine;
    ParaManTestModule* osc = engine.addModule("Osc: Oscillator");
    const std::uint32_t hooked = kParam_AlwaysCallHook | kParam_Automatable;
    osc->addParam("Plain", kParamKind_Float, 0, 100, 0, hooked);
    osc->addParam("Smooth", kParamKind_Float, 0, 100, 0, hooked | kParam_Smoothed);
    osc->addParam("Step", kParamKind_Int, 0, 10, 0, hooked);
    osc->addParam("NoCell", kParamKind_Float, 0, 100, 0, kParam_Automatable, false);
    engine.setup();
    AM_ParaMan& pm = *engine.paraMan;
    const std::int32_t ids[4] = {engine.id("Osc", "Plain"), engine.id("Osc", "Smooth"),
                                 engine.id("Osc", "Step"), engine.id("Osc", "NoCell")};
    auto slices = [&](int n)
    {
        std::thread audio(
            [&]
            {
                for (int k = 0; k < n; ++k)
                    pm.rampStep();
            });
        audio.join();
    };
    slices(50);
    osc->hooks.clear();
    engine.handToAudio = true;

    // More sets than one slice ever took before (a ring of 4096 waited 200 ms a set once full).
    constexpr int kRounds = 1100;
    auto valueOf = [](int round, int k) { return static_cast<float>((round * 7 + k * 3) % 11); };
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round)
        for (int k = 0; k < 4; ++k)
            pm.setParam(ids[k], valueOf(round, k), 0.0f, false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "the sets waited";
    EXPECT_TRUE(osc->hooks.empty()) << "a hook ran on the editor's thread while blocks count as running";
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(pm.getParamValue(ids[k]), valueOf(kRounds - 1, k))
            << "read before any slice, parameter " << k;

    // The host says its blocks stopped; a set of a parameter whose set still waits is not
    // undone by the waiting one.
    engine.handToAudio = false;
    pm.setParam(ids[0], 42.0f, 0.0f, false);
    EXPECT_EQ(pm.getParamValue(ids[0]), 42.0f);

    slices(AM_ParaMan::kRampSteps + 10);
    const float last[4] = {42.0f, valueOf(kRounds - 1, 1), valueOf(kRounds - 1, 2), valueOf(kRounds - 1, 3)};
    EXPECT_EQ(osc->cellFloat(0), last[0]);
    EXPECT_EQ(osc->cellFloat(1), last[1]);
    EXPECT_EQ(osc->cellInt(2), static_cast<std::int32_t>(last[2]));
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(pm.getParamValue(ids[k]), last[k]) << k;
        const auto lastHook =
            std::find_if(osc->hooks.rbegin(), osc->hooks.rend(), [&](const auto& h) { return h.first == k; });
        ASSERT_NE(lastHook, osc->hooks.rend()) << "no hook for parameter " << k;
        EXPECT_EQ(lastHook->second, last[k]) << k;
    }
    EXPECT_LE(osc->hooks.size(), 8u) << "the waiting sets of a parameter are applied once, not one by one";
}

TEST(ParaManThreads, SetsAndRampStepsAllocateNothing)
{
    ThreadRig rig;
    AM_ParaMan& pm = *rig.engine.paraMan;
    const std::int32_t step = rig.engine.id("Osc", "Step");
    pm.rampStep(); // this thread now plays the audio thread
    AM_AllocationCounter::begin();
    for (int k = 0; k < 200; ++k)
    {
        pm.setParam(rig.smooth[static_cast<std::size_t>(k % 6)], static_cast<float>(k % 100), 0.0f,
                    k % 7 == 0);
        pm.setParam(step, static_cast<float>(k % 11), 0.0f, false);
        pm.rampStep();
        pm.meterTick(64);
    }
    EXPECT_EQ(AM_AllocationCounter::end(), 0);
}
