// Notes through the whole product engine, compared with renders kept under
// tests/data/reference/. The voice kernels are rearranged for speed (lanes, skipped silent
// sources, coefficient scheduling) but must compute the same sound. Each case of the table
// takes one of two tests:
//   bits      50 ms of the note within -80 dB RMS of the kept render;
//   spectrum  a second held and a quarter second of release, compared by level, long-term
//             spectrum, pitch and envelopes (SpectralAcceptance.h): for a case whose
//             arithmetic is chaotic, where a change in the last bits grows to the level of
//             the signal and a faster computation can only be held to the sound.
// A case takes the spectrum only with a measured divergence, and the table is checked
// against the measure (TakesTheTestItsDivergenceAdmits). Set SARVO_WRITE_REFERENCE=1 to
// write the renders anew, only when the sound is meant to change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_VoiceCircuit.h"
#include "modules/SarvoPro_NoiseImpl.h"
#include "modules/SarvoPro_Noise_Voice.h"
#include "modules/SarvoPro_OscSectionImpl.h"
#include "modules/SvfCore.h"
#include "simd/SimdPath.h"
#include "tests/modules/SarvoPro_ProductTestRig.h"
#include "tests/modules/SpectralAcceptance.h"
#include "tests/support/Sanitized.h"

namespace
{

struct Setting
{
    const char* module;
    const char* parameter;
    float value;
    // Set: the value is the id of this parameter (a modulation slot's destination).
    const char* targetModule = nullptr;
    const char* targetParameter = nullptr;
    // Set: the value is the index of this modulation source (its name in the engine's list).
    const char* source = nullptr;
};

enum class Acceptance
{
    bits,
    spectrum,
};

struct ReferenceCase
{
    std::string name;
    std::vector<Setting> settings;
    float rate = 48000.0f; // the engine's sample rate (it sets the FM oversampling factor)
    Acceptance acceptance = Acceptance::bits;
};

// Parameters print by name (a byte dump would read the padding between their fields).
void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int kBlock = 240;
constexpr int kBlocks = 10; // 50 ms at 48 kHz
constexpr float kKey = 45.0f;

// Both oscillators and the sub audible, so muted-source shortcuts cannot hide a fault.
const std::vector<Setting> kAllSources = {{"Mix", "osc2", -6.0f}, {"Mix", "oscSub", -6.0f}};

std::vector<Setting> with(std::vector<Setting> base, const std::vector<Setting>& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

std::vector<ReferenceCase> referenceCases()
{
    std::vector<ReferenceCase> cases;
    const char* modeNames[3] = {"lphp", "bp", "newton"};
    // The band-pass cases are chaotic: a mixer level moved by 1e-4 dB (the larger of a move
    // down and up) moves their second by -69 to -73 dB; every other case moves by -103 to
    // -123 dB, about the change itself.
    for (int mode = 0; mode < 3; ++mode)
        for (int stages = 0; stages < 3; ++stages)
            cases.push_back({std::string("filter_") + modeNames[mode] + "_" + std::to_string(stages + 1),
                             with(kAllSources, {{"VCF", "VCFMode", static_cast<float>(mode)},
                                                {"VCF", "Stages", static_cast<float>(stages)},
                                                {"VCF", "Cutoff", 80.0f},
                                                {"VCF", "Res", 70.0f},
                                                {"VCF", "FEnvDpt", 40.0f},
                                                {"VCF", "MixSp", 30.0f}}),
                             48000.0f, mode == 1 ? Acceptance::spectrum : Acceptance::bits});
    const char* waveNames[5] = {"", "sine", "triangle", "saw", "square"};
    const char* variantNames[3] = {"", "_sync", "_fm"};
    for (int wave = 1; wave <= 4; ++wave)
        for (int variant = 0; variant < 3; ++variant)
        {
            std::vector<Setting> s = with(kAllSources, {{"VCO", "Wave1", static_cast<float>(wave)},
                                                        {"VCO", "Wave2", static_cast<float>(wave)},
                                                        {"VCO", "subWav", static_cast<float>(wave)},
                                                        {"VCO", "Tune2", 7.0f}});
            if (variant == 1) s = with(s, {{"VCO", "syncMd", 1.0f}, {"VCO", "Sync", 60.0f}});
            if (variant == 2) s = with(s, {{"VCO", "XMMode", 1.0f}, {"VCO", "XMDpt", 50.0f}});
            cases.push_back({std::string("osc_") + waveNames[wave] + variantNames[variant], s});
        }
    const char* colourNames[7] = {"", "rumble", "red", "pink", "white", "violet", "static"};
    for (int colour = 1; colour <= 6; ++colour)
        cases.push_back(
            {std::string("noise_") + colourNames[colour],
             {{"Mix", "osc1", -100.0f}, {"Mix", "Noise", 0.0f}, {"NSE", "Mix", static_cast<float>(colour)}}});
    for (int ringMode = 0; ringMode < 2; ++ringMode)
        cases.push_back({ringMode ? "ring_analog" : "ring_digital",
                         {{"Mix", "osc1", -100.0f},
                          {"Mix", "Ringm", 0.0f},
                          {"Ring", "RMmode", static_cast<float>(ringMode)},
                          {"Ring", "Drv", 60.0f},
                          {"VCO", "Tune2", 7.0f}}});
    // The heavy voice: Newton mode with two stages, filter FM, oscillator FM, noise, ring
    // modulator, LFO 1 on the cutoff and LFO 2 on the pitch.
    cases.push_back({"heavy", with(kAllSources, {{"VCF", "VCFMode", 2.0f},
                                                 {"VCF", "Stages", 1.0f},
                                                 {"VCF", "Res", 60.0f},
                                                 {"VCF", "FFMDpt", 40.0f},
                                                 {"VCF", "FM1src", 15.0f},
                                                 {"VCF", "FM1", 12.0f},
                                                 {"VCO", "TMSrc1", 16.0f},
                                                 {"VCO", "TMDpt1", 0.5f},
                                                 {"VCO", "XMMode", 1.0f},
                                                 {"VCO", "XMDpt", 30.0f},
                                                 {"Mix", "Noise", -12.0f},
                                                 {"Mix", "Ringm", -6.0f}})});
    // FM at the other oversampling factors: 2 at 96 kHz, 8 at 22.05 kHz; a fast LFO 2 deep on
    // both pitches, so the engine-rate rows vary under the oversampled samples.
    const std::vector<Setting> fmRows = with(kAllSources, {{"VCO", "XMMode", 1.0f},
                                                           {"VCO", "XMDpt", 40.0f},
                                                           {"VCO", "Tune2", 7.0f},
                                                           {"VCO", "TMSrc1", 16.0f},
                                                           {"VCO", "TMDpt1", 30.0f},
                                                           {"LFO2", "Rate", 5.0f},
                                                           {"VCO", "TMSrc2", 16.0f},
                                                           {"VCO", "TMDpt2", 20.0f},
                                                           {"VCO", "Detune", 30.0f},
                                                           {"VCO", "PWDpt", 30.0f}});
    cases.push_back(
        {"osc_saw_fm_96k", with(fmRows, {{"VCO", "Wave1", 3.0f}, {"VCO", "Wave2", 3.0f}}), 96000.0f});
    cases.push_back(
        {"osc_square_fm_22k", with(fmRows, {{"VCO", "Wave1", 4.0f}, {"VCO", "Wave2", 4.0f}}), 22050.0f});
    return cases;
}

void apply(SarvoPro_AudioMan& engine, const std::vector<Setting>& settings)
{
    for (const Setting& s : settings)
    {
        const AM_ParamInfo* info = engine.findParameter(s.module, s.parameter);
        EXPECT_NE(info, nullptr) << s.module << " " << s.parameter;
        if (!info) continue;
        float value = s.value;
        if (s.source)
        {
            value = -1.0f;
            const AM_ProcessRecord* pr = engine.getProcessRecord();
            for (std::int32_t i = 0; pr && pr->modSourceNames && i < pr->modSourceCount; ++i)
                if (std::strncmp(pr->modSourceNames[i].name, s.source, sizeof pr->modSourceNames[i].name) ==
                    0)
                    value = static_cast<float>(i);
            EXPECT_GE(value, 0.0f) << s.source;
        }
        if (s.targetModule)
        {
            const AM_ParamInfo* target = engine.findParameter(s.targetModule, s.targetParameter);
            EXPECT_NE(target, nullptr) << s.targetModule << " " << s.targetParameter;
            value = target ? static_cast<float>(target->ParamID) : -1.0f;
        }
        engine.setParameterValue(info->ParamID, value, false);
        EXPECT_EQ(engine.getParameterValue(info->ParamID, false), value) << s.module << " " << s.parameter;
    }
}

double errorDb(const std::vector<float>& kept, const std::vector<float>& now)
{
    double signal = 0.0, error = 0.0;
    for (std::size_t i = 0; i < kept.size(); ++i)
    {
        signal += static_cast<double>(kept[i]) * kept[i];
        const double d = static_cast<double>(now[i]) - kept[i];
        error += d * d;
    }
    EXPECT_GT(signal / static_cast<double>(kept.size()), 1e-6) << "the kept render is silent";
    return error > 0.0 ? 10.0 * std::log10(error / signal) : -300.0;
}

// A note of a render: its key, the block it starts in and its sample offset there.
struct Note
{
    float key;
    int block = 0;
    std::uint32_t offset = 0;
};

struct RenderOptions
{
    std::vector<Note> notes = {{kKey}};
    int blocks = kBlocks;
    // The block whose start releases every note; -1 holds them.
    int releaseBlock = -1;
    // Off renders unheard oscillators all the same, and unheard noise.
    bool skipUnheard = true;
    bool skipUnheardNoise = true;
    // On renders every voice's modules in one go, none of them grouped with other voices.
    bool skipGrouping = false;
};

// The notes of the case from a fresh engine, left channel, effects off; `later` is set
// three blocks into the render.
std::vector<float> renderCase(const ReferenceCase& c, const std::vector<Setting>& later = {},
                              const RenderOptions& options = {})
{
    std::vector<float> out;
    // The white stream is shared by the whole process: each case starts it afresh.
    SarvoPro_Noise_Voice::whiteState().store(0);
    {
        ProcessRecordsGuard guard;
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        std::vector<float> left(kBlock), right(kBlock);
        startRendering(engine, left, right, c.rate);
        auto* oscillators = dynamic_cast<SarvoPro_OscSectionImpl*>(engine.findModuleByName("VCO"));
        EXPECT_NE(oscillators, nullptr);
        if (oscillators) oscillators->skipUnheard = options.skipUnheard;
        auto* noise = dynamic_cast<SarvoPro_NoiseImpl*>(engine.findModuleByName("NSE"));
        EXPECT_NE(noise, nullptr);
        if (noise) noise->skipUnheard = options.skipUnheardNoise;
        auto* voices = dynamic_cast<AM_VoiceCircuit*>(engine.findModuleByName("VCC"));
        EXPECT_NE(voices, nullptr);
        if (voices) voices->skipGrouping = options.skipGrouping;
        apply(engine, c.settings);
        for (int b = 0; b < 4; ++b) // the parameter ramps settle before the note
            engine.render();
        for (int b = 0; b < options.blocks; ++b)
        {
            if (b == 3) apply(engine, later);
            for (const Note& n : options.notes)
            {
                if (n.block == b) engine.queueMidiEvent(AMET_Note, 0, n.key, 100.0f, n.offset);
                if (b == options.releaseBlock) engine.queueMidiEvent(AMET_Note, 0, n.key, 0.0f, 0);
            }
            engine.render();
            out.insert(out.end(), left.begin(), left.end());
        }
    }
    return out;
}

std::string fixturePath(const std::string& name)
{
    return std::string(SARVO_TEST_DATA) + "/reference/" + name + ".f32";
}

// What a case renders for its test: 50 ms of the note (bits), or a second held and a
// quarter second of release (spectrum).
RenderOptions testRender(const ReferenceCase& c)
{
    if (c.acceptance == Acceptance::bits) return {};
    const int second = static_cast<int>(c.rate) / kBlock;
    return {.blocks = second + second / 4, .releaseBlock = second};
}

std::vector<float> readFixture(const std::string& name, std::size_t samples)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    std::vector<float> v(samples);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
    if (in.gcount() != static_cast<std::streamsize>(v.size() * sizeof(float))) v.clear();
    return v;
}

// The case with its heard mixer levels moved by `by` dB; 1e-4 dB, about 1e-5 of their gain,
// is the smallest move that reaches the voices (a change of the last bit of a level in dB is
// lost in the level's own rounding).
ReferenceCase nudged(const ReferenceCase& c, float by = -1e-4f)
{
    ReferenceCase moved = c;
    for (Setting& s : moved.settings)
        if (std::strcmp(s.module, "Mix") == 0 && s.value > -100.0f) s.value += by;
    return moved;
}

// How far the nudged case strays over a second: the error of the last quarter second
// against the case, in dB of it, the larger of a move down and a move up. Where the
// arithmetic is chaotic a move grows to the level of the signal, though how far one move
// has grown after a second depends on where it met the trajectory (a single move of the
// band-pass cases measured from -89 to -69 dB); elsewhere the error stays at about the
// size of either move.
double divergenceDb(const ReferenceCase& c)
{
    const RenderOptions second{.blocks = static_cast<int>(c.rate) / kBlock};
    const std::vector<float> a = renderCase(c, {}, second);
    const std::size_t from = a.size() * 3 / 4;
    const std::vector<float> tail(a.begin() + static_cast<std::ptrdiff_t>(from), a.end());
    double largest = -300.0;
    for (float by : {-1e-4f, 1e-4f})
    {
        const std::vector<float> b = renderCase(nudged(c, by), {}, second);
        largest = std::max(
            largest,
            errorDb(tail, std::vector<float>(b.begin() + static_cast<std::ptrdiff_t>(from), b.end())));
    }
    return largest;
}

// The spectral test of a case's render (testRender) against the kept one.
std::string compareSpectra(const ReferenceCase& c, const std::vector<float>& kept,
                           const std::vector<float>& now)
{
    const auto release = static_cast<std::size_t>(testRender(c).releaseBlock) * kBlock;
    const double fundamental = 440.0 * std::exp2((kKey - 69.0) / 12.0);
    return SpectralAcceptance::compare({kept, c.rate, release}, {now, c.rate, release}, fundamental);
}

class ReferenceRender : public ::testing::TestWithParam<ReferenceCase>
{
};

} // namespace

TEST_P(ReferenceRender, MatchesTheKeptRenderByItsTest)
{
    const ReferenceCase& c = GetParam();
    const RenderOptions options = testRender(c);
    const std::vector<float> now = renderCase(c, {}, options);
    if (const char* write = std::getenv("SARVO_WRITE_REFERENCE"); write && *write == '1')
    {
        std::ofstream(fixturePath(c.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(now.data()),
                   static_cast<std::streamsize>(now.size() * sizeof(float)));
        GTEST_SKIP() << "written " << fixturePath(c.name);
    }
    const std::vector<float> kept = readFixture(c.name, now.size());
    ASSERT_EQ(kept.size(), now.size()) << "no kept render " << fixturePath(c.name);
    if (c.acceptance == Acceptance::bits)
    {
        EXPECT_LT(errorDb(kept, now), -80.0) << c.name;
        return;
    }
    EXPECT_EQ(compareSpectra(c, kept, now), "") << c.name;
}

// A case takes the spectrum exactly when it diverges: its second moved by more than -80 dB
// when its mixer levels move by 1e-4 dB either way (a non-chaotic case moves by about the change),
// and the spectral test admits what it diverges to.
TEST_P(ReferenceRender, TakesTheTestItsDivergenceAdmits)
{
    const ReferenceCase& c = GetParam();
    const double divergence = divergenceDb(c);
    if (c.acceptance == Acceptance::spectrum)
    {
        EXPECT_GT(divergence, -80.0) << c.name << " takes the spectrum without diverging";
        // What it diverges to still sounds as the note did.
        const RenderOptions options = testRender(c);
        EXPECT_EQ(compareSpectra(c, renderCase(c, {}, options), renderCase(nudged(c), {}, options)), "")
            << c.name;
    }
    else
        EXPECT_LT(divergence, -80.0) << c.name << " diverges: it may take the spectrum";
}

INSTANTIATE_TEST_SUITE_P(Engine, ReferenceRender, ::testing::ValuesIn(referenceCases()),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

namespace
{
// A source muted at the note start and turned up mid-note: its oscillators only kept their
// phases while nobody heard them, and must sound on as if they had run all along.
struct WakeCase
{
    std::string name;
    std::vector<Setting> start;
    std::vector<Setting> later;
};

void PrintTo(const WakeCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<WakeCase> wakeCases()
{
    const std::vector<Setting> saws = {
        {"VCO", "Wave1", 3.0f}, {"VCO", "Wave2", 3.0f}, {"VCO", "Tune2", 7.0f}};
    const std::vector<Setting> vibrato = {
        {"VCO", "TMSrc1", 15.0f}, {"VCO", "TMDpt1", 2.0f}, {"VCO", "TMSrc2", 15.0f}, {"VCO", "TMDpt2", 2.0f}};
    return {
        {"osc2", saws, {{"Mix", "osc2", 0.0f}}},
        {"osc2_square", {{"VCO", "Wave2", 4.0f}, {"VCO", "Tune2", 5.0f}}, {{"Mix", "osc2", 0.0f}}},
        {"osc2_sync", with(saws, {{"VCO", "syncMd", 1.0f}, {"VCO", "Sync", 60.0f}}), {{"Mix", "osc2", 0.0f}}},
        {"osc2_fm", with(saws, {{"VCO", "XMMode", 1.0f}, {"VCO", "XMDpt", 50.0f}}), {{"Mix", "osc2", 0.0f}}},
        {"osc2_vibrato", with(saws, vibrato), {{"Mix", "osc2", 0.0f}}},
        {"sub", {{"VCO", "subWav", 3.0f}}, {{"Mix", "oscSub", 0.0f}}},
        {"osc1", with(saws, {{"Mix", "osc1", -100.0f}, {"Mix", "osc2", 0.0f}}), {{"Mix", "osc1", 0.0f}}},
        {"ring", saws, {{"Mix", "Ringm", 0.0f}, {"Ring", "RMi1", 2.0f}, {"Ring", "RMi2", 1.0f}}},
        {"filter_fm", saws, {{"VCF", "FFMsrc", 3.0f}, {"VCF", "FFMDpt", 60.0f}}},
        // A slot lifts the level off its minimum: the oscillator is heard throughout.
        {"modulated_level",
         with(saws, {{"MM1", "Active", 1.0f},
                     {"MM1", "Source", 15.0f}, // LFO 1
                     {"MM1", "Dest1", 0.0f, "Mix", "osc2"},
                     {"MM1", "Depth1", 50.0f}}),
         {}},
    };
}

class UnheardSource : public ::testing::TestWithParam<WakeCase>
{
};
} // namespace

TEST_P(UnheardSource, TurnedUpMidNoteSoundsAsIfItHadRunAllAlong)
{
    const WakeCase& c = GetParam();
    const ReferenceCase note{c.name, c.start};
    const std::vector<float> full = renderCase(note, c.later, {.skipUnheard = false});
    const std::vector<float> skipped = renderCase(note, c.later);
    ASSERT_EQ(full.size(), skipped.size());
    EXPECT_LT(errorDb(full, skipped), -80.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Engine, UnheardSource, ::testing::ValuesIn(wakeCases()),
                         [](const ::testing::TestParamInfo<WakeCase>& info) { return info.param.name; });

// The noise is unheard while the mixer holds its level at the minimum: its voices write
// zeros, keep their colours' state and move the process-wide white stream on as far as
// their renders would have, so a chord of them leaves the stream where rendering would (any
// other engine draws the same values). Turned up mid-note it sounds on at its own level
// (not in the same values: the colours stood still meanwhile).
TEST(UnheardNoise, MovesTheWhiteStreamOnAndSoundsOnAtItsLevel)
{
    const std::vector<Setting> start = {{"Mix", "osc1", -100.0f}, {"NSE", "Mix", 2.5f}}; // red and pink
    const ReferenceCase chord{"noise", start};
    const RenderOptions three{.notes = {{kKey}, {kKey + 4.0f, 1, 17}, {kKey + 7.0f, 2, 101}}};
    RenderOptions threeFull = three;
    threeFull.skipUnheardNoise = false;
    const std::vector<Setting> up = {{"Mix", "Noise", 0.0f}};
    const std::vector<float> full = renderCase(chord, up, threeFull);
    const std::uint32_t fullState = SarvoPro_Noise_Voice::whiteState().load();
    const std::vector<float> skipped = renderCase(chord, up, three);
    EXPECT_EQ(SarvoPro_Noise_Voice::whiteState().load(), fullState);
    ASSERT_EQ(full.size(), skipped.size());
    // Silent alike until the level comes up; then at one level.
    const std::size_t upAt = 3 * kBlock;
    for (std::size_t i = 0; i < upAt; ++i)
        ASSERT_EQ(full[i], skipped[i]) << i;
    const auto level = [upAt](const std::vector<float>& x)
    {
        double e = 0.0;
        for (std::size_t i = upAt + kBlock; i < x.size(); ++i)
            e += static_cast<double>(x[i]) * x[i];
        return 10.0 * std::log10(e / static_cast<double>(x.size() - upAt - kBlock) + 1e-30);
    };
    EXPECT_GT(level(full), -60.0);
    EXPECT_NEAR(level(skipped), level(full), 3.0);
    EXPECT_NE(full, skipped) << "the noise rendered while unheard";

    // Held unheard all along, under a chord of saws, the noise changes no bit of it.
    const ReferenceCase saws{"saws", {{"NSE", "Mix", 2.5f}, {"VCO", "Wave1", 3.0f}}};
    const std::vector<float> heldFull = renderCase(saws, {}, threeFull);
    const std::uint32_t heldState = SarvoPro_Noise_Voice::whiteState().load();
    EXPECT_EQ(renderCase(saws, {}, three), heldFull);
    EXPECT_EQ(SarvoPro_Noise_Voice::whiteState().load(), heldState);
}

namespace
{
// Held notes whose filters render side by side, one voice per lane of a shared core, set
// against the same notes rendered voice by voice.
struct ChordCase
{
    std::string name;
    std::vector<Note> notes;
    std::vector<Setting> settings = {};
};

void PrintTo(const ChordCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<ChordCase> chordCases()
{
    const std::vector<Note> five = {{45.0f}, {52.0f}, {57.0f}, {61.0f}, {64.0f}};
    return {
        {"one", {{45.0f}}},
        {"two", {{45.0f}, {52.0f}}},
        {"four", {{45.0f}, {52.0f}, {57.0f}, {61.0f}}},
        {"five", five},
        // Two notes start together inside a slice and group over its rest; a third starts
        // alone at another sub-block.
        {"note_on_mid_slice", {{45.0f}, {52.0f}, {57.0f, 2, 100}, {64.0f, 2, 100}, {61.0f, 4, 37}}},
        // Each voice's cutoff moves with its key, its own envelope and its own LFO 1.
        {"five_modulated",
         five,
         {{"VCF", "KeyFol", 100.0f},
          {"VCF", "FEnvDpt", 50.0f},
          {"VCF", "Res", 80.0f},
          {"VCF", "FM1src", 15.0f},
          {"VCF", "FM1", 12.0f}}},
        // Two cores step together for the first eight voices.
        {"nine", {{40.0f}, {43.0f}, {47.0f}, {50.0f}, {54.0f}, {57.0f}, {61.0f}, {64.0f}, {68.0f}}},
        // The LP+HP mode with one stage: voices pair up, their Newton sections solved
        // together, the cutoff moving every sample under filter FM.
        {"five_newton",
         five,
         {{"VCF", "VCFMode", 2.0f},
          {"VCF", "Stages", 1.0f},
          {"VCF", "Res", 60.0f},
          {"VCF", "FFMDpt", 40.0f}}},
        // Every filter mode and stages setting ("Stages" 0, 1, 2: one, two, three stages),
        // the LP/HP and BP modes one stage or band to a core.
        {"five_lphp_two_stages", five, {{"VCF", "Stages", 1.0f}, {"VCF", "Res", 70.0f}}},
        {"nine_lphp_three_stages",
         {{40.0f}, {43.0f}, {47.0f}, {50.0f}, {54.0f}, {57.0f}, {61.0f}, {64.0f}, {68.0f}},
         {{"VCF", "Stages", 2.0f}, {"VCF", "Res", 85.0f}, {"VCF", "MixSp", 30.0f}}},
        {"five_bp", five, {{"VCF", "VCFMode", 1.0f}}},
        {"five_bp_two_stages", five, {{"VCF", "VCFMode", 1.0f}, {"VCF", "Stages", 1.0f}, {"VCF", "Res", 60.0f}}},
        {"nine_bp_three_stages",
         {{40.0f}, {43.0f}, {47.0f}, {50.0f}, {54.0f}, {57.0f}, {61.0f}, {64.0f}, {68.0f}},
         {{"VCF", "VCFMode", 1.0f}, {"VCF", "Stages", 2.0f}, {"VCF", "MixSp", 40.0f}, {"VCF", "KeyFol", 100.0f}}},
        {"five_newton_one_stage", five, {{"VCF", "VCFMode", 2.0f}, {"VCF", "Stages", 0.0f}, {"VCF", "Res", 60.0f}}},
        {"five_newton_two_stages", five, {{"VCF", "VCFMode", 2.0f}, {"VCF", "Stages", 2.0f}}},
        // BP's bands at the top of the cutoff range with much resonance, where the upper band's
        // solve does not converge within its iterations: each band takes its own count.
        {"five_bp_two_stages_at_the_top",
         five,
         {{"VCF", "VCFMode", 1.0f}, {"VCF", "Stages", 1.0f}, {"VCF", "Cutoff", 150.0f}, {"VCF", "Res", 95.0f},
          {"VCF", "MixSp", 60.0f}}},
        {"five_bp_three_stages_at_the_top",
         five,
         {{"VCF", "VCFMode", 1.0f}, {"VCF", "Stages", 2.0f}, {"VCF", "Cutoff", 150.0f}, {"VCF", "Res", 100.0f},
          {"VCF", "MixSp", 100.0f}}},
        {"five_lphp_at_the_top", five, {{"VCF", "Cutoff", 150.0f}, {"VCF", "Res", 100.0f}}},
    };
}

class GroupedVoices : public ::testing::TestWithParam<ChordCase>
{
};
} // namespace

TEST_P(GroupedVoices, SoundAsTheVoicesRenderedOneByOne)
{
    const ChordCase& c = GetParam();
    const ReferenceCase chord{c.name, with(kAllSources, c.settings)};
    const std::vector<float> alone = renderCase(chord, {}, {.notes = c.notes, .skipGrouping = true});
    const std::vector<float> grouped = renderCase(chord, {}, {.notes = c.notes});
    ASSERT_EQ(alone.size(), grouped.size());
    // The state-variable modes' shared cores stop each lane where it converges, as the voice's
    // own core does, with the same operations: every bit as alone. The LP+HP sections' pairs
    // iterate until their slower network converges, so their samples stay within the
    // solver's tolerance of the voices' own renders, which a resonant filter carries on.
    if (c.name.find("newton") == std::string::npos)
    {
        EXPECT_EQ(alone, grouped) << c.name;
        return;
    }
    EXPECT_LT(errorDb(alone, grouped), -80.0) << c.name;
    double largest = 0.0;
    for (std::size_t i = 0; i < alone.size(); ++i)
        largest = std::max(largest, std::fabs(static_cast<double>(grouped[i]) - alone[i]));
    EXPECT_LT(20.0 * std::log10(largest + 1e-30), -75.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Engine, GroupedVoices, ::testing::ValuesIn(chordCases()),
                         [](const ::testing::TestParamInfo<ChordCase>& info) { return info.param.name; });

namespace
{
// Engines that ran before in the same process leave nothing behind but the white stream,
// which all noise voices of all engines share by design: with the stream restarted at the
// same value, a configuration renders the same bits after other engines as it did first.
struct InstanceCase
{
    std::string name;
    std::vector<Setting> settings;
    std::vector<Note> notes = {{kKey}};
    bool avx2 = false;
};

void PrintTo(const InstanceCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<InstanceCase> instanceCases()
{
    // Filter FM from the feedback, LFO 1 on the cutoff, the sub and the noise heard.
    const std::vector<Setting> feedbackFm = with(kAllSources, {{"VCF", "FFMsrc", 1.0f},
                                                               {"VCF", "FFMDpt", 40.0f},
                                                               {"VCF", "FM1src", 15.0f},
                                                               {"VCF", "FM1", 12.0f},
                                                               {"Mix", "Noise", -12.0f}});
    const std::vector<Note> chord = {{45.0f}, {52.0f}, {57.0f}, {61.0f}, {64.0f}};
    const std::vector<Setting> newton = with(feedbackFm, {{"VCF", "VCFMode", 2.0f}, {"VCF", "Stages", 1.0f}});
    return {
        {"feedback_fm_sse2", feedbackFm},
        {"feedback_fm_avx2", feedbackFm, {{kKey}}, true},
        {"feedback_fm_chord_sse2", feedbackFm, chord},
        {"feedback_fm_chord_avx2", feedbackFm, chord, true},
        {"newton_chord_sse2", newton, chord},
        {"newton_chord_avx2", newton, chord, true},
    };
}

// The bits of two renders: the index of the first sample that differs, or -1.
int firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int>(i);
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

class EngineInstances : public ::testing::TestWithParam<InstanceCase>
{
};
} // namespace

TEST_P(EngineInstances, RenderTheSameAfterOtherEnginesRan)
{
    const InstanceCase& c = GetParam();
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    if (Simd::chooseWide(c.avx2) != c.avx2) GTEST_SKIP() << "no AVX2 on this processor";
    const ReferenceCase target{c.name, c.settings};
    const std::vector<float> before = renderCase(target, {}, {.notes = c.notes});
    // Other engines in between: every filter mode and stage count, both register paths,
    // chords that fill both shared cores, the heavy voice.
    for (const ReferenceCase& other : referenceCases())
        if (other.name.rfind("filter_", 0) == 0 || other.name == "heavy")
            for (bool avx2 : {false, true})
            {
                Simd::chooseWide(avx2);
                renderCase(
                    other, {},
                    {.notes = {
                         {40.0f}, {43.0f}, {47.0f}, {50.0f}, {54.0f}, {57.0f}, {61.0f}, {64.0f}, {68.0f}}});
            }
    Simd::chooseWide(c.avx2);
    const std::vector<float> after = renderCase(target, {}, {.notes = c.notes});
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(firstDifference(before, after), -1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineInstances, ::testing::ValuesIn(instanceCases()),
                         [](const ::testing::TestParamInfo<InstanceCase>& info) { return info.param.name; });

namespace
{
// The richest voice a patch asks for: three stages of the LP+HP Newton filter under filter
// FM and both LFOs, both oscillators FM-modulated on morphed waveforms with sync, every
// mixer input on, the analog ring modulator with drive and two noise colours.
const std::vector<Setting> kHeaviestVoice = {{"VCF", "VCFMode", 2.0f},
                                             {"VCF", "Stages", 2.0f},
                                             {"VCF", "Res", 60.0f},
                                             {"VCF", "FFMDpt", 40.0f},
                                             {"VCF", "FM1src", 0.0f, nullptr, nullptr, "LFO1"},
                                             {"VCF", "FM1", 12.0f},
                                             {"VCF", "FM2src", 0.0f, nullptr, nullptr, "LFO2"},
                                             {"VCF", "FM2", 8.0f},
                                             {"VCF", "FEnvSrc", 0.0f},
                                             {"VCF", "FEnvDpt", 40.0f},
                                             {"VCO", "Wave1", 2.5f},
                                             {"VCO", "Wave2", 3.5f},
                                             {"VCO", "Tune2", 7.0f},
                                             {"VCO", "XMMode", 1.0f},
                                             {"VCO", "XMDpt", 30.0f},
                                             {"VCO", "syncMd", 1.0f},
                                             {"VCO", "Sync", 60.0f},
                                             {"VCO", "TMSrc1", 0.0f, nullptr, nullptr, "LFO2"},
                                             {"VCO", "TMDpt1", 0.5f},
                                             {"VCO", "TMSrc2", 0.0f, nullptr, nullptr, "Envelope 1"},
                                             {"VCO", "TMDpt2", 0.5f},
                                             {"VCO", "PWSrc", 0.0f, nullptr, nullptr, "LFO1"},
                                             {"VCO", "PWDpt", 20.0f},
                                             {"Mix", "osc1", 0.0f},
                                             {"Mix", "osc2", -6.0f},
                                             {"Mix", "oscSub", -6.0f},
                                             {"Mix", "Noise", -12.0f},
                                             {"Mix", "Ringm", -6.0f},
                                             {"Mix", "Feedb", -12.0f},
                                             {"NSE", "Mix", 2.5f},
                                             {"Ring", "RMmode", 1.0f},
                                             {"Ring", "Drv", 60.0f}};

struct DcCase
{
    const char* name;
    std::vector<Setting> settings;
};

void PrintTo(const DcCase& c, std::ostream* os)
{
    *os << c.name;
}

// The mean of a held chord's second after its first quarter second, at the rate: sixteen
// notes three semitones apart from key 40.
double heldChordDc(const std::vector<Setting>& settings, float rate)
{
    const int second = static_cast<int>(rate) / kBlock;
    std::vector<Note> chord;
    for (int v = 0; v < 16; ++v)
        chord.push_back({static_cast<float>(40 + 3 * v)});
    // Sixteen voices, one per note.
    const ReferenceCase c{"dc", with(settings, {{"VCC", "Voices", 7.0f}, {"VCC", "Voicing", 1.0f}}), rate};
    const std::vector<float> out = renderCase(c, {}, {.notes = chord, .blocks = second + second / 4});
    double sum = 0.0;
    const std::size_t from = static_cast<std::size_t>(second / 4) * kBlock;
    for (std::size_t i = from; i < out.size(); ++i)
        sum += out[i];
    return sum / static_cast<double>(out.size() - from);
}

std::vector<Setting> referenceSettings(const std::string& name)
{
    for (const ReferenceCase& c : referenceCases())
        if (c.name == name) return c.settings;
    ADD_FAILURE() << "no reference case " << name;
    return {};
}

class HeldChordDc : public ::testing::TestWithParam<DcCase>
{
};
} // namespace

// Under oscillator FM, oscillators 1 and 2 run oversampled by a factor that follows the rate
// and the sub oscillator, which divides oscillator 1, at the engine rate: unless the sub's
// phase leads by what oscillator 1 is early, the sub's phase against it, and with it the DC
// the nonlinear stages make of the mix, changes with the rate. A chord of the heavy patches
// moved from -0.02 of full scale at 48 kHz to -0.14 at 192 kHz (factor 1).
TEST_P(HeldChordDc, StaysTheSameAtEveryRate)
{
    // Twenty seconds of sixteen heavy voices, a third of them at 192 kHz: over three minutes
    // under the sanitizers, which the reference table's renders of the same paths already
    // run. What this checks is arithmetic, the same in every tree.
    if (kSanitized) GTEST_SKIP() << "a measurement of the render's output, run in the unsanitized trees";
    const DcCase& c = GetParam();
    const double at192 = heldChordDc(c.settings, 192000.0f);
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        const double dc = heldChordDc(c.settings, rate);
        EXPECT_NEAR(dc, at192, 0.01) << c.name << " at " << rate << " Hz";
    }
}

// The LP+HP filter's output clipper comes after the sections' DC blockers: where a resonant
// signal swings further one way than the other, the clipped output keeps an offset, which
// the voices' output DC blockers take away. The heavy chord held -0.14 of full scale without
// them, the heaviest -0.06; with them, under 0.004.
TEST_P(HeldChordDc, HasNoSteadyOffset)
{
    if (kSanitized) GTEST_SKIP() << "a measurement of the render's output, run in the unsanitized trees";
    const DcCase& c = GetParam();
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
        EXPECT_LT(std::fabs(heldChordDc(c.settings, rate)), 0.01) << c.name << " at " << rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Engine, HeldChordDc,
                         ::testing::Values(DcCase{"heaviest", kHeaviestVoice},
                                           DcCase{"heavy", referenceSettings("heavy")}),
                         [](const ::testing::TestParamInfo<DcCase>& info)
                         { return std::string(info.param.name); });

namespace
{
// The last sample at or above `db` dBFS from `from` on, in milliseconds after it (0 when none is).
double lastAtOrAbove(const std::vector<float>& x, std::size_t from, double db, float rate)
{
    const double level = std::pow(10.0, db / 20.0);
    std::size_t last = from;
    for (std::size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) >= level) last = i;
    return static_cast<double>(last - from) * 1000.0 / rate;
}
} // namespace

// The default patch's amplifier envelope releases with "Rel" 10: from the held level it aims
// at -1 and covers 99 % of the way there in 20 ms, so it reaches 0, and the voice silence,
// 20 ms * log(101) / log(100) = 20.04 ms after the note-off (the filter envelope closing
// beside it makes the first 30 dB fall faster than the level alone). A release that lost its
// aim below zero would trail on far beyond that; one that ran at another time scale would
// miss both windows.
TEST(DefaultPatchRelease, FallsToSilenceAlongTheEnvelopesCurve)
{
    constexpr double kSilentAtMs = 20.04;
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        const int half = static_cast<int>(rate) / kBlock / 2;
        const std::vector<float> out =
            renderCase({"default", {}, rate}, {}, {.blocks = 2 * half, .releaseBlock = half});
        const std::size_t release = static_cast<std::size_t>(half) * kBlock;
        float held = 0.0f;
        for (std::size_t i = release - static_cast<std::size_t>(rate / 50); i < release; ++i)
            held = std::max(held, std::fabs(out[i]));
        ASSERT_GT(held, 0.2f) << rate; // about -10 dBFS
        const double to40 = lastAtOrAbove(out, release, -40.0, rate);
        const double to60 = lastAtOrAbove(out, release, -60.0, rate);
        const double silent = lastAtOrAbove(out, release, -300.0, rate);
        EXPECT_GT(to40, 5.0) << rate;
        EXPECT_LT(to40, 14.5) << rate;
        EXPECT_GT(to60, 12.0) << rate;
        EXPECT_LT(to60, kSilentAtMs) << rate;
        // The voice falls silent a little before its level would reach 0 (1 to 1.4 ms).
        EXPECT_GT(silent, kSilentAtMs - 2.0) << rate;
        EXPECT_LT(silent, kSilentAtMs + 1.0) << rate;
        for (std::size_t i = release + static_cast<std::size_t>((kSilentAtMs + 1.0) * rate / 1000.0);
             i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f) << rate << " at " << i;
    }
}
