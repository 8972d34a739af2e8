// Cost per event of the host intake beside the engine calls the adapters made before it, in
// the same run: a note, a parameter value by host identifier, a per-note modulation. Each
// iteration hands over 64 events and then renders a 64-sample block (not timed) so the
// event pool never fills. Quote the ratio of each pair, not the absolute times.
//
// `audioThreadCosts` times the other per-event work the audio thread does around the
// intake: an adapter's parameter change (found by host id, then handed over), a transport
// start or stop, a voice reporting its note ended, an expression addressed by note id
// alone while notes are held, the note counter's id bookkeeping of one note, and the VST3
// conversion of a host change to a plain value; the adapters' earlier ways beside them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AM_VST3/OstraParameter.h"
#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_MultiChannelMIDI_NoteCount.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_VoiceCircuit.h"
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

// Engaged at 48 kHz, rendering 64-sample blocks into the two buffers.
void engageForBlocks(SarvoPro_AudioMan& engine, std::vector<float>& left, std::vector<float>& right)
{
    engine.engage();
    AM_ProcessRecord* pr = engine.getProcessRecord();
    pr->sampleRate = 48000.0f;
    engine.resetRenderBuffers();
    pr->outputs[0] = left.data();
    pr->outputs[1] = right.data();
    pr->numSamples = 64;
}

void intake(benchmark::State& state)
{
    const auto path = static_cast<Path>(state.range(0));
    const auto kind = static_cast<Kind>(state.range(1));
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        std::vector<float> left(64), right(64);
        engageForBlocks(engine, left, right);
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

enum Cost
{
    kAdapterParameter,
    kTransport,
    kVoiceEnded,
    kExpressionById,
    kCounterIds,
    // Beside the ones above, in the same run: the adapters' earlier ways.
    kAdapterParameterTwice, // found by host id, then found again inside the intake
    kVst3ViewConversion,    // a VST3 host change converted through a built host view
    kVst3RecordConversion,  // the same conversion from the record
};

AM_VoiceCircuit* voiceCircuit(SarvoPro_AudioMan& engine)
{
    for (std::int32_t m = 0; m < engine.getNumModules(); ++m)
        if (auto* circuit = dynamic_cast<AM_VoiceCircuit*>(engine.getModule(m))) return circuit;
    return nullptr;
}

void audioThreadCosts(benchmark::State& state)
{
    const auto cost = static_cast<Cost>(state.range(0));
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        std::vector<float> left(64), right(64);
        engageForBlocks(engine, left, right);
        engine.setPreference("ResetMidiCtrls", "YES");
        AM_HostIntake& door = engine.getHostIntake();
        const AM_ParamInfo* target = continuous(engine);
        AM_VoiceCircuit* circuit = voiceCircuit(engine);
        if (!target || !circuit)
        {
            state.SkipWithError("no continuous parameter or voice circuit");
            return;
        }
        const auto hostId = static_cast<std::uint32_t>(target->hostIndex);
        // Eight held notes with ids, after 200 ended ones, as in a played session.
        for (std::int32_t n = 0; n < 200; ++n)
        {
            door.noteOn({0, 36 + n % 48, n, 0.8, 0.0f, 0});
            door.noteOff({0, 36 + n % 48, n, 0.0, 0.0f, 1});
            if (n % 32 == 31) engine.render();
        }
        for (std::int32_t n = 0; n < 8; ++n)
            door.noteOn({0, 60 + n, 1000 + n, 0.8, 0.0f, 0});
        engine.render();
        AM_NoteIdSlots ids;
        for (std::int32_t n = 0; n < 8; ++n)
            ids.noteOn(0, 60 + n, 1000 + n);
        float v = target->minValue;
        const float step = (target->maxValue - target->minValue) / 1024.0f;
        std::int32_t released = 0;
        double plain = 0.0;
        std::int32_t handedOver = 0;
        const bool queuesEvents =
            cost == kAdapterParameter || cost == kAdapterParameterTwice || cost == kExpressionById;
        for (auto _ : state)
        {
            for (std::int32_t k = 0; k < kEvents; ++k)
            {
                switch (cost)
                {
                case kAdapterParameter:
                    v = v + step > target->maxValue ? target->minValue : v + step;
                    if (const AM_ParamInfo* record = door.byHostId(hostId))
                        door.parameterValue(*record, v, k);
                    break;
                case kAdapterParameterTwice:
                    v = v + step > target->maxValue ? target->minValue : v + step;
                    if (door.byHostId(hostId)) door.parameterValue(hostId, v, k);
                    break;
                case kVst3ViewConversion:
                    plain += OstraParameter(*target).toPlain(static_cast<double>(k) / kEvents);
                    break;
                case kVst3RecordConversion:
                    plain += OstraParameter::plainOf(*target, static_cast<double>(k) / kEvents);
                    break;
                case kTransport:
                {
                    AM_HostTransport t;
                    t.flags = AM_HostTransport::kHasPlayState;
                    t.playing = (k & 1) == 0;
                    door.applyTransport(t);
                    break;
                }
                case kVoiceEnded:
                    circuit->reportNoteEnded(0, 36 + k % 48, k);
                    break;
                case kExpressionById:
                    door.expression({AM_HostExpressionKind::Brightness, -1, -1, 1000 + k % 8, 0.5, k});
                    break;
                case kCounterIds:
                    ids.noteOn(0, 90, 2000 + k);
                    ids.noteOff(0, 90, 2000 + k);
                    released += ids.takeReleased(0, 90) >= 0 ? 1 : 0;
                    break;
                }
            }
            // Only the rows that queue events render (untimed), every 32nd time, which is
            // often enough to keep the event pool from filling; the others leave the engine
            // as it was.
            if (!queuesEvents || ++handedOver % 32 != 0) continue;
            state.PauseTiming();
            engine.render();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(released);
        benchmark::DoNotOptimize(plain);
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

BENCHMARK(audioThreadCosts)->DenseRange(kAdapterParameter, kVst3RecordConversion)->ArgNames({"cost"});

BENCHMARK_MAIN();
