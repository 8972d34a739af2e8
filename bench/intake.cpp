// Cost per event of the host intake beside the engine calls the adapters made before it, in
// the same run: a note, a parameter value by host identifier, a per-note modulation. Each
// iteration hands over 64 events and then renders a 64-sample block (not timed) so the
// event pool never fills. Quote the ratio of each pair, not the absolute times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
constexpr std::int32_t kEvents = 64;

enum Path
{
    kOld,
    kIntake
};
enum Kind
{
    kNote,
    kParameter,
    kNoteModulation
};

// The first continuous host-visible parameter.
const AM_ParamInfo* continuous(SarvoPro_AudioMan& engine)
{
    for (std::int32_t k = 0; k < engine.getNumParams(true); ++k)
        if (const AM_ParamInfo* info = engine.getParamInfo(k, true);
            info && info->kindLow() == kParamKind_Float && info->maxValue > info->minValue)
            return info;
    return nullptr;
}

void intake(benchmark::State& state)
{
    const auto path = static_cast<Path>(state.range(0));
    const auto kind = static_cast<Kind>(state.range(1));
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        AM_ProcessRecord* pr = engine.getProcessRecord();
        pr->sampleRate = 48000.0f;
        engine.resetRenderBuffers();
        std::vector<float> left(64), right(64);
        pr->outputs[0] = left.data();
        pr->outputs[1] = right.data();
        pr->numSamples = 64;
        AM_HostIntake& door = engine.getHostIntake();
        const AM_ParamInfo* target = continuous(engine);
        if (!target)
        {
            state.SkipWithError("no continuous parameter");
            return;
        }
        const auto hostId = static_cast<std::uint32_t>(target->hostIndex);
        float v = target->minValue;
        const float step = (target->maxValue - target->minValue) / 1024.0f;
        for (auto _ : state)
        {
            for (std::int32_t k = 0; k < kEvents; ++k)
            {
                v = v + step > target->maxValue ? target->minValue : v + step;
                const std::int32_t key = 36 + k % 48;
                switch (kind)
                {
                case kNote:
                    if (path == kOld)
                        engine.queueMidiEvent(AMET_Note, 0, static_cast<float>(key), (k & 1) ? 0.0f : 100.0f,
                                              static_cast<std::uint32_t>(k));
                    else if (k & 1)
                        door.noteOff({0, key, -1, 0.0, 0.0f, k});
                    else
                        door.noteOn({0, key, -1, 100.0 / 127.0, 0.0f, k});
                    break;
                case kParameter:
                    if (path == kOld)
                    {
                        // As the adapters did: the record by host id, then the engine's own
                        // look-ups of the index.
                        if (const AM_ParamInfo* info =
                                engine.getParamInfo(static_cast<std::int32_t>(hostId), true))
                            engine.setParameterValue(info->ParamID, v, false);
                    }
                    else
                        door.parameterValue(hostId, v, k);
                    break;
                case kNoteModulation:
                    if (path == kOld)
                    {
                        if (const AM_ParamInfo* info =
                                engine.getParamInfo(static_cast<std::int32_t>(hostId), true))
                            engine.modulateParameterPerNote(info->ParamID, 0.1f, 0, 0,
                                                            static_cast<std::int16_t>(key), k, -1);
                    }
                    else
                        door.modulatePerNote({hostId, 0.1, 0, key, -1, k});
                    break;
                }
            }
            state.PauseTiming();
            engine.render();
            state.ResumeTiming();
        }
        // Seconds per event; shown in ns by the reporter's scaling of the time column.
        state.SetItemsProcessed(state.iterations() * kEvents);
    }
    AM_InstanceRecs::resetForTesting();
}
} // namespace

// Arguments: path (0 before the intake, 1 the intake), event kind (0 note, 1 parameter value,
// 2 per-note modulation).
BENCHMARK(intake)
    ->ArgsProduct({{kOld, kIntake}, {kNote, kParameter, kNoteModulation}})
    ->ArgNames({"path", "kind"});

BENCHMARK_MAIN();
