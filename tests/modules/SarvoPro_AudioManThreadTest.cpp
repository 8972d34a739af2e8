#include <gtest/gtest.h>

#include "tests/modules/SarvoPro_ProductTestRig.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "modules/SarvoPro_AudioMan.h"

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
            for (std::int32_t i = 0; i < module->numParameters; ++i)
            {
                const AM_ParamInfo* info = engine.getParamInfo(module->getParameterOffset() + i, false);
                // Parameters whose hooks rework module state on the editor thread are left out:
                // this test is about the cells.
                if (!info || (info->flags & (kParam_Hidden | kParam_AlwaysCallHook))) continue;
                const std::uint32_t kind = info->kindLow();
                if (kind == kParamKind_Float || kind == kParamKind_Int) moved.push_back(info);
            }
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
        std::uint32_t y = 17;
        for (int round = 0; round < 20 || blocks.load() < 40; ++round)
            for (const AM_ParamInfo* info : moved)
            {
                y = y * 22695477u + 1u;
                const float t = static_cast<float>(y >> 8 & 0xFFFF) / 65535.0f;
                engine.setParameterValue(info->ParamID,
                                         info->minValue + t * (info->maxValue - info->minValue), false);
            }
        stop.store(true);
        audio.join();
        EXPECT_GE(blocks.load(), 40);
        EXPECT_TRUE(finite.load());
    }
    AM_InstanceRecs::resetForTesting();
}
