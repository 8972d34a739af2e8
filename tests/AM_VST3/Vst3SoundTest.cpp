// Notes played through the VST3 processor sound at their pitches, and a state saved and
// restored renders the same samples.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Vst3TestHost.h"

namespace
{
using namespace Steinberg;
using namespace vst3test;

constexpr double kRate = 48000.0;

// Renders `seconds` of one held note in blocks of 256.
std::vector<float> renderNote(AM_VST3_Processor& p, int16 pitch, double seconds, float tuningCents = 0.0f)
{
    std::vector<float> out;
    const int blocks = static_cast<int>(seconds * kRate / 256);
    for (int b = 0; b < blocks; ++b)
    {
        EventList events;
        if (b == 0) events.noteOn(0, pitch, 0.8f, 0, tuningCents);
        AudioBlock block(256);
        block.data.inputEvents = &events;
        p.process(block.data);
        out.insert(out.end(), block.samples[0].begin(), block.samples[0].end());
    }
    return out;
}

double rms(const std::vector<float>& x, std::size_t from)
{
    double s = 0;
    for (std::size_t i = from; i < x.size(); ++i)
        s += double(x[i]) * x[i];
    return std::sqrt(s / double(std::max<std::size_t>(1, x.size() - from)));
}

// The fundamental by normalised autocorrelation over a steady part of the note.
double fundamental(const std::vector<float>& x, std::size_t from, double lo, double hi)
{
    const std::size_t n = 8192;
    const int minLag = static_cast<int>(kRate / hi), maxLag = static_cast<int>(kRate / lo);
    double best = -1;
    int bestLag = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double c = 0, e0 = 0, e1 = 0;
        for (std::size_t i = from; i < from + n; ++i)
        {
            c += double(x[i]) * x[i + lag];
            e0 += double(x[i]) * x[i];
            e1 += double(x[i + lag]) * x[i + lag];
        }
        const double r = c / std::sqrt(e0 * e1 + 1e-30);
        if (r > best) best = r, bestLag = lag;
    }
    // Parabolic refinement around the best lag.
    auto corr = [&](int lag)
    {
        double c = 0;
        for (std::size_t i = from; i < from + n; ++i)
            c += double(x[i]) * x[i + lag];
        return c;
    };
    const double a = corr(bestLag - 1), b = corr(bestLag), c = corr(bestLag + 1);
    const double shift = (a - c) / (2 * (a - 2 * b + c));
    return kRate / (bestLag + (std::isfinite(shift) ? shift : 0.0));
}

TEST(Vst3Sound, NotesPlayAtTheirPitches)
{
    const struct
    {
        int16 pitch;
        float cents;
        double hz;
    } cases[] = {{57, 0.0f, 220.0}, {69, 0.0f, 440.0}, {60, 0.0f, 261.6256}};
    // A note's tuning reaches the engine as a fractional key (see the process tests); the
    // voice circuit plays the nearest key.
    for (const auto& c : cases)
    {
        Plugin plugin;
        const std::vector<float> x = renderNote(*plugin.processor, c.pitch, 1.0, c.cents);
        ASSERT_GT(rms(x, 12000), 1e-3) << "note " << c.pitch << " is silent";
        const double f = fundamental(x, 16000, c.hz / 1.5, c.hz * 1.5);
        // Within 10 cents.
        EXPECT_NEAR(1200.0 * std::log2(f / c.hz), 0.0, 10.0) << "note " << c.pitch;
    }
}

TEST(Vst3Sound, RestoredStateRendersTheSameSamples)
{
    std::string state;
    std::vector<float> first;
    {
        Plugin plugin;
        MemoryStream out;
        ASSERT_EQ(plugin.processor->getState(&out), kResultOk);
        state = out.bytes;
        first = renderNote(*plugin.processor, 64, 0.5);
    }
    Plugin again;
    MemoryStream in(state);
    ASSERT_EQ(again.processor->setState(&in), kResultOk);
    const std::vector<float> second = renderNote(*again.processor, 64, 0.5);
    ASSERT_GT(rms(first, 4000), 1e-3);
    ASSERT_EQ(first.size(), second.size());
    double diff = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        diff = std::max(diff, double(std::fabs(first[i] - second[i])));
    EXPECT_LT(diff, 1e-6);
}

} // namespace
