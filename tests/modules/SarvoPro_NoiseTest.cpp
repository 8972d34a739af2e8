#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_FFT.h"
#include "ObjectLibrary/AM_Name32.h"
#include "modules/SarvoPro_NoiseImpl.h"
#include "modules/SvfCore.h"
#include "simd/SimdPath.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// One noise voice driven slice by slice, as the voice circuit runs it.
struct NoiseRig
{
    explicit NoiseRig(float mix, float volume = 50.0f, float rate = 48000.0f) : sampleRate(rate)
    {
        std::copy(std::begin(SarvoPro_NoiseImpl::kDefaultKvsc), std::end(SarvoPro_NoiseImpl::kDefaultKvsc),
                  std::begin(p.kvsc));
        p.mix = mix;
        p.volume = volume;
        p.keySource = 0;
        p.trigger = 0;
    }

    std::vector<float> render(std::size_t samples, const float* trigger = nullptr, bool bipolar = false)
    {
        std::vector<float> out(samples, 0.0f);
        SarvoPro_NoiseSlice io;
        io.sampleRate = sampleRate;
        io.trigger = trigger;
        io.triggerBipolar = bipolar;
        for (std::size_t pos = 0; pos + 64 <= samples; pos += 64)
        {
            io.output = out.data() + pos;
            voice->processSlice(4, p, io);
        }
        return out;
    }

    std::unique_ptr<SarvoPro_Noise_Voice> voice = std::make_unique<SarvoPro_Noise_Voice>();
    SarvoPro_NoiseParameters p{};
    float sampleRate;
};

double rms(const std::vector<float>& x, std::size_t from)
{
    double e = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return std::sqrt(e / static_cast<double>(x.size() - from));
}

// Averaged power spectrum (Hann window, 16384 points) of x at `rate`; band(f1, f2) is the
// mean power per bin between the two frequencies.
struct Spectrum
{
    Spectrum(const std::vector<float>& x, double sampleRate) : rate(sampleRate), power(kN / 2, 0.0)
    {
        AM_FFT fft;
        fft.reserveScratch();
        std::vector<float> frame(kN), out(kN);
        int frames = 0;
        for (std::size_t start = 4096; start + kN <= x.size(); start += kN / 2, ++frames)
        {
            for (int i = 0; i < kN; ++i)
                frame[i] = x[start + i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / kN));
            fft.forward(14, frame.data(), out.data());
            for (int k = 1; k < kN / 2; ++k)
                power[k] += static_cast<double>(out[k]) * out[k] +
                            static_cast<double>(out[kN / 2 + k]) * out[kN / 2 + k];
        }
        for (double& v : power)
            v /= frames;
    }
    double band(double f1, double f2) const
    {
        const auto k1 = static_cast<int>(f1 * kN / rate), k2 = static_cast<int>(f2 * kN / rate);
        double sum = 0.0;
        for (int k = k1; k <= k2; ++k)
            sum += power[k];
        return sum / (k2 - k1 + 1);
    }
    // Slope in dB per octave between third-octave bands around fa and fb.
    double slope(double fa, double fb) const
    {
        const double third = std::pow(2.0, 1.0 / 6.0);
        const double a = band(fa / third, fa * third), b = band(fb / third, fb * third);
        return 10.0 * std::log10(b / a) / std::log2(fb / fa);
    }
    static constexpr int kN = 16384;
    double rate;
    std::vector<double> power;
};
} // namespace

TEST(SarvoPro_Noise, ColourLevels)
{
    // Mix 4 Volume 50 is white noise of 0.8 times uniform [-1, 1); Mix 4.5 is half white,
    // half violet: 0.8 x[n] - 0.4 x[n-1].
    struct Case
    {
        float mix, volume, rate;
        double rms, peak;
    };
    const Case cases[] = {
        {4.0f, 50, 48000, 0.8 / std::sqrt(3.0), 0.8},
        {4.0f, 50, 44100, 0.8 / std::sqrt(3.0), 0.8},
        {4.0f, 100, 48000, 1.6 / std::sqrt(3.0), 1.6},
        {4.5f, 50, 48000, std::sqrt(0.8 / 3.0), 1.2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mix " << c.mix << " volume " << c.volume << " rate " << c.rate);
        NoiseRig rig(c.mix, c.volume, c.rate);
        const std::vector<float> out = rig.render(48000);
        EXPECT_NEAR(rms(out, 0), c.rms, 0.01 * c.rms);
        float peak = 0.0f;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, c.peak + 1e-6);
        EXPECT_GT(peak, 0.97 * c.peak);
    }
}

TEST(SarvoPro_Noise, ColourSpectraTilt)
{
    struct Case
    {
        const char* what;
        float mix;
        double fa, fb, slope, tolerance;
    };
    const Case cases[] = {
        {"White is flat", 4, 500, 8000, 0.0, 0.3},
        {"Violet rises 6 dB per octave", 5, 300, 2400, 6.0, 0.4},
        {"Red falls 6 dB per octave above 10 Hz", 2, 150, 1200, -6.0, 0.4},
        {"Pink falls between white and red over the band", 3, 50, 12800, -4.5, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NoiseRig rig(c.mix);
        const Spectrum s(rig.render(48000 * 8), 48000.0);
        EXPECT_NEAR(s.slope(c.fa, c.fb), c.slope, c.tolerance);
    }
    // Rumble lives below the audio band.
    NoiseRig rumble(1);
    const Spectrum r(rumble.render(48000 * 8), 48000.0);
    EXPECT_GT(10.0 * std::log10(r.band(10, 40) / r.band(200, 2000)), 30.0);
    // Static: the crackle's energy spreads over the whole band, with no dominant low end.
    NoiseRig crackle(6);
    const Spectrum st(crackle.render(48000 * 8), 48000.0);
    EXPECT_LT(std::fabs(10.0 * std::log10(st.band(1000, 4000) / st.band(8000, 16000))), 10.0);
}

TEST(SarvoPro_Noise, InternalRateStaysNear48kHz)
{
    struct Case
    {
        float rate;
        float internal;
    };
    for (const Case& c : {Case{96000, 48000}, Case{88200, 44100}, Case{192000, 48000}, Case{22050, 44100},
                          Case{32000, 64000}, Case{44100, 44100}})
    {
        SCOPED_TRACE(c.rate);
        NoiseRig rig(4, 50, c.rate);
        const std::vector<float> out = rig.render(static_cast<std::size_t>(c.rate) * 2);
        for (const auto& g : rig.voice->generators)
            EXPECT_EQ(g.rate, c.internal);
        if (c.rate > c.internal)
        {
            // Up-sampled: the band above the internal Nyquist frequency stays empty.
            const Spectrum s(out, c.rate);
            const double audio = s.band(2000, 0.4 * c.internal);
            const double above = s.band(0.6 * c.internal, 0.45 * c.rate);
            EXPECT_GT(10.0 * std::log10(audio / above), 30.0);
        }
        // The audible band keeps the density of white noise at the internal rate: the colour
        // is the same noise whatever the engine rate.
        const Spectrum s(out, c.rate);
        NoiseRig reference(4, 50, 48000);
        const Spectrum ref(reference.render(48000 * 2), 48000.0);
        const double density = s.band(1000, 8000) / c.rate, refDensity = ref.band(1000, 8000) / 48000.0;
        EXPECT_NEAR(10.0 * std::log10(density / refDensity), 10.0 * std::log10(48000.0 / c.internal), 0.5);
    }
}

TEST(SarvoPro_Noise, VolumeZeroAndRampIn)
{
    NoiseRig rig(4, 0);
    const std::vector<float> silent = rig.render(256);
    for (float v : silent)
        ASSERT_EQ(v, 0.0f);
    for (float w : rig.voice->weights)
        EXPECT_EQ(w, 0.0f);

    // Turned up, white fades in across the next render: sample i carries at most weight
    // (i + 1) / 64 of the full 0.8.
    rig.p.volume = 50;
    const std::vector<float> ramp = rig.render(128);
    for (int i = 0; i < 64; ++i)
        ASSERT_LE(std::fabs(ramp[i]), 0.8f * static_cast<float>(i + 1) / 64.0f + 1e-6f) << i;
    float late = 0.0f;
    for (int i = 64; i < 128; ++i)
        late = std::max(late, std::fabs(ramp[i]));
    EXPECT_GT(late, 0.5f);
    EXPECT_NEAR(rig.voice->weights[3], 0.5f, 1e-6f);
}

TEST(SarvoPro_Noise, TriggerSplitKeepsTheStream)
{
    // A unipolar trigger rising at sample 32 splits the slice; with the weights settled the
    // samples are those of the unsplit slice.
    float rises[16] = {};
    for (int i = 8; i < 16; ++i)
        rises[i] = 1.0f;
    const float quiet[16] = {};
    auto slice = [&quiet](NoiseRig& rig, const float* trigger)
    {
        SarvoPro_Noise_Voice::whiteState().store(777u);
        rig.render(64, quiet); // first slice: the weights jump to their targets
        SarvoPro_Noise_Voice::whiteState().store(12345u);
        return rig.render(64, trigger);
    };
    NoiseRig plain(3.5f), split(3.5f);
    const std::vector<float> a = slice(plain, quiet);
    const std::vector<float> b = slice(split, rises);
    EXPECT_TRUE(split.voice->open);
    EXPECT_FALSE(plain.voice->open);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(a[i], b[i]) << i;

    // With a volume change in the same slice, each part ramps to the target on its own: the
    // first part reaches the full weight at the split.
    NoiseRig ramping(4, 0);
    ramping.render(64, quiet);
    ramping.p.volume = 50;
    const std::vector<float> r = ramping.render(64, rises);
    for (int i = 0; i < 32; ++i)
        ASSERT_LE(std::fabs(r[i]), 0.8f * static_cast<float>(i + 1) / 32.0f + 1e-6f) << i;
    EXPECT_NEAR(ramping.voice->weights[3], 0.5f, 1e-6f);
}

TEST(SarvoPro_Noise, WhiteStreamGivesTheGeneratorsStepsForAnyLength)
{
    // The stream is drawn several values at a time (eight to an AVX register where AVX2 is
    // in use, four to an SSE2 one otherwise, the rest one by one); every value and the
    // state left behind must be those of the generator's single steps, whatever the length
    // and start state, on either register path.
    const auto step = [](std::uint32_t& s)
    {
        s = s * 1645983751u - 483207709u;
        return std::bit_cast<float>((s & 0x7FFFFFu) | 0x40000000u) - 3.0f;
    };
    const std::uint32_t starts[] = {0u, 1u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    const std::int32_t lengths[] = {
        0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 63, 64, 65, SarvoPro_Noise_Voice::kMaxInternal,
        2 * SarvoPro_Noise_Voice::kMaxInternal - 1};
    struct KeepRegisters // the register path in use before, back even after a failed assertion
    {
        Simd::Path avx2 = Simd::path();
        ~KeepRegisters() { Simd::choose(avx2); }
    } keep;
    for (const bool avx2 : {false, true})
    {
        if (Simd::chooseWide(avx2) != avx2) continue; // no AVX2 on this processor
        for (const std::uint32_t start : starts)
            for (const std::int32_t n : lengths)
            {
                std::vector<float> got(static_cast<std::size_t>(n) + 1, -7.0f);
                SarvoPro_Noise_Voice::whiteState().store(start);
                SarvoPro_Noise_Voice::generateWhite(got.data(), n);
                std::uint32_t s = start;
                for (std::int32_t i = 0; i < n; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[static_cast<std::size_t>(i)]),
                              std::bit_cast<std::uint32_t>(step(s)))
                        << "start " << start << " length " << n << " value " << i << " avx2 " << avx2;
                EXPECT_EQ(got[static_cast<std::size_t>(n)], -7.0f) << "written past the end, length " << n;
                EXPECT_EQ(SarvoPro_Noise_Voice::whiteState().load(), s)
                    << "start " << start << " length " << n;
                // An unheard voice moves the stream on without drawing: the same state.
                SarvoPro_Noise_Voice::whiteState().store(start);
                SarvoPro_Noise_Voice::skipWhite(n);
                EXPECT_EQ(SarvoPro_Noise_Voice::whiteState().load(), s)
                    << "skipped from " << start << " length " << n;
            }
    }
}

// A slice the mixer will not read: zeros out, the colours' state kept for when it is heard
// again, and the white stream where the render would have left it (the rumble draws a
// second row), so every other voice draws the values it would. Rates with an internal rate
// above, at and below the engine's.
TEST(SarvoPro_Noise, AnUnheardSliceWritesZerosKeepsTheColoursAndMovesTheStreamOn)
{
    for (const float rate : {24000.0f, 48000.0f, 96000.0f})
        for (const float mix : {1.4f, 3.0f, 5.6f}) // rumble and red; pink; violet and static
        {
            NoiseRig heard(mix, 50.0f, rate), unheard(mix, 50.0f, rate);
            SarvoPro_Noise_Voice::whiteState().store(99u);
            heard.render(256);
            SarvoPro_Noise_Voice::whiteState().store(99u);
            unheard.render(256);
            unheard.p.volume = heard.p.volume = 30.0f; // a ramp due in the unheard slices

            SarvoPro_Noise_Voice::Generator kept[SarvoPro_Noise_Voice::kNumColours];
            std::copy(std::begin(unheard.voice->generators), std::end(unheard.voice->generators), kept);
            SarvoPro_Noise_Voice::whiteState().store(4242u);
            heard.render(192);
            const std::uint32_t after = SarvoPro_Noise_Voice::whiteState().load();
            SarvoPro_Noise_Voice::whiteState().store(4242u);
            std::vector<float> out(192, 1.0f);
            SarvoPro_NoiseSlice io;
            io.sampleRate = rate;
            io.unheard = true;
            for (int pos = 0; pos < 192; pos += 64)
            {
                io.output = out.data() + pos;
                unheard.voice->processSlice(4, unheard.p, io);
            }
            EXPECT_EQ(SarvoPro_Noise_Voice::whiteState().load(), after) << rate << " " << mix;
            for (float v : out)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(v), 0u) << rate << " " << mix;
            for (int k = 0; k < SarvoPro_Noise_Voice::kNumColours; ++k)
            {
                EXPECT_EQ(unheard.voice->weights[k], heard.voice->weights[k]) << k;
                const SarvoPro_Noise_Voice::Generator &g = unheard.voice->generators[k], &was = kept[k];
                EXPECT_EQ(g.redOut, was.redOut) << k;
                EXPECT_EQ(g.counter, was.counter) << k;
                EXPECT_EQ(g.z, was.z) << k;
                EXPECT_EQ(g.hpOut, was.hpOut) << k;
            }

            // Heard again, it goes on from where it stood, at the level the heard voice has (a
            // wide margin: the low colours wander over any stretch of this length).
            const std::vector<float> a = heard.render(32768), b = unheard.render(32768);
            EXPECT_NEAR(20.0 * std::log10(rms(b, 0) / rms(a, 0)), 0.0, 3.0) << rate << " " << mix;
        }
}

TEST(SarvoPro_Noise, MixTextAndZoneCurves)
{
    SarvoPro_NoiseImpl module(nullptr, "NSE: Noise");
    struct Text
    {
        float value;
        std::int32_t option;
        const char* expected;
    };
    const Text texts[] = {
        {4.0f, 0, "White"},
        {4.5f, 0, "White    v    Violet"},
        {1.1f, 0, "Rumble <       Red"},
        {5.9f, 0, "Violet       > Static"},
        {6.0f, 0, "Static"},
        {4.5f, 2, ""}, // the generic converter's plain number
        {4.5f, 4, ""},
    };
    for (const Text& t : texts)
        EXPECT_EQ(std::string(module.valueToString(2, t.value, t.option).text()), t.expected) << t.value;
    EXPECT_EQ(std::string(module.valueToString(3, 50.0f, 0).text()), "");
    EXPECT_STREQ(SarvoPro_NoiseImpl::colourNames()[2].c_str(), "Pink");
    EXPECT_EQ(module.getLocalParameterInfo(2)->displayVariants[0], 12);

    struct Point
    {
        std::uint32_t x;
        float value;
    };
    const std::uint32_t positions = (0u << 24) | (48u << 16) | (72u << 8) | 127u;
    const std::uint32_t levels = (0u << 24) | (127u << 16) | (127u << 8) | 0u;
    for (const Point& pt : {Point{0, 0.0f}, Point{24, 0.5f}, Point{48, 1.0f}, Point{60, 1.0f},
                            Point{72, 1.0f}, Point{99, 0.5f}, Point{127, 0.0f}})
        EXPECT_NEAR(SarvoPro_Noise_Voice::curveValue(positions, levels, pt.x), pt.value, 0.011f) << pt.x;
    for (std::uint32_t x = 0; x < 128; ++x)
    {
        ASSERT_EQ(SarvoPro_Noise_Voice::curveValue(SarvoPro_NoiseImpl::kDefaultKvsc[0],
                                                   SarvoPro_NoiseImpl::kDefaultKvsc[1], x),
                  1.0f);
        ASSERT_EQ(SarvoPro_Noise_Voice::curveValue(SarvoPro_NoiseImpl::kDefaultKvsc[2],
                                                   SarvoPro_NoiseImpl::kDefaultKvsc[3], x),
                  1.0f);
    }

    // A zone curve scales the voice: key 24 on the curve above gives half the level.
    NoiseRig zoned(4);
    zoned.p.kvsc[0] = positions;
    zoned.p.kvsc[1] = levels;
    SarvoPro_NoiseSlice io;
    std::vector<float> out(64 * 200);
    io.key = 24;
    for (std::size_t pos = 0; pos < out.size(); pos += 64)
    {
        io.output = out.data() + pos;
        zoned.voice->processSlice(4, zoned.p, io);
    }
    EXPECT_NEAR(rms(out, 0), 0.5 * 0.8 / std::sqrt(3.0), 0.02 * 0.4 / std::sqrt(3.0));
}

TEST(SarvoPro_Noise, ConnectingWritesDefaultZonesAndBuildsVoices)
{
    auto module = std::make_unique<SarvoPro_NoiseImpl>(nullptr, "NSE: Noise");
    EXPECT_EQ(module->getStateSize(), SarvoPro_NoiseImpl::kVoiceOffset + 2 * module->getVoiceSize());
    const std::int64_t stateBytes = module->computeStateTotal();
    module->computeParameterTotal();
    std::vector<std::uint8_t> state(static_cast<std::size_t>(stateBytes + 16)), params(64, 0xAB);
    std::uint8_t* s = state.data() + (16 - reinterpret_cast<std::uintptr_t>(state.data()) % 16) % 16;
    std::uint8_t* p = params.data() + (16 - reinterpret_cast<std::uintptr_t>(params.data()) % 16) % 16;
    module->assignMemory(&s, &p, nullptr);
    module->update();
    EXPECT_EQ(module->getConstructedVoices(), 1);
    const auto* block = reinterpret_cast<const SarvoPro_NoiseParameters*>(module->parameterBlock);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(block->kvsc[i], SarvoPro_NoiseImpl::kDefaultKvsc[i]);
    EXPECT_EQ(module->getParameterData(1), static_cast<void*>(module->parameterBlock));
    const std::uint32_t zones[4] = {1, 2, 3, 4};
    std::int32_t index = 1;
    module->setParameterComplex(index, zones, 16);
    EXPECT_EQ(block->kvsc[3], 4u);
    EXPECT_EQ(module->getGateSource(), -1); // no module of this lone tree offers "Gate"
    module.reset();                         // voices are destroyed while their memory lives
}

TEST(SarvoPro_Noise, PinkAtRestGivesTheSameSamplesInCallsOfAnyLength)
{
    // Pink's rows are picked by a running count, and a weight at rest steps through it two
    // or four samples at a time from suitable counts (one by one otherwise): renders of
    // any lengths, starting the steps at every count, must give the samples of one long
    // render from the same stream.
    const std::int32_t pieces[] = {1, 2, 6, 1, 3, 9, 4, 11, 2, 2, 5, 64, 7, 13, 3, 1, 17, 8, 90};
    std::int32_t total = 0;
    for (const std::int32_t n : pieces)
        total += n;
    const auto run = [](bool split, std::int32_t length, const std::int32_t* lengths, std::size_t count)
    {
        NoiseRig rig(3.0f);
        SarvoPro_Noise_Voice::whiteState().store(4242u);
        rig.render(64); // the first slice sets the weights at their targets
        std::vector<float> out(static_cast<std::size_t>(length), 0.0f);
        if (!split)
            rig.voice->render(length, out.data());
        else
            for (std::size_t k = 0, at = 0; k < count; at += static_cast<std::size_t>(lengths[k]), ++k)
                rig.voice->render(lengths[k], out.data() + at);
        return out;
    };
    const std::vector<float> whole = run(false, total, pieces, std::size(pieces));
    const std::vector<float> split = run(true, total, pieces, std::size(pieces));
    for (std::int32_t i = 0; i < total; ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(split[i]), std::bit_cast<std::uint32_t>(whole[i])) << "sample " << i;
    EXPECT_GT(rms(whole, 0), 0.01);
}

TEST(SarvoPro_Noise, ColoursAtRestGiveTheSameBitsOnEitherRegisterPath)
{
    // The weighted sums of the colours at rest run eight lanes at a time on AVX2 registers:
    // pink, white and both together, in renders of lengths that eight does not divide,
    // give the bits of the plain path.
    struct KeepRegisters
    {
        Simd::Path avx2 = Simd::path();
        ~KeepRegisters() { Simd::choose(avx2); }
    } keep;
    if (!Simd::chooseWide(true)) GTEST_SKIP() << "no AVX2 on this processor";
    const std::int32_t lengths[] = {64, 13, 7, 1, 40, 9, 100, 3};
    for (const float mix : {3.0f, 4.0f, 3.5f})
    {
        std::vector<float> out[2];
        for (const bool avx2 : {false, true})
        {
            Simd::chooseWide(avx2);
            NoiseRig rig(mix);
            SarvoPro_Noise_Voice::whiteState().store(99u);
            rig.render(64);
            for (const std::int32_t n : lengths)
            {
                std::vector<float> part(static_cast<std::size_t>(n));
                rig.voice->render(n, part.data());
                out[avx2].insert(out[avx2].end(), part.begin(), part.end());
            }
        }
        ASSERT_EQ(out[0].size(), out[1].size());
        for (std::size_t i = 0; i < out[0].size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(out[1][i]), std::bit_cast<std::uint32_t>(out[0][i]))
                << "mix " << mix << ", sample " << i;
    }
}

// Each colour against its own formula, evaluated here on its own in double precision from
// the same white stream: Mix on a whole colour (the others silent), Volume 50, at 48 kHz,
// where the colours run at the engine's rate. The weights sit at their targets from the
// note's first slice, so every sample is w times the colour's filter output.
TEST(SarvoPro_Noise, EachColourFollowsItsFormulaSampleBySample)
{
    constexpr double a = 48000.0;
    constexpr double b = 50.0 * 0.01; // Volume 50, flat zones
    const auto white = [](std::uint32_t& s)
    {
        s = s * 1645983751u - 483207709u;
        return static_cast<double>(std::bit_cast<float>((s & 0x7FFFFFu) | 0x40000000u) - 3.0f);
    };
    struct Colour
    {
        const char* name;
        float mix;
        // The colour's value for one white sample x, with its filter state kept between calls.
        std::function<double(double)> formula;
    };
    const double g10 = std::tan(31.415928 / a);
    const double c1 = g10 / (g10 + 1.0), c2 = (g10 - 1.0) / (g10 + 1.0);
    double redIn = 0.0, redOut = 0.0;
    double pinkP = 0.0, pinkQ = 0.0;
    double pinkRows[11] = {};
    std::uint32_t pinkCount = 0;
    double violetPrev = 0.0;
    const double omega = 132541.40625 / a, q = 2.0 - std::cos(omega), pole = q - std::sqrt(q * q - 1.0),
                 one = 1.0 - pole, staticGain = 1.0 / std::sqrt(one);
    double staticZ = 0.0, staticZPrev = 0.0, staticY = 0.0;
    const Colour colours[] = {
        {"Red", 2.0f,
         [&](double x)
         {
             const double y = (redIn + x) * c1 - redOut * c2;
             redIn = x;
             redOut = y;
             return -16.0 * (3.2 * b) * y;
         }},
        {"Pink", 3.0f,
         [&](double x)
         {
             pinkP = pinkP - pinkQ + x;
             const int r = 2 + std::countr_zero((pinkCount & 255u) + 1u);
             ++pinkCount;
             pinkP -= pinkRows[r];
             pinkRows[r] = x;
             const double out = 0.125 * (1.6 * b) * pinkP;
             pinkP *= 0.99;
             pinkQ = x;
             return out;
         }},
        {"White", 4.0f, [&](double x) { return 1.6 * b * x; }},
        {"Violet", 5.0f,
         [&](double x)
         {
             const double r = 1.6 * b * x;
             const double out = r - violetPrev;
             violetPrev = r;
             return out;
         }},
        {"Static", 6.0f,
         [&](double x)
         {
             const double sign = x > 0.0 ? 1.0 : -1.0;
             const double v = 0.00012989804963581264 / ((std::fabs(x) * 0.999964 + 3.600002e-5) * sign);
             staticZ = v * one + pole * staticZ;
             const double e = staticZ - staticZPrev;
             staticZPrev = staticZ;
             staticY = e + 0.999 * staticY;
             return staticY * (2.986819 * b) * staticGain;
         }},
    };
    for (const Colour& colour : colours)
    {
        SCOPED_TRACE(colour.name);
        NoiseRig rig(colour.mix);
        SarvoPro_Noise_Voice::whiteState().store(20270102u);
        const std::vector<float> got = rig.render(4096);
        std::uint32_t s = 20270102u;
        double worst = 0.0, level = 0.0;
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            const double want = colour.formula(white(s));
            worst = std::max(worst, std::fabs(got[i] - want));
            level = std::max(level, std::fabs(want));
        }
        EXPECT_GT(level, 0.01) << "the colour sounds";
        EXPECT_LT(worst, 1e-4 * std::max(level, 1.0)) << "largest difference from the formula";
    }
}
