// Notes played through the VST3 processor sound at their pitches, at about the same level
// at every rate the processor accepts, and a state saved and restored renders the same
// samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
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

// The peak of a third of a second at `rate`, set up just before, with one note started
// in the block `startBlock` after activation; nothing when the rate is refused.
std::optional<double> firstBlocksPeak(double rate, int startBlock)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, rate};
    if (p.setupProcessing(setup) != kResultOk) return std::nullopt;
    p.setActive(true);
    double peak = 0.0;
    const int blocks = static_cast<int>(rate / 3.0 / 256.0) + 2;
    for (int b = 0; b < blocks; ++b)
    {
        EventList events;
        if (b == startBlock) events.noteOn(0, 60, 0.8f, 17);
        AudioBlock block(256);
        block.data.inputEvents = &events;
        p.process(block.data);
        for (const auto& channel : block.samples)
            for (const float x : channel)
                peak = std::max(peak, std::isfinite(x) ? static_cast<double>(std::fabs(x)) : INFINITY);
    }
    p.setActive(false);
    return peak;
}

// A rate is either refused or runs: a note started in the first blocks after activation
// peaks within 6 dB of its peak at 48 kHz.
TEST(Vst3Sound, EveryRateIsRefusedOrPeaksWithin6dBOfItsPeakAt48kHzFromTheFirstBlock)
{
    const double lowest = AM_AudioMan::kLowestSampleRate;
    const double rates[] = {1.0,   1234.5678, 4000.0, 4900.0, lowest - 1.0, lowest,
                            11025, 22050,     44100,  88200,  96000,        192000};
    for (const int startBlock : {0, 1})
    {
        const std::optional<double> reference = firstBlocksPeak(48000.0, startBlock);
        ASSERT_TRUE(reference && *reference > 1e-3);
        for (const double rate : rates)
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, note in block " << startBlock);
            const std::optional<double> peak = firstBlocksPeak(rate, startBlock);
            EXPECT_EQ(!peak, rate < lowest);
            if (!peak) continue;
            const double db = 20.0 * std::log10(*peak / *reference);
            EXPECT_TRUE(std::isfinite(db) && std::fabs(db) <= 6.0) << db << " dB from 48 kHz";
        }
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

// A host may split its process calls anywhere (an offline export splits them where its
// disk thread lets it): the notes sound at the same samples, the same samples come out,
// and the reported latency stays the buffer's 16 samples throughout.
TEST(Vst3Sound, TheOutputDoesNotDependOnHowTheHostSplitsItsBlocks)
{
    struct Note
    {
        int32 at;
        int16 pitch;
        bool on;
    };
    const Note notes[] = {{0, 48, true},      {1000, 60, true},   {1000, 64, true},   {1001, 67, true},
                          {4097, 60, false},  {4113, 72, true},   {9000, 64, false},  {9000, 76, true},
                          {12345, 48, false}, {15000, 67, false}, {15000, 72, false}, {15000, 76, false}};
    const int32 total = 20000;
    std::vector<int32> latencies;
    auto renderWith = [&](std::vector<int32> blocks)
    {
        Plugin plugin;
        AM_VST3_Processor& p = *plugin.processor;
        latencies.push_back(static_cast<int32>(p.getLatencySamples()));
        p.setActive(true);
        p.setProcessing(true);
        latencies.push_back(static_cast<int32>(p.getLatencySamples()));
        std::vector<float> out;
        int32 position = 0;
        std::size_t next = 0;
        for (int32 n : blocks)
        {
            EventList events;
            // An empty block takes the notes at its position; the block after it has none there.
            for (; next < std::size(notes) &&
                   (notes[next].at < position + n || (n == 0 && notes[next].at == position));
                 ++next)
            {
                if (notes[next].on)
                    events.noteOn(0, notes[next].pitch, 0.8f, notes[next].at - position);
                else
                    events.noteOff(0, notes[next].pitch, notes[next].at - position);
            }
            AudioBlock block(n);
            block.data.inputEvents = &events;
            p.process(block.data);
            if (n > 0) out.insert(out.end(), block.samples[0].begin(), block.samples[0].end());
            position += n;
        }
        latencies.push_back(static_cast<int32>(p.getLatencySamples()));
        p.setProcessing(false);
        p.setActive(false);
        return out;
    };
    auto fill = [&](std::vector<int32> head, auto&& nextSize)
    {
        int32 sum = 0;
        for (int32 n : head)
            sum += n;
        while (sum < total)
        {
            const int32 n = std::min(nextSize(), total - sum);
            head.push_back(n);
            sum += n;
        }
        return head;
    };

    const std::vector<float> reference = renderWith(fill({}, [] { return 1024; }));
    ASSERT_GT(rms(reference, 1000), 1e-3);
    std::mt19937 sizes(31);
    struct Split
    {
        const char* name;
        std::vector<int32> blocks;
        // Splits that keep the 64-sample slices where the reference has them give the same
        // bits; the others cut shorter slices, whose control steps round differently.
        bool sameSlices;
    };
    const Split splits[] = {
        {"256s", fill({}, [] { return 256; }), true},
        {"64s", fill({}, [] { return 64; }), true},
        {"random multiples of 64", fill({}, [&] { return 64 * (1 + static_cast<int32>(sizes() % 16)); }),
         true},
        {"7 then 1024s", fill({7}, [] { return 1024; }), false},
        {"random up to 1024", fill({}, [&] { return 1 + static_cast<int32>(sizes() % 1024); }), false},
        {"random up to 40 with empties", fill({}, [&] { return static_cast<int32>(sizes() % 41); }), false},
        {"single samples", fill({}, [] { return 1; }), false},
        {"split at the notes", fill({0, 1, 999, 0, 1, 3096, 0, 16, 0, 1000}, [] { return 1000; }), false},
    };
    for (const Split& split : splits)
    {
        const std::vector<float> output = renderWith(split.blocks);
        ASSERT_EQ(output.size(), reference.size()) << split.name;
        if (split.sameSlices)
        {
            for (std::size_t t = 0; t < output.size(); ++t)
                ASSERT_EQ(output[t], reference[t]) << split.name << ", sample " << t;
            continue;
        }
        // A note a sample early or late, or the whole output shifted, leaves a difference
        // near the signal's own level; rounding stays more than 80 dB below it.
        std::vector<float> difference(output.size());
        for (std::size_t t = 0; t < output.size(); ++t)
            difference[t] = output[t] - reference[t];
        EXPECT_LT(rms(difference, 0), 1e-4 * rms(reference, 0)) << split.name;
    }
    for (int32 latency : latencies)
        EXPECT_EQ(latency, 16);
}

} // namespace
