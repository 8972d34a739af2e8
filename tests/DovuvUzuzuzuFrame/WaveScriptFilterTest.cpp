/*
 * Measures the filter from outside by feeding it sines or a constant and looking at the settled
 * output, and also checks the coefficients it computes. One helper sets up a filter and the other
 * measures its gain at a single frequency. Responses 0, 1 and 2 behave as low-pass, band-pass and
 * high-pass.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DovuvUzuzuzuFrame/WaveScriptFilter.h"

namespace
{

// The filter is taken by value, so the caller's state stays untouched. The peak is read only from
// the second half of the 0.2 seconds, after the start-up transient has died away.
double sineGain(WaveScriptFilter f, double freq, double fs)
{
    double peak = 0.0;
    const int n = static_cast<int>(fs * 0.2);
    for (int i = 0; i < n; ++i)
    {
        const float y = f.step(static_cast<float>(std::sin(2.0 * M_PI * freq * i / fs)));
        if (i > n / 2) peak = std::max(peak, std::fabs(static_cast<double>(y)));
    }
    return peak;
}

WaveScriptFilter make(int response, float pitch, float q, float gain, float rate = 44100.0f)
{
    WaveScriptFilter f;
    // The sample rate must come first, because process derives g from the pitch offset that
    // depends on it.
    f.setSampleRate(rate);
    WaveScriptFilter::process(f, response, pitch, q, gain);
    return f;
}

TEST(WaveScriptFilter, CutoffGainFollowsTheNote)
{
    EXPECT_NEAR(make(0, 69, 0.707f, 0).g, 0.031357f, 2e-6f);
    EXPECT_NEAR(make(0, 120, 0.707f, 0).g, 0.6807f, 2e-4f);
    WaveScriptFilter f48 = make(0, 69, 0.707f, 0, 48000.0f);
    // A higher rate lowers the offset by 12 * log2(48000 / 44100) = 1.47 semitones, from 12 to
    // 10.53.
    EXPECT_NEAR(f48.pitchOffset, 10.53f, 0.01f);
    EXPECT_NEAR(f48.g, std::tan(M_PI * 440.0 / 48000.0), 1e-4);
    EXPECT_FLOAT_EQ(make(0, 69, 0.707f, 0).pitchOffset, 12.0f);
}

TEST(WaveScriptFilter, ResponsesAndGain)
{
    float pitch = 69, q = 0.707f, gain = 6.0f;
    WaveScriptFilter f;
    WaveScriptFilter::process(f, 0, pitch, q, gain);
    // process writes back into its arguments: 6 dB comes out as 10^(6/40) = 1.41, the square root
    // of the amplitude ratio.
    EXPECT_NEAR(gain, std::pow(10.0, 6.0 / 40.0), 1e-4);
    EXPECT_NEAR(f.k, 1.0f / 0.707f, 1e-6f);

    const WaveScriptFilter lp = make(0, 69, 0.707f, 0);
    EXPECT_NEAR(sineGain(lp, 100.0, 44100.0), 1.0, 0.03);
    EXPECT_LT(sineGain(lp, 10000.0, 44100.0), 0.01);

    struct Case
    {
        int response;
        float expect; // settled output for a constant input 1
    };
    for (const Case& c : {Case{0, 1.0f}, Case{1, 0.0f}, Case{2, 0.0f}})
    {
        WaveScriptFilter f2 = make(c.response, 69, 0.707f, 0);
        float y = 0.0f;
        for (int i = 0; i < 20000; ++i)
            y = f2.step(1.0f);
        EXPECT_NEAR(y, c.expect, 1e-4f) << c.response;
    }
    // High-pass passes high frequencies; the band output peaks at the cutoff with the gain Q.
    EXPECT_NEAR(sineGain(make(2, 69, 0.707f, 0), 10000.0, 44100.0), 1.0, 0.03);
    EXPECT_NEAR(sineGain(make(1, 69, 0.707f, 0), 440.0, 44100.0), 0.707, 0.02);
    // Ten times the cutoff leaves a band output of about 0.1.
    EXPECT_LT(sineGain(make(1, 69, 0.707f, 0), 4400.0, 44100.0), 0.2);
}

} // namespace
