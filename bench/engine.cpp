// Cost of the whole product engine: 1, 8 and 16 held notes rendered at 48 kHz in host
// blocks of 512, of the default preset, of the heavy voice (the LP+HP Newton filter with two
// stages, filter FM, oscillator FM, noise, ring modulator, LFO 1 on the cutoff and LFO 2 on
// the pitch), and of the heavy voice with chorus, delay and reverb on. Counters:
// "per_voice_sample", the time per voice and output sample; "per_sample", per output sample
// (the 0-voice cases: what runs with no note); "core_pct_48k", the share of
// one core; "sounding", the voices the note counter sees. The build targets plain x86-64
// (SSE2); "registers" 1 lets the filter cores step on AVX2 registers where the processor
// has them, 2 also lets the section network's two pairs iterate in one AVX-512 register
// (the counters "avx2_used" and "avx512_used" say whether they did), 0 keeps every path on
// SSE2. The effects alone are measured in effects.cpp.
//
// "heaviest" is the richest voice a patch can ask for: the LP+HP Newton filter with three
// stages and filter FM, both oscillators FM-modulated on two-waveform morphs with sync,
// every mixer input on, the analog ring modulator with drive, noise between two colours,
// both LFOs and envelope 1 on the cutoff and the pitch.
//
// render_filter covers the filter's settings: preset 4 + 3 m + s is the default patch with the
// filter in mode m (0 LP/HP, 1 BP, 2 LP+HP) and "Stages" s (0, 1, 2: one, two, three stages);
// preset 13 is the factory preset
// "FX/Radio Tuning" (a BP filter), the costliest factory patch, its voice count raised to 16
// ($SARVO_PRESET names another preset file for the case).
// Every case checks, before it is timed, that its notes sound: a peak below -60 dBFS fails
// the case, so a case can never time silence.
//
// render_through_plugin renders the same patches through the built CLAP bundle (dlopen, as
// a host loads it; $SARVO_CLAP names another), its process called with the patch and the
// notes arriving as parameter and note events in the first block and a transport in every
// block, the way hosts send them; "frames" is the host's block. The bundle keeps its own register choice (the widest the
// processor has, or $SARVO_SIMD), so it sits beside render's registers=1 on AVX2 machines.
// render_through_plugin_filter sends its patch a block before the notes' block.
// render_through_plugin's cases send the patch in the notes' block: a plug-in that dropped
// the notes of a block changing the voice count fails their sound check.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_MultiChannelMIDI_NoteCount.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "modules/SarvoPro_AudioMan.h"
#include "modules/SvfCore.h"
#include "simd/SimdPath.h"
#include "tools/clap_host/ClapTestHost.h"

namespace
{
constexpr std::int32_t kBlock = 512;
constexpr double kRate = 48000.0;

enum Preset
{
    kDefault,
    kHeavy,
    kHeavyWithEffects,
    kHeaviest,
    kFilter, // kFilter + 3 x mode + stages
    kRadioTuning = kFilter + 9
};

bool isFilterCase(std::int64_t preset)
{
    return preset >= kFilter && preset < kRadioTuning;
}

struct Setting
{
    const char* module;
    const char* parameter;
    float value;
    // Set: the value is the index of this modulation source (its name in the engine's list).
    const char* source = nullptr;
};

const std::vector<Setting>& patch(Preset preset)
{
    static const std::vector<Setting> kDefaultPatch;
    static const std::vector<Setting> kHeavyPatch = {
        {"VCF", "VCFMode", 2.0f}, {"VCF", "Stages", 1.0f},  {"VCF", "Res", 60.0f},    {"VCF", "FFMDpt", 40.0f},
        {"VCF", "FM1src", 15.0f}, {"VCF", "FM1", 12.0f},    {"VCO", "TMSrc1", 16.0f}, {"VCO", "TMDpt1", 0.5f},
        {"VCO", "XMMode", 1.0f},  {"VCO", "XMDpt", 30.0f},  {"Mix", "osc2", -6.0f},   {"Mix", "oscSub", -6.0f},
        {"Mix", "Noise", -12.0f}, {"Mix", "Ringm", -6.0f}};
    static const std::vector<Setting> kHeavyWithEffectsPatch = []
    {
        std::vector<Setting> s = kHeavyPatch;
        for (const char* effect : {"#Chrs", "#Dly", "#Rev"})
            s.push_back({"main", effect, 1.0f});
        return s;
    }();
    static const std::vector<Setting> kHeaviestPatch = {
        {"VCF", "VCFMode", 2.0f},          // LP+HP
        {"VCF", "Stages", 2.0f},           // three stages
        {"VCF", "Res", 60.0f},
        {"VCF", "FFMDpt", 40.0f},          // filter FM from oscillator 1
        {"VCF", "FM1src", 0.0f, "LFO1"},   // cutoff: LFO 1, LFO 2 and envelope 1
        {"VCF", "FM1", 12.0f},
        {"VCF", "FM2src", 0.0f, "LFO2"},
        {"VCF", "FM2", 8.0f},
        {"VCF", "FEnvSrc", 0.0f},          // envelope 1
        {"VCF", "FEnvDpt", 40.0f},
        {"VCO", "Wave1", 2.5f},            // triangle into saw
        {"VCO", "Wave2", 3.5f},            // saw into square
        {"VCO", "Tune2", 7.0f},
        {"VCO", "XMMode", 1.0f},           // FM
        {"VCO", "XMDpt", 30.0f},
        {"VCO", "syncMd", 1.0f},
        {"VCO", "Sync", 60.0f},
        {"VCO", "TMSrc1", 0.0f, "LFO2"},   // pitch: LFO 2, envelope 1 and LFO 1
        {"VCO", "TMDpt1", 0.5f},
        {"VCO", "TMSrc2", 0.0f, "Envelope 1"},
        {"VCO", "TMDpt2", 0.5f},
        {"VCO", "PWSrc", 0.0f, "LFO1"},
        {"VCO", "PWDpt", 20.0f},
        {"Mix", "osc1", 0.0f},             // every mixer input
        {"Mix", "osc2", -6.0f},
        {"Mix", "oscSub", -6.0f},
        {"Mix", "Noise", -12.0f},
        {"Mix", "Ringm", -6.0f},
        {"Mix", "Feedb", -12.0f},
        {"NSE", "Mix", 2.5f},              // red and pink
        {"Ring", "RMmode", 1.0f},          // analog
        {"Ring", "Drv", 60.0f}};
    static const std::vector<std::vector<Setting>> kFilterPatches = []
    {
        std::vector<std::vector<Setting>> p;
        for (int mode = 0; mode < 3; ++mode)
            for (int stages = 0; stages < 3; ++stages)
                p.push_back({{"VCF", "VCFMode", static_cast<float>(mode)}, {"VCF", "Stages", static_cast<float>(stages)}});
        return p;
    }();
    if (isFilterCase(preset)) return kFilterPatches[preset - kFilter];
    switch (preset)
    {
    case kHeavy:
        return kHeavyPatch;
    case kHeavyWithEffects:
        return kHeavyWithEffectsPatch;
    case kHeaviest:
        return kHeaviestPatch;
    default:
        return kDefaultPatch;
    }
}

// The voice settings every case plays with: 16 voices, one per note.
const std::vector<Setting> kVoicing = {{"VCC", "Voices", 7.0f}, // the last entry of the list: 16
                                       {"VCC", "Voicing", 1.0f}};

// The index of a modulation source in the engine's list, by name; -1 when there is none.
float sourceIndex(SarvoPro_AudioMan& engine, const char* name)
{
    const AM_ProcessRecord* pr = engine.getProcessRecord();
    for (std::int32_t i = 0; pr && pr->modSourceNames && i < pr->modSourceCount; ++i)
        if (std::strncmp(pr->modSourceNames[i].name, name, sizeof pr->modSourceNames[i].name) == 0)
            return static_cast<float>(i);
    return -1.0f;
}

// A setting resolved against an engine: the parameter, and the value to give it.
struct Resolved
{
    const AM_ParamInfo* info;
    float value;
};

bool resolve(SarvoPro_AudioMan& engine, const std::vector<Setting>& settings, std::vector<Resolved>& out,
             std::string& error)
{
    for (const Setting& s : settings)
    {
        const AM_ParamInfo* info = engine.findParameter(s.module, s.parameter);
        const float value = s.source ? sourceIndex(engine, s.source) : s.value;
        if (!info || (s.source && value < 0.0f))
        {
            error = std::string("no parameter or source ") + s.module + "/" + s.parameter;
            return false;
        }
        out.push_back({info, value});
    }
    return true;
}

void setCounters(benchmark::State& state, std::int32_t voices, std::uint32_t frames = kBlock)
{
    const double samples = static_cast<double>(state.iterations()) * frames;
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (voices > 0)
        state.counters["per_voice_sample"] = benchmark::Counter(
            samples * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_pct_48k"] = benchmark::Counter(
        samples / kRate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The loudest sample of both channels.
float peakOf(const std::vector<float>& left, const std::vector<float>& right)
{
    float peak = 0.0f;
    for (std::size_t i = 0; i < left.size(); ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    return peak;
}

// Fails the case unless `peak` (the loudest sample of the blocks rendered before the timing)
// is above -60 dBFS; answers whether it is.
bool checkSounds(benchmark::State& state, std::int32_t voices, float peak)
{
    state.counters["peak_dbfs"] = 20.0 * std::log10(static_cast<double>(peak) + 1e-30);
    if (voices == 0 || peak > 0.001f) return true;
    state.SkipWithError("the notes render silence (peak below -60 dBFS)");
    return false;
}

std::wstring presetPath()
{
    const char* other = std::getenv("SARVO_PRESET");
    return std::filesystem::path(other ? other : SARVO_FACTORY_PRESETS "/FX/Radio Tuning.kpz").wstring();
}

void render(benchmark::State& state)
{
    const auto voices = static_cast<std::int32_t>(state.range(0));
    const auto preset = static_cast<Preset>(state.range(1));
    const Simd::Path wasAvx2 = Simd::path();
    const Simd::Path path = Simd::choose(static_cast<Simd::Path>(state.range(2)));
    const bool avx2 = path >= Simd::Path::avx2;
    const bool avx512 = path == Simd::Path::avx512;
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        AM_ProcessRecord* pr = engine.getProcessRecord();
        pr->sampleRate = static_cast<float>(kRate);
        engine.resetRenderBuffers();
        std::vector<float> left(kBlock), right(kBlock);
        pr->outputs[0] = left.data();
        pr->outputs[1] = right.data();
        pr->numSamples = kBlock;

        if (preset == kRadioTuning)
        {
            if (!engine.loadPreset(presetPath()))
            {
                state.SkipWithError("the preset did not load");
                return;
            }
            for (int b = 0; b < 4; ++b) // past the preset's change
                engine.render();
        }
        std::vector<Resolved> settings;
        std::string error;
        if (!resolve(engine, kVoicing, settings, error) || !resolve(engine, patch(preset), settings, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        for (const Resolved& r : settings)
            engine.setParameterValue(r.info->ParamID, r.value, false);
        for (std::int32_t v = 0; v < voices; ++v)
            engine.queueMidiEvent(AMET_Note, 0, static_cast<float>(40 + 3 * v), 100.0f, 0);
        float peak = 0.0f;
        for (int b = 0; b < 24; ++b) // past the attack and the parameter ramps
        {
            engine.render();
            if (b >= 20) peak = std::max(peak, peakOf(left, right));
        }
        if (!checkSounds(state, voices, peak)) return;

        for (auto _ : state)
        {
            engine.render();
            benchmark::DoNotOptimize(left.data());
        }
        AM_MultiChannelMIDI_NoteCount* sink = engine.getEventSink();
        state.counters["sounding"] = sink ? sink->countSoundingNotes(-1, -1) : -1;
        state.counters["avx2_used"] = avx2 ? 1 : 0;
        state.counters["avx512_used"] = avx512 ? 1 : 0;
        setCounters(state, voices);
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
    Simd::choose(wasAvx2);
}

using namespace clap_test_host;

// The bundle, loaded once: it stays loaded anyway (it is linked not to unload).
PluginLibrary& bundle()
{
    static PluginLibrary library(std::getenv("SARVO_CLAP") ? std::getenv("SARVO_CLAP") : SARVO_CLAP_BUNDLE);
    return library;
}

void renderThroughPlugin(benchmark::State& state)
{
    const auto voices = static_cast<std::int32_t>(state.range(0));
    const auto preset = static_cast<Preset>(state.range(1));
    const auto frames = static_cast<std::uint32_t>(state.range(2));
    PluginLibrary& library = bundle();
    if (!library.ok())
    {
        state.SkipWithError(("no plug-in: " + library.error()).c_str());
        return;
    }
    // The host ids and values of the patch, as a host learns them: the ids the plug-in
    // publishes, found through an engine of the same build.
    // The filter cases send their patch a block before the notes.
    EventList first, patchBlock;
    EventList& patchEvents = isFilterCase(preset) ? patchBlock : first;
    {
        AM_InstanceRecs::resetForTesting();
        {
            SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
            engine.engage();
            std::vector<Resolved> settings;
            std::string error;
            if (!resolve(engine, kVoicing, settings, error) || !resolve(engine, patch(preset), settings, error))
            {
                state.SkipWithError(error.c_str());
                return;
            }
            for (const Resolved& r : settings)
            {
                if (r.info->hostIndex < 0)
                {
                    state.SkipWithError((std::string(r.info->longName) + " is not published to hosts").c_str());
                    return;
                }
                patchEvents.paramValue(0, static_cast<clap_id>(r.info->hostIndex), r.value);
            }
        }
        AM_InstanceRecs::destroyPreferences();
        AM_InstanceRecs::resetForTesting();
    }
    for (std::int32_t v = 0; v < voices; ++v)
        first.noteOn(0, static_cast<std::int16_t>(40 + 3 * v), 100.0 / 127.0);

    Host host("bench");
    Instance instance(library, host, "com.ostra.sarvopro");
    if (!instance.created() || !instance.init() || !instance.activate(kRate, 1, frames) ||
        !instance.startProcessing())
    {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    const clap_plugin_t* plugin = instance.get();
    std::vector<float> left(frames), right(frames);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t out{};
    out.data32 = channels;
    out.channel_count = 2;
    clap_output_events_t outEvents{};
    outEvents.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };
    clap_event_transport_t transport{};
    transport.header.size = sizeof transport;
    transport.header.type = CLAP_EVENT_TRANSPORT;
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                      CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = 120.0;
    transport.tsig_num = 4;
    transport.tsig_denom = 4;
    const EventList none;
    clap_process_t p{};
    p.frames_count = frames;
    p.transport = &transport;
    p.audio_outputs = &out;
    p.audio_outputs_count = 1;
    p.out_events = &outEvents;
    const auto block = [&](const EventList& events)
    {
        p.in_events = events.input();
        plugin->process(plugin, &p);
        p.steady_time += frames;
        // 2^31 per beat, a beat of 120 per minute every 24000 samples.
        transport.song_pos_beats += static_cast<clap_beattime>(frames * 2147483648.0 / 24000.0);
    };
    if (isFilterCase(preset)) block(patchBlock);
    block(first);
    float peak = 0.0f;
    const std::uint32_t warm = 20 * kBlock / frames;
    for (std::uint32_t b = 0; b < warm + 4 * kBlock / frames; ++b) // past the attack and the parameter ramps
    {
        block(none);
        if (b >= warm) peak = std::max(peak, peakOf(left, right));
    }
    if (!checkSounds(state, voices, peak)) return;
    for (auto _ : state)
    {
        block(none);
        benchmark::DoNotOptimize(left.data());
    }
    setCounters(state, voices, frames);
    instance.stopProcessing();
    instance.deactivate();
}
} // namespace

BENCHMARK(render)
    ->ArgNames({"voices", "preset", "registers"})
    ->ArgsProduct({{1, 8, 16}, {kDefault, kHeavy, kHeavyWithEffects, kHeaviest}, {2, 1, 0}})
    // No note: what runs with nothing sounding (per_sample), the base of the first voice's cost.
    ->Args({0, kDefault, 1})
    ->Args({0, kHeavyWithEffects, 1})
    ->Unit(benchmark::kMicrosecond);
// Every filter setting on the default patch, and the costliest factory preset, on the
// widest registers.
BENCHMARK(render)
    ->Name("render_filter")
    ->ArgNames({"voices", "preset", "registers"})
    ->ArgsProduct({{1, 16},
                   {kFilter + 0, kFilter + 1, kFilter + 2, kFilter + 3, kFilter + 4, kFilter + 5, kFilter + 6,
                    kFilter + 7, kFilter + 8, kRadioTuning},
                   {2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(renderThroughPlugin)
    ->Name("render_through_plugin")
    ->ArgNames({"voices", "preset", "frames"})
    ->ArgsProduct({{1, 8, 16}, {kDefault, kHeavy, kHeavyWithEffects, kHeaviest}, {kBlock}})
    // Hosts' other block sizes.
    ->Args({16, kDefault, 64})
    ->Args({16, kDefault, 128})
    ->Args({16, kDefault, 2048})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(renderThroughPlugin)
    ->Name("render_through_plugin_filter")
    ->ArgNames({"voices", "preset", "frames"})
    ->ArgsProduct({{1, 16},
                   {kFilter + 0, kFilter + 1, kFilter + 2, kFilter + 3, kFilter + 4, kFilter + 5, kFilter + 6,
                    kFilter + 7, kFilter + 8},
                   {kBlock}})
    ->Unit(benchmark::kMicrosecond);
