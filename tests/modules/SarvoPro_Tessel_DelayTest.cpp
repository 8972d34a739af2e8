/*
 * Renders test signals through the delay's processSlice and checks echo timing, routing by mode,
 * the mix law, stability at full feedback and the parameter hooks. Each rendering test sets
 * parameters by index on a Rig, passes delayKernel to render and measures peaks and energies in
 * the output. Positions are taken relative to the dry peak, so the delay of the oversampling round
 * trip cancels out. The last test works on parameter records and hooks without rendering.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_Name32.h"
#include "SarvoPro_DelayTestRig.h"
#include "modules/SarvoPro_Tessel_Delay.h"

namespace
{
using Rig = EffectRig<SarvoPro_Tessel_Delay>;

// These are the module's local parameter indices, so their order has to follow the parameter list.
// The base class has the first 12, and kLink (12) and kMDelay (13) exist only in the product's
// class.
enum Index
{
    kMode,
    kLDelay,
    kRDelay,
    kTimeScl,
    kWidth,
    kMix,
    kFeedBck,
    kHP,
    kLP,
    kWow,
    kDiffuse,
    kPan,
    kLink,
    kMDelay
};

// The returned lambda holds a reference to rig, so it must not outlive it. Instance and block are
// fetched anew at each call.
auto delayKernel(Rig& rig)
{
    return [&rig](std::int32_t blocks, const SarvoPro_EffectSlice& io)
    { Tessel_Delay::processSlice(*rig.module, rig.instance(), rig.block(), blocks, io); };
}

// A clean single-echo set-up: no wow, no diffusion, no feedback, chain L fully left.
void plainEcho(Rig& rig)
{
    // Mode, feedback and mix are overwritten here, so a test that needs other values sets them
    // after this call.
    rig.set(kMode, 0);
    rig.set(kWow, 0);
    rig.set(kDiffuse, 0);
    rig.set(kFeedBck, 0);
    rig.set(kWidth, 100);
    rig.set(kPan, 0);
    rig.set(kMix, 50);
}

// Host samples from the input to a synced echo: the synced oversampled time plus the five
// samples that the line read and the four diffuser stages add, at half the rate.
double echoHostSamples(double fraction, double rate, double tempo)
{
    // This is a whole note in samples at twice the host rate. At 48 kHz and 120 BPM it is 48000 *
    // 60 / 240 * 16 = 192000, so a quarter note gives 48000, and (48000 + 5) / 2 = 24002.5 host
    // samples.
    const double whole = rate * 60.0 / (2.0 * tempo) * 16.0;
    return (static_cast<double>(static_cast<float>(fraction * whole)) + 5.0) / 2.0;
}
} // namespace

TEST(SarvoPro_Tessel_Delay, SyncedEchoLandsOnItsSample)
{
    struct Case
    {
        const char* what;
        float rate;
        double tempo;
        int left;
        int link;
        int mid;
        double fraction;
        double effectiveTempo;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The left and mid columns are indices into the list of note values, for example 9 for 1/4 and
    // 2 for 1/16T. The fraction is the same length as part of a whole note. The last two rows have
    // no usable tempo and expect the result for 120 BPM.
    const Case cases[] = {
        {"1/4 at 120 BPM, 48 kHz", 48000.0f, 120.0, 9, 0, 0, 0.25, 120.0},
        {"1/8D at 100 BPM, 44.1 kHz", 44100.0f, 100.0, 7, 0, 0, 3.0 / 16.0, 100.0},
        {"1/16T at 120 BPM, 48 kHz", 48000.0f, 120.0, 2, 0, 0, 1.0 / 24.0, 120.0},
        {"1/16 at 90 BPM, 96 kHz", 96000.0f, 90.0, 3, 0, 0, 1.0 / 16.0, 90.0},
        {"linked: Mid Delay 1/4 wins over 1/64", 48000.0f, 120.0, 0, 1, 9, 0.25, 120.0},
        {"host tempo 0 counts as 120 BPM", 48000.0f, 0.0, 9, 0, 0, 0.25, 120.0},
        {"no usable host tempo counts as 120 BPM", 48000.0f, nan, 9, 0, 0, 0.25, 120.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig("Dly: Delay", c.rate);
        rig.tempo = c.tempo;
        plainEcho(rig);
        rig.set(kLDelay, static_cast<float>(c.left));
        rig.set(kLink, static_cast<float>(c.link));
        rig.set(kMDelay, static_cast<float>(c.mid));
        const double expected = echoHostSamples(c.fraction, c.rate, c.effectiveTempo);
        const std::size_t at = 1000;
        // The extra 4096 samples leave room for the impulse offset of 1000 and for the energy
        // window around the echo.
        const auto length = static_cast<std::size_t>(expected) + 4096;
        Stereo inL = impulse(length, at), inR(length, 0.0f), outL, outR;
        rig.render(inL, inR, outL, outR, delayKernel(rig));

        const double dry = peakPosition(outL, at, at + 64);
        // The search starts 1000 samples after the impulse, past the dry peak. The shortest echo
        // in the table comes after 4002.5 samples, so it is not skipped.
        const double echo = peakPosition(outL, at + 1000, length);
        EXPECT_NEAR(echo - dry, expected, 0.25);
        // Mix 50: wet gain 0.25 against dry gain 0.75.
        const double ratio =
            energy(outL, static_cast<std::size_t>(echo) - 48, static_cast<std::size_t>(echo) + 48) /
            energy(outL, at - 48, at + 48);
        // Energy goes with the square of the gain, so a gain ratio of 1/3 appears as about 0.111.
        EXPECT_NEAR(ratio, (0.25 / 0.75) * (0.25 / 0.75), 0.006);
        EXPECT_LT(energy(outR, 0, length), 1e-12); // chain L is fully left
        for (float v : outL)
            ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(SarvoPro_Tessel_Delay, ModesRouteTheRepeats)
{
    // Left delay 1/8, right delay 1/4 at 120 BPM, 48 kHz, feedback 50 %: an impulse on the
    // left input repeats on each side at these host positions with these energies (relative
    // to the first repeat listed for the side).
    struct Peak
    {
        int side; // 0 left, 1 right
        double position;
        double relativeEnergy;
    };
    struct Case
    {
        const char* what;
        int mode;
        std::vector<Peak> peaks;
        std::vector<std::pair<int, double>> silentAt;
    };
    // Each pass through a line adds its 2.5 extra host samples again. The second left repeat in
    // Stereo mode is therefore expected at 24005, not at twice 12000.
    const double l = 12002.5, r = 24002.5, loopR = 24002.5, loopL = 12002.5;
    // Feedback of 50 % halves the amplitude per pass, which leaves 0.25 of the energy, then
    // 0.0625. For each side the peak with energy 1.0 has to come first, because the later ones are
    // divided by it.
    const Case cases[] = {
        {"Stereo: the left line repeats on the left only",
         0,
         {{0, l, 1.0}, {0, l + loopL, 0.25}, {0, l + 2 * loopL, 0.0625}},
         {{1, r}}},
        {"Ping-Pong: the right line recirculates and the left one echoes each of its repeats",
         1,
         {{1, r, 1.0}, {1, r + loopR, 0.25}, {0, l, 1.0}, {0, l + loopR, 0.25}},
         {{0, l + loopL}}},
        {"Pong-Ping: the roles are swapped",
         2,
         {{0, l, 1.0}, {0, l + loopL, 0.25}, {1, r, 1.0}, {1, r + loopL, 0.25}},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig("Dly: Delay");
        plainEcho(rig);
        rig.set(kMode, static_cast<float>(c.mode));
        rig.set(kLDelay, 6);
        rig.set(kRDelay, 9);
        rig.set(kFeedBck, 50);
        const std::size_t at = 64, length = 64 * 1200;
        Stereo inL = impulse(length, at), inR(length, 0.0f), outL, outR;
        rig.render(inL, inR, outL, outR, delayKernel(rig));
        const Stereo* side[2] = {&outL, &outR};
        const double dry = peakPosition(outL, at, at + 64); // the oversampling round trip's own delay
        double first[2] = {0, 0};
        for (const Peak& p : c.peaks)
        {
            const Stereo& x = *side[p.side];
            const auto centre = static_cast<std::size_t>(dry + p.position);
            // The window of 40 samples either way keeps the search on the expected repeat, and the
            // tolerance then judges the position within it.
            EXPECT_NEAR(peakPosition(x, centre - 40, centre + 40) - dry, p.position, 0.3) << p.position;
            const double e = energy(x, centre - 48, centre + 48);
            if (p.relativeEnergy == 1.0)
                first[p.side] = e;
            else
                EXPECT_NEAR(e / first[p.side], p.relativeEnergy, 0.02 * p.relativeEnergy + 1e-4)
                    << p.position;
        }
        // Energy at these places would show a repeat sent to the wrong side or a line
        // recirculating when it should not.
        for (const auto& [s, position] : c.silentAt)
        {
            const auto centre = static_cast<std::size_t>(dry + position);
            EXPECT_LT(energy(*side[s], centre - 48, centre + 48), 1e-9) << position;
        }
    }
}

TEST(SarvoPro_Tessel_Delay, MixLaw)
{
    // Mix 0: exactly the dry signal of the oversampling round trip; Mix 100: no dry signal.
    Rig rig("Dly: Delay");
    plainEcho(rig);
    rig.set(kMix, 0);
    const std::size_t length = 64 * 40;
    Stereo inL(length), inR(length), outL, outR, refL, refR;
    // The sides carry different signals, so swapped or blended channels would not match the
    // reference.
    for (std::size_t i = 0; i < length; ++i)
    {
        inL[i] = std::sin(0.05f * static_cast<float>(i));
        inR[i] = std::cos(0.031f * static_cast<float>(i));
    }
    rig.render(inL, inR, outL, outR, delayKernel(rig));
    oversampledReference(inL, inR, refL, refR, 2);
    for (std::size_t i = 0; i < length; ++i)
    {
        // Exact equality is meant: at Mix 0 the wet path may not change even the last bit of the
        // dry signal.
        ASSERT_EQ(outL[i], refL[i]) << i;
        ASSERT_EQ(outR[i], refR[i]) << i;
    }

    Rig wet("Dly: Delay");
    plainEcho(wet);
    wet.set(kMix, 100);
    // The render is only 2560 samples long and ends well before the first echo, so whatever is
    // heard here would be leaked dry signal.
    wet.render(inL, inR, outL, outR, delayKernel(wet));
    EXPECT_LT(energy(outL, 0, length) + energy(outR, 0, length), 1e-12); // the echo is 0.5 s away
}

// Feeds an impulse every 480 samples, or 10 ms, for 8 seconds in each of the three modes. The two
// shortest delay settings make the signal go round the loop as often as possible.
TEST(SarvoPro_Tessel_Delay, FullFeedbackUnderImpulseTrainsStaysBounded)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        Rig rig("Dly: Delay");
        rig.set(kMode, static_cast<float>(mode));
        rig.set(kFeedBck, 100);
        rig.set(kDiffuse, 100);
        rig.set(kLP, 100);
        rig.set(kMix, 100);
        rig.set(kLDelay, 0);
        rig.set(kRDelay, 1);
        const std::size_t length = 48000 * 8;
        Stereo inL(length, 0.0f), inR(length, 0.0f), outL, outR;
        for (std::size_t i = 0; i < length; i += 480)
            inL[i] = inR[i] = 1.0f;
        rig.render(inL, inR, outL, outR, delayKernel(rig));
        float peak = 0.0f;
        for (std::size_t i = 0; i < length; ++i)
        {
            // This has to come before the peak is updated, because std::max compares with
            // less-than and would pass over a NaN without a trace.
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;
            peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
        }
        // The loop gain never exceeds 1, so repeats pile up no faster than the train adds them.
        EXPECT_LT(peak, 20.0f);
    }
}

TEST(SarvoPro_Tessel_Delay, ParametersAndLink)
{
    SarvoPro_Tessel_Delay product(nullptr, "Dly: Delay");
    Tessel_Delay base(nullptr, "Dly: Delay");
    EXPECT_EQ(base.numParameters, 12);
    EXPECT_EQ(product.numParameters, 14);
    EXPECT_STREQ(base.getLocalParameterInfo(5)->longName, "DryWetMix");
    EXPECT_STREQ(product.getLocalParameterInfo(5)->longName, "Mix");
    EXPECT_EQ(base.getLocalParameterInfo(1)->flags & kParam_AlwaysCallHook, 0u);
    EXPECT_NE(product.getLocalParameterInfo(1)->flags & kParam_AlwaysCallHook, 0u);

    const AM_Name32* names = nullptr;
    // The 14 names cover indices 0 to 13, the same upper limit that the hook applies to the mid
    // delay below.
    ASSERT_EQ(product.getValueNames(13, &names), 14);
    EXPECT_STREQ(names[2].c_str(), "1/16T");
    EXPECT_STREQ(names[13].c_str(), "1/2D");
    EXPECT_EQ(base.getValueNames(13, &names), 0);
    ASSERT_EQ(base.getValueNames(0, &names), 3);
    EXPECT_STREQ(names[1].c_str(), "Ping-Pong");
    EXPECT_EQ(product.getParameterPointer(14), nullptr); // no block yet, and out of range

    Rig rig("Dly: Delay");
    std::int32_t index = -1;
    EXPECT_FALSE(rig.module->getLinkedDelay(index));
    // The hook corrects the value in the update itself: 20 is cut to 13 here, and 5 becomes 1 for
    // the link switch.
    AM_ParameterUpdate change{13, 20.0f, 0.0f};
    rig.module->parameterChanged(change);
    EXPECT_EQ(change.value, 13.0f);
    EXPECT_EQ(rig.block().midDelay, 13);
    change = {12, 5.0f, 0.0f};
    rig.module->parameterChanged(change);
    EXPECT_EQ(change.value, 1.0f);
    rig.block().link = 1;
    // With link on, the index comes from midDelay, which the hook call above left at 13.
    ASSERT_TRUE(rig.module->getLinkedDelay(index));
    EXPECT_EQ(index, 13);
    EXPECT_EQ(rig.module->getParameterShortNames().back(), "MidDelay");
}
