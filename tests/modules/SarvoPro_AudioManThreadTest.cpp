#include <gtest/gtest.h>

#include "tests/modules/SarvoPro_ProductTestRig.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "modules/SarvoPro_AudioMan.h"
#include "tests/support/WaitFor.h"

namespace
{
// The module's float and int parameters, less those with any of the `skipped` flags.
std::vector<const AM_ParamInfo*> valueParameters(SarvoPro_AudioMan& engine, AM_AudioObject& module,
                                                 std::uint32_t skipped)
{
    std::vector<const AM_ParamInfo*> found;
    for (std::int32_t i = 0; i < module.numParameters; ++i)
    {
        const AM_ParamInfo* info = engine.getParamInfo(module.getParameterOffset() + i, false);
        if (!info || (info->flags & skipped)) continue;
        const std::uint32_t kind = info->kindLow();
        if (kind == kParamKind_Float || kind == kParamKind_Int) found.push_back(info);
    }
    return found;
}

// Every parameter of the engine with this short name, in the engine's order.
std::vector<const AM_ParamInfo*> parametersNamed(SarvoPro_AudioMan& engine, const char* shortName)
{
    std::vector<const AM_ParamInfo*> found;
    for (std::int32_t k = 0; k < engine.getNumParams(false); ++k)
        if (const AM_ParamInfo* info = engine.getParamInfo(k, false);
            info && std::strncmp(info->shortName, shortName, sizeof info->shortName) == 0)
            found.push_back(info);
    return found;
}

// Values anywhere in a parameter's range, another one each time.
struct RangeSweep
{
    float next(const AM_ParamInfo& info)
    {
        y = y * 22695477u + 1u;
        const float t = static_cast<float>(y >> 8 & 0xFFFF) / 65535.0f;
        return info.minValue + t * (info.maxValue - info.minValue);
    }
    std::uint32_t y;
};
} // namespace

// The product engine plays a held chord on its own thread while the editor moves every
// value parameter of the voice modules and the effects. Each module reads its cells once a
// slice while the editor writes them; ThreadSanitizer (scripts/test.sh --tsan) reports any
// access of a shared word that is not atomic.
TEST(SarvoPro_AudioManThreads, ModulesRenderWhileTheEditorMovesTheirParameters)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        std::vector<float> left(256), right(256);
        startRendering(engine, left, right);
        auto* voices = AM_AudioObject::findByShortName(engine.mainCircuit, "VCC");
        ASSERT_NE(voices, nullptr);
        std::vector<const AM_ParamInfo*> moved;
        for (const char* name : {"VCO", "VCF", "ENV1", "ENV2", "LFO1", "NSE", "VCA"})
        {
            auto* module = dynamic_cast<AM_AudioObject*>(AM_AudioObject::findByShortName(voices, name));
            ASSERT_NE(module, nullptr) << name;
            // Parameters whose hooks rework module state on the editor thread are left out:
            // this test is about the cells.
            for (const AM_ParamInfo* info :
                 valueParameters(engine, *module, kParam_Hidden | kParam_AlwaysCallHook))
                moved.push_back(info);
        }
        ASSERT_GT(moved.size(), 40u);
        for (float key : {48.0f, 55.0f, 64.0f})
            engine.queueMidiEvent(AMET_Note, 0, key, 100.0f, 0);

        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0};
        std::atomic<bool> finite{true};
        std::thread audio(
            [&]
            {
                while (!stop.load())
                {
                    engine.render();
                    for (float x : left)
                        if (!std::isfinite(x)) finite.store(false);
                    blocks.fetch_add(1);
                }
            });
        RangeSweep sweep{17};
        for (int round = 0; round < 20 || blocks.load() < 40; ++round)
            for (const AM_ParamInfo* info : moved)
                engine.setParameterValue(info->ParamID, sweep.next(*info), false);
        stop.store(true);
        audio.join();
        EXPECT_GE(blocks.load(), 40);
        EXPECT_TRUE(finite.load());
    }
    AM_InstanceRecs::resetForTesting();
}

// A complex value the render reads (the voices' tuning table), set from the editor's thread
// while a block is inside the engine, waits for the block to leave instead of changing the
// table under it.
TEST(SarvoPro_AudioManThreads, AnEditorSetOfTheTuningTableWaitsForTheBlockInside)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        std::vector<float> left(64), right(64);
        startRendering(engine, left, right);
        const std::vector<const AM_ParamInfo*> tables = parametersNamed(engine, "MTunT");
        ASSERT_FALSE(tables.empty());
        const AM_ParamInfo* table = tables.front();
        AM_HostIntake& intake = engine.getHostIntake();
        std::atomic<bool> inside{false}, leave{false}, set{false};
        std::thread audio(
            [&]
            {
                const AM_HostIntake::BlockScope block(intake);
                inside = block.entered;
                waitForFlag(leave, std::chrono::seconds(3));
            });
        while (!inside)
            std::this_thread::yield();
        const std::vector<float> cents(128, 25.0f);
        std::thread editor(
            [&]
            {
                engine.setParameterValueComplex(table->ParamID, cents.data(), 512);
                set = true;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const bool setBesideTheBlock = set;
        leave = true;
        audio.join();
        editor.join();
        EXPECT_FALSE(setBesideTheBlock);
        const void* now = engine.getParameterValueComplex(table->ParamID);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(std::memcmp(now, cents.data(), 512), 0);
        engine.hostBlocksStopped();
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

// The host's main thread sets every parameter of the voice circuit (voices, mode, priority,
// transpose, tuning, glide, bend) while its audio thread plays notes through the intake.
// Sets whose hooks rework the voices go to the audio thread, whose hooks then write cells
// the main thread reads back; the other sets write cells the voices read as notes start.
// ThreadSanitizer reports any of those words shared without atomic access.
TEST(SarvoPro_AudioManThreads, TheVoicesPlayWhileTheHostSetsTheirCircuitsParameters)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        std::vector<float> left(128), right(128);
        startRendering(engine, left, right);
        auto* voices =
            dynamic_cast<AM_AudioObject*>(AM_AudioObject::findByShortName(engine.mainCircuit, "VCC"));
        ASSERT_NE(voices, nullptr);
        const std::vector<const AM_ParamInfo*> moved = valueParameters(engine, *voices, kParam_Hidden);
        ASSERT_GT(moved.size(), 15u);

        AM_HostIntake& intake = engine.getHostIntake();
        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0};
        std::atomic<bool> finite{true};
        std::thread audio(
            [&]
            {
                for (int b = 0; !stop.load(); ++b)
                {
                    const AM_HostIntake::BlockScope block(intake);
                    if (!block.entered) continue;
                    // A note starts every other block and ends two blocks later, so sets meet
                    // note starts throughout.
                    const auto key = static_cast<float>(40 + b % 37);
                    if (b % 2 == 0) engine.queueMidiEvent(AMET_Note, 0, key, 100.0f, 0);
                    if (b % 2 == 1) engine.queueMidiEvent(AMET_Note, 0, key - 3.0f, 0.0f, 0);
                    engine.render();
                    for (float x : left)
                        if (!std::isfinite(x)) finite.store(false);
                    blocks.fetch_add(1);
                }
            });
        RangeSweep sweep{29};
        float readBack = 0.0f;
        for (int round = 0; round < 20 || blocks.load() < 60; ++round)
            for (const AM_ParamInfo* info : moved)
            {
                engine.setParameterValue(info->ParamID, sweep.next(*info), false);
                readBack += engine.getParameterValue(info->ParamID, false);
            }
        stop.store(true);
        audio.join();
        engine.hostBlocksStopped();
        EXPECT_GE(blocks.load(), 60);
        EXPECT_TRUE(finite.load());
        EXPECT_TRUE(std::isfinite(readBack));
    }
    AM_InstanceRecs::resetForTesting();
}

// The editor's keyboards read the held keys (the KeyP bits of the MIDI feedback and of the
// voice circuit) on their own thread, word by word, while the audio thread plays notes and
// rewrites them. After each block that starts a note the audio thread waits, outside the
// render, until the keyboard has read the key held; the other blocks run beside the reads.
// Once the blocks stop, the bits show the chord left held.
TEST(SarvoPro_AudioManThreads, TheKeyboardReadsTheHeldKeysWhileNotesPlay)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        std::vector<float> left(64), right(64);
        startRendering(engine, left, right);
        std::vector<const void*> blocks;
        for (const AM_ParamInfo* info : parametersNamed(engine, "KeyP"))
        {
            blocks.push_back(engine.getParameterValueComplex(info->ParamID));
            ASSERT_NE(blocks.back(), nullptr);
        }
        ASSERT_EQ(blocks.size(), 2u);

        AM_HostIntake& intake = engine.getHostIntake();
        constexpr int kNotes = 100;
        // `held` is the key the last block started (0: none held); `readKey` is the key the
        // keyboard last read while `held` named it.
        std::atomic<int> held{0}, readKey{0}, missed{0};
        std::atomic<bool> done{false};
        std::thread audio(
            [&]
            {
                for (int b = 0; b < 2 * kNotes; ++b)
                {
                    const int key = 40 + b / 2 % 30;
                    {
                        const AM_HostIntake::BlockScope block(intake);
                        if (!block.entered)
                        {
                            --b;
                            continue;
                        }
                        engine.queueMidiEvent(AMET_Note, 0, static_cast<float>(key),
                                              b % 2 == 0 ? 100.0f : 0.0f, 0);
                        engine.render();
                    }
                    if (b % 2 == 1) continue;
                    held.store(key);
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (readKey.load() != key && std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();
                    if (readKey.load() != key) missed.fetch_add(1);
                    held.store(0);
                }
                done.store(true);
            });
        std::array<std::uint8_t, 16> read{};
        int heldSeen = 0, reads = 0;
        while (!done.load())
        {
            const int key = held.load();
            bool all = key != 0;
            for (const void* bits : blocks)
            {
                AM_SharedCell::copyBlock(read.data(), bits, read.size());
                all = all && ((read[key >> 3] >> (key & 7)) & 1) != 0;
            }
            ++reads;
            if (all && readKey.load() != key)
            {
                ++heldSeen;
                readKey.store(key);
            }
        }
        audio.join();
        EXPECT_EQ(missed.load(), 0) << "notes the keyboard never saw held";
        EXPECT_EQ(heldSeen, kNotes) << reads << " reads";

        // Every note has ended; hold a chord and read it back.
        for (float key : {48.0f, 52.0f, 79.0f})
            engine.queueMidiEvent(AMET_Note, 0, key, 100.0f, 0);
        {
            const AM_HostIntake::BlockScope block(intake);
            ASSERT_TRUE(block.entered);
            engine.render();
        }
        for (const void* bits : blocks)
        {
            AM_SharedCell::copyBlock(read.data(), bits, read.size());
            for (std::int32_t note = 0; note < 128; ++note)
                EXPECT_EQ((read[note >> 3] >> (note & 7)) & 1, note == 48 || note == 52 || note == 79 ? 1 : 0)
                    << note;
        }
        engine.hostBlocksStopped();
    }
    AM_InstanceRecs::resetForTesting();
}
