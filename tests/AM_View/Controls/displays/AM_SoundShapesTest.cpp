#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AM_View/Controls/displays/AM_SoundShapes.h"
#include "DovuvUzuzuzuFrame/AM_TempoSync.h"

namespace S = AM_SoundShapes;

namespace
{
// The response at a frequency, read off the 20 Hz … 20 kHz samples.
float dbAt(const std::vector<float>& response, float hz)
{
    const float f = std::log2(hz / S::kLowestHz) / std::log2(S::kHighestHz / S::kLowestHz);
    return response[static_cast<std::size_t>(std::lround(f * static_cast<float>(response.size() - 1)))];
}
// Upward crossings of zero: the cycles an LFO makes.
int upwardCrossings(const std::vector<float>& v, float centre)
{
    int n = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < centre && v[i] >= centre) ++n;
    return n;
}
} // namespace

TEST(SoundShapes, TheWaveformMorphBlendsAsTheEngineWeighs)
{
    struct Case
    {
        float morph, phase, width;
        bool invert;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 0.25f, 0.5f, false, 1.0f},                                    // sine at its peak
        {2.0f, 0.5f, 0.5f, false, 1.0f},                                     // triangle's top in the middle
        {2.0f, 0.0f, 0.5f, false, -1.0f},  {3.0f, 0.75f, 0.5f, false, 0.5f}, // the saw rises
        {3.0f, 0.75f, 0.5f, true, -0.5f},                                    // and falls when inverted
        {4.0f, 0.6f, 0.5f, false, -1.0f},  // past a half width the pulse is low
        {4.0f, 0.6f, 0.7f, false, 1.0f},   // a wider pulse still high
        {2.5f, 0.75f, 0.5f, false, 0.25f}, // half triangle (0), half saw (0.5)
        {3.5f, 0.25f, 0.5f, false, 0.25f}, // half saw (-0.5), half square (1)
    };
    for (const Case& c : cases)
        EXPECT_NEAR(S::waveform(c.morph, c.phase, c.width, c.invert), c.expected, 1e-4f)
            << c.morph << " at " << c.phase;
    // The PWM depth alone sets the width, kept off the edges.
    EXPECT_FLOAT_EQ(S::pulseWidth(0.0f), 0.5f);
    EXPECT_NEAR(S::pulseWidth(40.0f), 0.7f, 1e-3f);
    EXPECT_NEAR(S::pulseWidth(100.0f), 0.999f, 1e-6f);
    EXPECT_NEAR(S::pulseWidth(-100.0f), 0.001f, 1e-6f);
}

TEST(SoundShapes, TheEnvelopeReachesEachStageLevel)
{
    struct Case
    {
        S::Envelope e;
        float held; // the level when the release starts
    };
    const Case cases[] = {
        {{1, 50, 100, 20, 0}, 1.0f},    {{30, 40, 40, 60, 0}, 0.4f},
        {{30, 40, 40, 60, -100}, 0.0f}, // falls to silence over the hold
        {{30, 40, 40, 60, 100}, 1.0f},  // rises to full
        {{30, 40, 40, 60, -50}, 0.2f},
    };
    for (const Case& c : cases)
    {
        float ends[3];
        const std::vector<float> v = S::envelope(c.e, 1001, ends);
        const auto at = [&](float x) { return v[static_cast<std::size_t>(std::lround(x * 1000.0f))]; };
        SCOPED_TRACE(c.e.attack);
        EXPECT_EQ(v.front(), 0.0f);
        EXPECT_NEAR(at(ends[0]), 1.0f, 0.02f) << "the attack peaks";
        EXPECT_NEAR(at(ends[1]), c.e.sustain / 100.0f, 0.02f) << "the decay ends on the sustain";
        EXPECT_NEAR(at(ends[2]), c.held, 0.02f);
        EXPECT_NEAR(v.back(), 0.0f, 1e-4f) << "the release ends in silence";
        EXPECT_TRUE(ends[0] < ends[1] && ends[1] < ends[2] && ends[2] < 1.0f);
    }
    // A longer stage takes more of the picture.
    float shortEnds[3], longEnds[3];
    S::envelope({1, 50, 100, 20, 0}, 100, shortEnds);
    S::envelope({80, 50, 100, 20, 0}, 100, longEnds);
    EXPECT_GT(longEnds[0], 3.0f * shortEnds[0]);
}

TEST(SoundShapes, TheFilterResponseFollowsModeCutoffResonanceAndStages)
{
    const auto response = [](std::int32_t mode, float cutoff, float res, float mix, std::int32_t stages) {
        return S::filterResponse({mode, cutoff, res, mix, stages}, 1000);
    };
    // Note 69 is 440 Hz.
    const std::vector<float> low = response(0, 69, 0, 0, 0);
    EXPECT_NEAR(dbAt(low, 50), 0.0f, 0.5f) << "a low-pass passes the lows";
    EXPECT_NEAR(dbAt(low, 7040), -48.0f, 2.0f) << "12 dB an octave, four octaves up";
    EXPECT_NEAR(dbAt(response(0, 69, 0, 0, 2), 7040), -144.0f, 6.0f) << "three stages, 36 dB an octave";
    EXPECT_NEAR(dbAt(response(0, 150, 0, 0, 0), 10000), 0.0f, 0.5f) << "wide open";
    const std::vector<float> high = response(0, 69, 0, 100, 0);
    EXPECT_NEAR(dbAt(high, 27.5f), -48.0f, 2.0f) << "all the way to the high-pass";
    EXPECT_NEAR(dbAt(high, 7040), 0.0f, 0.5f);
    const std::vector<float> band = response(1, 69, 0, 0, 0);
    EXPECT_LT(dbAt(band, 50), -20.0f);
    EXPECT_LT(dbAt(band, 7040), -20.0f);
    EXPECT_GT(dbAt(band, 440), dbAt(band, 50) + 20.0f) << "a band-pass keeps its middle";
    EXPECT_GT(dbAt(response(0, 69, 100, 0, 0), 440), 15.0f) << "the resonance peaks at the cutoff";
    // The spread low-pass: its high-pass climbs from note 18 towards the cutoff.
    EXPECT_NEAR(dbAt(response(2, 100, 0, 0, 0), 1000), 0.0f, 1.0f)
        << "with no spread the band is wide open below the cutoff";
    EXPECT_LT(dbAt(response(2, 100, 0, 100, 0), 100), dbAt(response(2, 100, 0, 0, 0), 100) - 20.0f);
}

TEST(SoundShapes, TheLfoShowsItsRateShapePhaseDelayAndPolarity)
{
    for (const std::int32_t sync : {-3, -1, 0, 2, 6, 23})
    {
        EXPECT_DOUBLE_EQ(S::lfoRateHz(0.0f, sync), AM_TempoSync::lfoRateHz(sync, 120.0)) << sync;
        EXPECT_DOUBLE_EQ(S::lfoRateHz(1.0f, sync), 2.0 * AM_TempoSync::lfoRateHz(sync, 120.0)) << sync;
    }
    S::Lfo l;
    // The triangle rises through zero a quarter into each cycle: once for every cycle shown.
    l.wave = 1;
    l.rateHz = 4.0;
    EXPECT_EQ(upwardCrossings(S::lfo(l, 4001), 0.0f), 4 * static_cast<int>(S::kLfoSeconds));
    l.rateHz = 1.0;
    EXPECT_EQ(upwardCrossings(S::lfo(l, 4001), 0.0f), static_cast<int>(S::kLfoSeconds));
    l.wave = 0;
    // The shapes at a quarter cycle.
    struct Case
    {
        std::int32_t wave;
        float phase;
        float expected;
    };
    const Case cases[] = {{0, 0, 1.0f}, {1, 0, 0.0f},  {2, 0, -0.5f},  {3, 0, 0.5f},
                          {4, 0, 1.0f}, {5, 0, -1.0f}, {0, 50, -1.0f}, {4, 50, -1.0f}};
    for (const Case& c : cases)
    {
        S::Lfo q;
        q.wave = c.wave;
        q.rateHz = 1.0 / S::kLfoSeconds; // one cycle over the picture
        q.phase = c.phase;
        const std::vector<float> v = S::lfo(q, 401);
        EXPECT_NEAR(v[100], c.expected, 1e-3f) << c.wave << " phase " << c.phase;
    }
    // A delay fades in (4 s at full delay), a positive polarity lifts the shape to 0 … 1.
    l.rateHz = 8.0;
    l.delay = 100.0f;
    const std::vector<float> faded = S::lfo(l, 4001);
    const auto peak = [](const std::vector<float>& v, std::size_t from, std::size_t to)
    {
        return *std::max_element(v.begin() + static_cast<std::ptrdiff_t>(from),
                                 v.begin() + static_cast<std::ptrdiff_t>(to));
    };
    EXPECT_LT(peak(faded, 0, 500), 0.2f);
    EXPECT_GT(peak(faded, 3000, 4001), 0.4f);
    l.delay = 0.0f;
    l.positive = true;
    const std::vector<float> positive = S::lfo(l, 4001);
    EXPECT_GE(*std::min_element(positive.begin(), positive.end()), 0.0f);
    EXPECT_NEAR(*std::max_element(positive.begin(), positive.end()), 1.0f, 1e-3f);
    // The random shapes are the same at every redraw.
    l.wave = 6;
    EXPECT_EQ(S::lfo(l, 300), S::lfo(l, 300));
}
