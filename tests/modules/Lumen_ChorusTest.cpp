/*
 * Renders the chorus through a test rig and checks its levels, tap delays, LFO rate, tap sweep,
 * stability and choice of process function against figures written out in the cases. The rendering
 * tests set parameters on a rig, then render with a callable that runs the slice code directly;
 * two of them wrap that callable to read the instance's phase or taps after each slice. They build
 * a new rig for each case, so no delay line or LFO phase carries over. Milliseconds become samples
 * at 48 kHz.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SarvoPro_DelayTestRig.h"
#include "modules/Lumen_Chorus.h"

namespace
{
using Rig = EffectRig<Lumen_Chorus>;

// The values are the parameter indices passed to the rig, so their order has to match the module's
// own parameter order.
enum Index
{
    kType,
    kRate,
    kDepth,
    kWet
};

// The returned callable holds the rig by reference, so the rig must outlive it. The type is read
// again from the block at each slice, so it follows whatever the rig has set.
auto chorusKernel(Rig& rig)
{
    return [&rig](std::int32_t blocks, const SarvoPro_EffectSlice& io)
    {
        Lumen_Chorus::processSlice(static_cast<Lumen_Chorus::Type>(rig.block().type), rig.instance(),
                                   rig.block(), blocks, io);
    };
}

// The step is in radians per sample: 0.03 is about 229 Hz at 48 kHz.
Stereo tone(std::size_t length, float step)
{
    Stereo x(length);
    for (std::size_t i = 0; i < length; ++i)
        x[i] = 0.5f * std::sin(step * static_cast<float>(i));
    return x;
}
} // namespace

TEST(Lumen_Chorus, WetAndDepthZeroGiveFixedLevels)
{
    // Output = gain x (the input's own oversampling round trip) wherever the taps read only
    // the sample just written or the wet gain is 0.
    struct Case
    {
        const char* what;
        int type;
        float depth;
        float wet;
        double gain;
    };
    // For "Ensemble" the dry part falls by 0.4 and the wet part rises by 2.1 over the full Wet
    // range: Wet 100 gives 0.6 + 2.1 = 2.7, Wet 50 gives 0.8 + 1.05 = 1.85.
    const Case cases[] = {
        {"Classic, Wet 0", 0, 50, 0, 0.707},
        {"Dramatic, Wet 0", 1, 50, 0, 0.707},
        {"Ensemble, Wet 0", 2, 50, 0, 1.0},
        {"Ensemble, Depth 0, Wet 100", 2, 0, 100, 1.0 - 0.4 + 2.1},
        {"Ensemble, Depth 0, Wet 50", 2, 0, 50, 1.0 - 0.2 + 1.05},
    };
    const std::size_t length = 64 * 60;
    // The two sides get different tones, so swapped or mixed channels would show.
    Stereo inL = tone(length, 0.03f), inR = tone(length, 0.011f), refL, refR, outL, outR;
    oversampledReference(inL, inR, refL, refR, 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig("Chrs: Chorus");
        rig.set(kType, static_cast<float>(c.type));
        rig.set(kDepth, c.depth);
        rig.set(kWet, c.wet);
        rig.render(inL, inR, outL, outR, chorusKernel(rig));
        for (std::size_t i = 0; i < length; ++i)
        {
            ASSERT_NEAR(outL[i], c.gain * refL[i], 2e-6) << i;
            ASSERT_NEAR(outR[i], c.gain * refR[i], 2e-6) << i;
        }
    }
}

TEST(Lumen_Chorus, DepthZeroLeavesTheFixedTapDelay)
{
    // "Classic" taps sit at 1.7 ms, "Dramatic" at 5 ms: the wet impulse arrives that long
    // after the dry one (plus the wet low-pass's few samples of group delay).
    struct Case
    {
        int type;
        double milliseconds;
        double wetScale;
    };
    for (const Case& c : {Case{0, 1.7, 1.007}, Case{1, 5.0, 0.707}})
    {
        SCOPED_TRACE(c.type);
        Rig rig("Chrs: Chorus");
        rig.set(kType, static_cast<float>(c.type));
        rig.set(kDepth, 0);
        rig.set(kWet, 100);
        const std::size_t at = 640, length = 64 * 40;
        Stereo inL = impulse(length, at), inR = impulse(length, at), outL, outR;
        rig.render(inL, inR, outL, outR, chorusKernel(rig));
        // The dry peak is searched in 32 samples only, well short of the nearest wet peak, which
        // comes 1.7 x 48 = 81.6 samples later.
        const double dry = peakPosition(outL, at, at + 32);
        // At 48 samples per millisecond the wet peak is due 81.6 or 240 samples after the dry one.
        // The search spans 20 samples either side, but the check allows only 2.
        const double wetAt = dry + c.milliseconds * 48.0;
        const double wet =
            peakPosition(outL, static_cast<std::size_t>(wetAt) - 20, static_cast<std::size_t>(wetAt) + 20);
        EXPECT_NEAR(wet - dry, c.milliseconds * 48.0, 2.0);
        // A steady level passes the low-pass whole: dry 0.707 plus the character's wet scale.
        Rig steady("Chrs: Chorus");
        steady.set(kType, static_cast<float>(c.type));
        steady.set(kDepth, 0);
        steady.set(kWet, 100);
        Stereo dc(length, 0.5f);
        steady.render(dc, dc, outL, outR, chorusKernel(steady));
        // The last sample is read, about 53 ms in, long after the 5 ms tap has filled. "Classic"
        // gives 0.5 x 1.714 = 0.857, "Dramatic" 0.5 x 1.414 = 0.707.
        EXPECT_NEAR(outL.back(), 0.5 * (0.707 + c.wetScale), 2e-3);
        EXPECT_NEAR(outR.back(), 0.5 * (0.707 + c.wetScale), 2e-3);
    }
}

TEST(Lumen_Chorus, RateLawIndependentOfSliceLength)
{
    EXPECT_NEAR(Lumen_Chorus::rateValue(0), 0.40, 0.01);
    EXPECT_NEAR(Lumen_Chorus::rateValue(100), 5.0, 0.02);
    struct Case
    {
        int type;
        float rate;
        int slice;
        double hzPerRateValue; // cycles per second of phase 1, in units of the rate value
    };
    // Slices of 16 to 64 samples must give the same speed, which fails if the phase moves by a
    // fixed amount per slice. "Ensemble" runs phase 1 at a quarter of the rate value.
    const Case cases[] = {
        {0, 50, 64, 1.0}, {0, 50, 16, 1.0},  {0, 50, 48, 1.0},  {1, 100, 32, 1.0},
        {1, 0, 16, 1.0},  {2, 50, 64, 0.25}, {2, 50, 16, 0.25}, {0, 100, 32, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " rate " << c.rate << " slice " << c.slice);
        Rig rig("Chrs: Chorus");
        rig.set(kType, static_cast<float>(c.type));
        rig.set(kRate, c.rate);
        const std::size_t length = 48000 * 4;
        Stereo in(length, 0.0f), outL, outR;
        // Count the phase's wraps and add the fraction left at the end.
        int wraps = 0;
        float last = 0.0f;
        auto kernel = chorusKernel(rig);
        auto counting = [&](std::int32_t blocks, const SarvoPro_EffectSlice& io)
        {
            kernel(blocks, io);
            const float now = rig.instance().phase[0];
            // A fall of the phase between two slices counts as one wrap. At 5 Hz a 64-sample slice
            // moves it by less than 0.007 of a cycle, so no wrap is missed.
            if (now < last) ++wraps;
            last = now;
        };
        rig.render(in, in, outL, outR, counting, c.slice);
        const double cycles = wraps + static_cast<double>(last);
        // The render lasts 4 seconds: rate 100 on type 0 expects 5.0 x 1.0 x 4 = 20 cycles, with a
        // tolerance of 0.21.
        const double expected = Lumen_Chorus::rateValue(c.rate) * c.hzPerRateValue * 4.0;
        EXPECT_NEAR(cycles, expected, 0.01 * expected + 0.01);
    }
}

TEST(Lumen_Chorus, DepthLawBoundsTheTaps)
{
    // Over a few LFO cycles each tap sweeps the span of its character (milliseconds).
    struct Case
    {
        int type;
        float depth;
        int tap;
        double low, high;
    };
    // For types 0 and 1 depth widens the sweep upward from a fixed low end: type 0 at 50 spans 1.7
    // to 1.7 + 4 ms. Taps 4 and 5 of type 2 scale as a whole instead, so 7 to 9 ms becomes 3.5 to
    // 4.5 ms at depth 50.
    const Case cases[] = {
        {0, 100, 0, 1.7, 9.7}, {0, 50, 1, 1.7, 5.7},  {1, 100, 0, 5.0, 20.0}, {1, 40, 1, 5.0, 11.0},
        {2, 100, 0, 1.0, 7.0}, {2, 100, 3, 1.0, 7.0}, {2, 100, 4, 7.0, 9.0},  {2, 50, 5, 3.5, 4.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " depth " << c.depth << " tap " << c.tap);
        Rig rig("Chrs: Chorus");
        rig.set(kType, static_cast<float>(c.type));
        rig.set(kRate, 100);
        rig.set(kDepth, c.depth);
        const std::size_t length = 48000 * 4;
        Stereo in(length, 0.0f), outL, outR;
        double lo = 1e9, hi = -1e9;
        auto kernel = chorusKernel(rig);
        int slices = 0;
        auto watching = [&](std::int32_t blocks, const SarvoPro_EffectSlice& io)
        {
            kernel(blocks, io);
            if (++slices < 4) return; // the taps glide from 0 to their first targets
            // Tap positions count samples at four times 48 kHz, so 192 of them make a millisecond.
            const double ms = rig.instance().tap[c.tap] / (48000.0 * 4.0 / 1000.0);
            lo = std::min(lo, ms);
            hi = std::max(hi, ms);
        };
        rig.render(in, in, outL, outR, watching);
        // The tolerance is 5 % of the span plus 0.01 ms, since taps are seen only once per slice
        // and may miss the exact turning point.
        EXPECT_NEAR(lo, c.low, 0.05 * (c.high - c.low) + 0.01);
        EXPECT_NEAR(hi, c.high, 0.05 * (c.high - c.low) + 0.01);
    }
}

TEST(Lumen_Chorus, WetFilterHoldsUnderImpulseTrainsAndHugeInput)
{
    for (int type : {0, 1, 2})
    {
        SCOPED_TRACE(type);
        Rig rig("Chrs: Chorus");
        rig.set(kType, static_cast<float>(type));
        rig.set(kDepth, 100);
        rig.set(kRate, 100);
        const std::size_t length = 48000 * 2;
        Stereo inL(length, 0.0f), inR(length, 0.0f), outL, outR;
        // An impulse comes every 97 samples, and every fiftieth, starting with the first, is a
        // million times larger.
        for (std::size_t i = 0; i < length; i += 97)
            inL[i] = inR[i] = (i / 97) % 50 == 0 ? 1.0e6f : 1.0f;
        rig.render(inL, inR, outL, outR, chorusKernel(rig));
        float peak = 0.0f;
        for (std::size_t i = 0; i < length; ++i)
        {
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;
            if (i > length / 2) peak = std::max(peak, std::fabs(outL[i]));
        }
        // The output is a bounded mix of the input: nothing rings beyond it.
        EXPECT_LT(peak, 4.0e6f);
        // The filter's state is checked too, because a non-finite value there would feed into
        // later samples.
        const Lumen_Chorus::WetFilter& f = rig.instance().filter;
        for (float s : {f.s1[0], f.s1[1], f.s2[0], f.s2[1]})
            EXPECT_TRUE(std::isfinite(s));
    }
}

TEST(Lumen_Chorus, TypeSelectsTheKernel)
{
    Rig rig("Chrs: Chorus");
    AM_ProcessKernel kernels[3];
    for (int t = 0; t < 3; ++t)
    {
        rig.set(kType, static_cast<float>(t));
        kernels[t] = rig.module->getProcessFunction(nullptr);
    }
    EXPECT_NE(kernels[0], kernels[1]);
    EXPECT_NE(kernels[1], kernels[2]);
    EXPECT_NE(kernels[0], kernels[2]);
    // Because the type picks the process function, its parameter must carry the flag that notifies
    // the module of a change.
    EXPECT_NE(rig.module->getLocalParameterInfo(kType)->flags & kParam_NotifyModule, 0u);
}
