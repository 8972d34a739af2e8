/*
 * Renders test signals through the plate reverb's kernel and measures levels, tail energy, onset
 * times, limiter state and line lengths. ProductRig drives the variant with a single Mix
 * parameter, BaseRig the one with separate Dry and Wet levels; plateKernel turns either rig into
 * the callback that render takes. A test sets its parameters by Index first, then renders, then
 * examines the output or the rig's instance. Most compare two measurements, such as tail against
 * onset, so that they do not hang on an absolute level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SarvoPro_DelayTestRig.h"
#include "modules/SarvoPro_Lumen_Plate.h"

namespace
{
// The positions are the parameter indices given to rig.set, so their order must match the
// module's.
enum Index
{
    kPre,
    kDiff,
    kDamp,
    kDecay,
    kSize,
    // Index 5 is Mix on the product rig and Dry on the base rig. Index 6 exists on the base rig
    // only; the product answers null for it.
    kMixOrDry,
    kWet
};

// The returned callback holds the rig by reference, so the rig must outlive it. Block and instance
// are fetched anew for each slice.
template <class Rig>
auto plateKernel(Rig& rig)
{
    return [&rig](std::int32_t blocks, const SarvoPro_EffectSlice& io)
    {
        Lumen_Plate::Parameters& p = rig.block();
        // Dry and Wet have to be derived from Mix before the slice is processed. On the base rig
        // the step is compiled out, as it would overwrite the levels the test has set.
        if constexpr (std::is_same_v<Rig, EffectRig<SarvoPro_Lumen_Plate>>) SarvoPro_Lumen_Plate::applyMix(p);
        Lumen_Plate::processSlice(rig.instance(), p, blocks, io);
    };
}

using ProductRig = EffectRig<SarvoPro_Lumen_Plate>;
using BaseRig = EffectRig<Lumen_Plate>;
} // namespace

TEST(Lumen_Plate, MixLaw)
{
    struct Case
    {
        float mix, dry, wet;
    };
    // The points fit two broken lines. Dry stays at 100 up to Mix 35, then falls by 100/65 a
    // point: at 75 it is 100 - 40 * 1.53846 = 38.46. Wet rises by 0.8 a point up to 50, then by
    // 1.2: at 75 it is 40 + 25 * 1.2 = 70. Values outside 0 to 100 act as the nearer end.
    const Case cases[] = {{0, 100, 0},          {35, 100, 28}, {40, 92.307692f, 32}, {50, 76.923077f, 40},
                          {75, 38.461538f, 70}, {100, 0, 100}, {-5, 100, 0},         {130, 0, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mix);
        ProductRig rig("Rev: Reverb");
        AM_ParameterUpdate change{5, c.mix, 0.0f};
        rig.module->parameterChanged(change);
        EXPECT_NEAR(rig.block().dry, c.dry, 1e-3);
        EXPECT_NEAR(rig.block().wet, c.wet, 1e-3);
        EXPECT_EQ(rig.block().mix, std::clamp(c.mix, 0.0f, 100.0f));
        // The kernel derives the levels again from the stored Mix.
        rig.block().dry = rig.block().wet = -1.0f;
        // The levels were just set to -1, which no Mix yields, so they pass below only if this
        // call writes both.
        SarvoPro_Lumen_Plate::applyMix(rig.block());
        EXPECT_NEAR(rig.block().dry, c.dry, 1e-3);
        EXPECT_NEAR(rig.block().wet, c.wet, 1e-3);
    }
    ProductRig rig("Rev: Reverb");
    // Mix is not at byte 20, where a sixth packed float would lie, but at byte 28.
    EXPECT_EQ(rig.module->getParameterPointer(5), rig.module->parameterBlock + 28);
    EXPECT_EQ(rig.module->getParameterPointer(6), nullptr);
    EXPECT_EQ(rig.module->getParameterShortNames().back(), "Mix");
    EXPECT_EQ(rig.module->getParameterLabels().at("Diff"), "Diffuse");
}

TEST(Lumen_Plate, Mix40GivesItsDryAndWetLevels)
{
    // Diffusion 0 keeps the wet path silent for the first thousands of samples, so the early
    // output is the dry level alone; later the wet part is 32 % of a Wet 100 reverb's.
    const std::size_t length = 48000;
    Stereo inL(length, 0.0f), inR(length, 0.0f);
    for (std::size_t i = 0; i < length; i += 4000)
    {
        inL[i] = 1.0f;
        // The right impulses come 7 samples later, inverted and at half height, so right input
        // leaking into the left output would show.
        inR[i + 7] = -0.5f;
    }
    Stereo refL, refR;
    oversampledReference(inL, inR, refL, refR, 2);

    ProductRig product("Rev: Reverb");
    product.set(kDiff, 0);
    product.set(kMixOrDry, 40);
    Stereo outL, outR;
    product.render(inL, inR, outL, outR, plateKernel(product));

    BaseRig wetOnly("Rev: Reverb");
    wetOnly.set(kDiff, 0);
    // With Dry 0 and Wet 100 this render is the wet part alone, the yardstick for the product's
    // wet share.
    wetOnly.set(kMixOrDry, 0);
    wetOnly.set(kWet, 100);
    Stereo wetL, wetR;
    wetOnly.render(inL, inR, wetL, wetR, plateKernel(wetOnly));

    // Mix 40 lies 5 points above 35, where Dry starts to fall: 92.3077.
    const float dry = 100.0f - 5.0f * 1.5384616f;
    for (std::size_t i = 0; i < 1500; ++i)
        ASSERT_NEAR(outL[i], dry * 0.01f * refL[i], 1e-6) << i;
    double worst = 0.0, scale = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const double wetPart = outL[i] - dry * 0.01 * refL[i];
        worst = std::max(worst, std::fabs(wetPart - 0.32 * wetL[i]));
        scale = std::max(scale, std::fabs(0.32 * wetL[i]));
    }
    // Without this check a silent wet path would meet the error bound below.
    EXPECT_GT(scale, 1e-3);
    EXPECT_LT(worst, 1e-5 + 1e-4 * scale);
}

TEST(Lumen_Plate, DecayLawAndTail)
{
    // Energy of the tail 1.0 .. 1.5 s after an impulse, against the first half second.
    struct Case
    {
        // The ratio of tail to onset energy must lie from lowest to highest.
        float decay;
        float diffusion;
        double lowest, highest;
    };
    const Case cases[] = {
        {0, 100, 0.0, 1e-7},   // no recirculation: only the diffusers' short ringing
        {0, 0, 0.0, 1e-14},    // plain delays: silence once the longest tap has passed
        {50, 100, 1e-4, 0.05}, // a tail well below the onset
        {90, 100, 1e-3, 1.0},  // a long tail
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "decay " << c.decay << " diffusion " << c.diffusion);
        BaseRig rig("Rev: Reverb");
        rig.set(kDecay, c.decay);
        rig.set(kDiff, c.diffusion);
        rig.set(kMixOrDry, 0);
        rig.set(kWet, 100);
        const std::size_t length = 48000 * 3 / 2;
        Stereo inL = impulse(length, 0), inR = impulse(length, 0), outL, outR;
        rig.render(inL, inR, outL, outR, plateKernel(rig));
        const double onset = energy(outL, 0, 24000) + energy(outR, 0, 24000);
        const double tail = energy(outL, 48000, 72000) + energy(outR, 48000, 72000);
        // The onset is the divisor below; a silent render must stop here.
        ASSERT_GT(onset, 1e-4);
        EXPECT_GE(tail / onset, c.lowest);
        EXPECT_LE(tail / onset, c.highest);
    }
}

TEST(Lumen_Plate, PreDelayShiftsTheWetOnset)
{
    // Gives the index of the first left sample above 1 % of the peak, or -1 for a silent output.
    // The threshold follows the peak, so the result does not depend on the level.
    auto onset = [](float pre)
    {
        BaseRig rig("Rev: Reverb");
        rig.set(kPre, pre);
        rig.set(kMixOrDry, 0);
        rig.set(kWet, 100);
        const std::size_t length = 48000;
        Stereo inL = impulse(length, 0), inR = impulse(length, 0), outL, outR;
        rig.render(inL, inR, outL, outR, plateKernel(rig));
        // The comparison goes by magnitude but the element found keeps its sign, hence the fabs on
        // peak below.
        const double peak = *std::max_element(outL.begin(), outL.end(),
                                              [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        for (std::size_t i = 0; i < length; ++i)
            if (std::fabs(outL[i]) > 0.01 * std::fabs(peak)) return static_cast<double>(i);
        return -1.0;
    };
    const double zero = onset(0), hundred = onset(100), quarter = onset(250);
    // Taking off the onset at pre-delay 0 removes the reverb's own delay. What is left is the
    // parameter in milliseconds times 48 samples: 100 gives 4800, 250 gives 12000.
    EXPECT_NEAR(hundred - zero, 4800.0, 1.0);
    EXPECT_NEAR(quarter - zero, 12000.0, 1.0);
}

TEST(Lumen_Plate, LevelLimiterHoldsUnderImpulseTrains)
{
    // Full decay without damping is a lossless tank (but for the DC blockers); a dense train
    // of loud impulses piles energy up until the limiter in the modulated all-passes holds it.
    BaseRig rig("Rev: Reverb");
    rig.set(kDecay, 100);
    rig.set(kDamp, 0);
    rig.set(kDiff, 100);
    rig.set(kMixOrDry, 0);
    rig.set(kWet, 100);
    const std::size_t length = 48000 * 20;
    Stereo inL(length, 0.0f), inR(length, 0.0f), outL, outR;
    // One impulse every 48 samples is a thousand a second.
    for (std::size_t i = 0; i < length; i += 48)
        inL[i] = inR[i] = 4.0f;
    float lowestGain = 1.0f;
    auto kernel = plateKernel(rig);
    auto watching = [&](std::int32_t blocks, const SarvoPro_EffectSlice& io)
    {
        kernel(blocks, io);
        // The gains are read after the kernel has run, once a slice, and the lowest is kept, since
        // a gain may have recovered by the end of the render.
        lowestGain = std::min({lowestGain, rig.instance().modA.gain, rig.instance().modB.gain});
    };
    rig.render(inL, inR, outL, outR, watching);
    for (std::size_t i = 0; i < length; ++i)
        ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;
    EXPECT_LT(lowestGain, 1.0f);
    const double seconds10to15 = energy(outL, 48000 * 10, 48000 * 15);
    const double seconds15to20 = energy(outL, 48000 * 15, 48000 * 20);
    EXPECT_LT(seconds15to20, 1.05 * seconds10to15); // settled, not growing
    EXPECT_GT(seconds15to20, 0.0);
    EXPECT_LE(rig.instance().modA.level, 1.5f);
    EXPECT_LE(rig.instance().modB.level, 1.5f);
}

TEST(Lumen_Plate, SizeScalesEveryLine)
{
    struct Case
    {
        float size;
        float rate;
    };
    for (const Case& c : {Case{100, 48000}, Case{200, 44100}, Case{1, 96000}})
    {
        SCOPED_TRACE(c.size);
        BaseRig rig("Rev: Reverb", c.rate);
        rig.set(kSize, c.size);
        // Silence is enough, as only the line lengths are read afterwards.
        Stereo in(64, 0.0f), outL, outR;
        rig.render(in, in, outL, outR, plateKernel(rig));
        const float factor = 2.0f * c.size * 0.01f * c.rate / 29761.0f;
        // The order must match that of the instance's fixed lines. Lengths are cut down, not
        // rounded: size 1 at 96 kHz gives a factor of 0.0645, so 107 becomes 6.9 and then 6.
        const std::int32_t nominal[] = {142, 107, 379, 277, 4453, 4217, 1800, 2656, 3720, 3163};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(rig.instance().fixed[i].length, static_cast<std::int32_t>(nominal[i] * factor)) << i;
    }
}
