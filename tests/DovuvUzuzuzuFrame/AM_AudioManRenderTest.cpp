#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <xmmintrin.h>

#include "DovuvUzuzuzuFrame/AM_AllocationCounter.h"
#include "DovuvUzuzuzuFrame/AM_AudioManTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_EngineTimer.h"
#include "DovuvUzuzuzuFrame/AM_FrameLogCapture.h"
#include "DovuvUzuzuzuFrame/AM_MultiChannelMIDI_NoteCount.h"
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"
#include "ObjectLibrary/AM_RealtimeLog.h"

namespace
{
// What the engine's kernel saw, slice by slice.
struct KernelProbe
{
    std::vector<std::int32_t> sliceSamples; // 16 x sub-blocks in the slice
    std::vector<std::int32_t> kernelCounts; // sub-blocks the kernel was asked for
    unsigned csrSeen = 0;
    bool recording = true;
    // Writes `value` into both rendered channels when set.
    bool writeValue = false;
    float value = 0.0f;
    std::vector<float> pattern; // per sample of channel 0, cycling
    // Plays the side chain: scratch channels 2 and 3 go to the output channels 0 and 1.
    bool playSideChain = false;
    // With writeValue: channel 1 holds this instead of what channel 0 holds, when set.
    bool rightDiffers = false;
    float rightValue = 0.0f;
    std::atomic<int> kernelsDuringLoad{0};
    AM_AudioMan* engine = nullptr;
    // A debug-log call in the render path, as a careless module would make one.
    bool logs = false;
    // When set, the kernel plays the events it was given as steps: from an event's time in
    // the slice on, both channels hold its field2.
    std::vector<struct StepEvent>* steps = nullptr;
    float stepLevel = 0.0f;
};
struct StepEvent
{
    std::uint32_t time;
    float level;
};
KernelProbe* gProbe = nullptr;

void probeKernel(std::int32_t*, std::int32_t* count, CircuitModule*, AM_ProcessRecord* record)
{
    KernelProbe& p = *gProbe;
    if (p.recording)
    {
        p.sliceSamples.push_back(16 * record->subBlocksInSlice);
        p.kernelCounts.push_back(*count);
    }
    p.csrSeen = _mm_getcsr();
    if (p.logs) AM_STD::logPrintf("kernel: %d sub-blocks", *count);
    if (p.engine && p.engine->isSettingState) p.kernelsDuringLoad.fetch_add(1);
    if (p.steps)
    {
        const std::int32_t length = 16 * record->subBlocksInSlice;
        std::size_t next = 0;
        for (std::int32_t j = 0; j < length; ++j)
        {
            for (; next < p.steps->size() && (*p.steps)[next].time <= static_cast<std::uint32_t>(j); ++next)
                p.stepLevel = (*p.steps)[next].level;
            record->scratch[j] = record->scratch[64 + j] = p.stepLevel;
        }
        p.steps->clear();
    }
    if (p.playSideChain)
        for (int j = 0; j < 64; ++j)
        {
            record->scratch[j] = record->scratch[2 * 64 + j];
            record->scratch[64 + j] = record->scratch[3 * 64 + j];
        }
    if (p.writeValue)
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < 64; ++j)
                record->scratch[c * 64 + j] =
                    c == 1 && p.rightDiffers
                        ? p.rightValue
                        : (p.pattern.empty() ? p.value : p.pattern[static_cast<std::size_t>(j) % p.pattern.size()]);
}

class RenderEngine : public AM_TestEngine
{
public:
    AM_ProcessKernel getMainKernel() override { return &probeKernel; }
    // The main circuit's output level in percent; negative: the circuit's own.
    float level = -1.0f;
    float getMainOutputLevel() override { return level < 0.0f ? AM_TestEngine::getMainOutputLevel() : level; }
    const float* peaks(std::int32_t which) const { return meterPeaks[which]; }
    void messageToInterCom(const char* addressee, const char* subject, const char* body) override
    {
        messages.push_back(std::string(addressee) + "/" + subject + "/" + body);
        AM_TestEngine::messageToInterCom(addressee, subject, body);
    }
    std::vector<std::string> messages;
};

// Records the events the engine schedules, with the time relative to the slice.
struct EventRecorder : AM_MidiEventChain
{
    struct Seen
    {
        std::int32_t type;
        std::int32_t key;
        float velocity;
        std::uint32_t time;
        std::uint32_t stamp;
        std::int32_t id;
        float field1;
    };
    bool receiveEvent(AM_MidiEvent& e, std::uint32_t& time) override
    {
        seen.push_back({e.type, e.key, e.field2, time, e.timestamp, e.id, e.field1});
        if (steps) steps->push_back({time, e.field2});
        return true;
    }
    std::vector<Seen> seen;
    std::vector<StepEvent>* steps = nullptr;
};

class AM_AudioManRender : public ::testing::Test
{
protected:
    virtual std::int32_t outputs() const { return 2; }
    void SetUp() override
    {
        engine.processDescription.numOutputs = outputs();
        gProbe = &probe;
        probe.engine = &engine;
        engine.engage();
        engine.processRecord->sampleRate = 48000.0f;
        settleStartUpLoad();
        AM_RealtimeLog::flush();
    }
    // Engaging loads the preferences' state: its sustain events and its fade-in pass
    // before a test starts.
    void settleStartUpLoad()
    {
        probe.recording = false;
        std::vector<float> silence(64, 0.0f), out0(64), out1(64);
        for (int block = 0; block < 100; ++block)
            renderBlock(silence.data(), out0.data(), out1.data(), 64);
        engine.resetRenderBuffers();
        engine.renderNesting = 0;
        probe.recording = true;
    }
    void TearDown() override
    {
        AM_RealtimeLog::flush();
        gProbe = nullptr;
    }

    void setBaseLatency(bool on)
    {
        engine.setOverride(AM_AudioMan::kOverride_BaseLatency, on ? 1 : 0);
        engine.resetRenderBuffers();
        engine.renderNesting = 0;
    }
    // Renders one block of n samples from `in` (both channels) into `out`.
    void renderBlock(const float* in, float* out0, float* out1, std::int32_t n)
    {
        AM_ProcessRecord* pr = engine.processRecord;
        pr->numSamples = n;
        pr->inputs[0] = pr->inputs[1] = const_cast<float*>(in);
        pr->outputs[0] = out0;
        pr->outputs[1] = out1;
        engine.render();
    }
    void attachRecorder()
    {
        recorder.nextMidiLink = nullptr;
        engine.nextMidiLink = &recorder;
    }

    AM_EngineTables tables;
    KernelProbe probe;
    RenderEngine engine;
    EventRecorder recorder;
};
} // namespace

TEST_F(AM_AudioManRender, BaseLatencyDelaysByExactly16AtAnyBlockSizeAndRestoresTheControlWord)
{
    setBaseLatency(true);
    std::mt19937 random(20261221);
    std::uniform_int_distribution<std::int32_t> blockLength(1, 4096);
    std::uniform_real_distribution<float> sample(0.25f, 1.0f);
    const unsigned callerWords[] = {0x1F80u, 0x1F80u | 0x6000u, 0x9FC0u};

    std::vector<float> input;
    std::vector<float> output;
    std::vector<float> in;
    std::vector<float> out0;
    std::vector<float> out1;
    for (int block = 0; block < 300; ++block)
    {
        const std::int32_t n = block % 7 == 0 ? 1 + block % 16 : blockLength(random);
        in.resize(static_cast<std::size_t>(n));
        out0.assign(static_cast<std::size_t>(n), 7.0f);
        out1.assign(static_cast<std::size_t>(n), 7.0f);
        for (float& x : in)
            x = (random() & 1 ? 1.0f : -1.0f) * sample(random);
        const unsigned caller = callerWords[block % 3];
        _mm_setcsr(caller);
        renderBlock(in.data(), out0.data(), out1.data(), n);
        const unsigned after = _mm_getcsr();
        _mm_setcsr(0x1F80u);
        ASSERT_EQ(after, caller) << "block " << block;
        input.insert(input.end(), in.begin(), in.end());
        output.insert(output.end(), out0.begin(), out0.end());
        ASSERT_EQ(out0, out1);
    }
    ASSERT_EQ(output.size(), input.size());
    for (std::size_t t = 0; t < output.size(); ++t)
        ASSERT_NEAR(output[t], t < 16 ? 0.0f : input[t - 16], 1e-6f) << "sample " << t; // unity gain
    EXPECT_EQ(probe.csrSeen & 0x8040u, 0x8040u);
    for (std::int32_t s : probe.sliceSamples)
    {
        EXPECT_GE(s, 16);
        EXPECT_LE(s, 64);
        EXPECT_EQ(s % 16, 0);
    }
}

// The side chain reaches scratch channels 2 and 3 the way the main input reaches 0 and 1:
// through its own 16-sample FIFO with base latency on, straight with it off, its first
// channel on both when the second is not connected, and silence when none is.
TEST_F(AM_AudioManRender, TheSideChainPassesItsOwnFifoIntoItsScratchChannels)
{
    probe.playSideChain = true;
    std::mt19937 random(7);
    for (const bool baseLatency : {true, false})
        for (const bool stereo : {true, false})
        {
            setBaseLatency(baseLatency);
            std::vector<float> wantLeft, wantRight, gotLeft, gotRight;
            std::vector<bool> connectedAt;
            for (int block = 0; block < 60; ++block)
            {
                const std::int32_t n = baseLatency ? 1 + static_cast<std::int32_t>(random() % 300)
                                                   : 16 * (1 + static_cast<std::int32_t>(random() % 12));
                std::vector<float> in(static_cast<std::size_t>(n), 0.125f);
                std::vector<float> sc0(static_cast<std::size_t>(n)), sc1(static_cast<std::size_t>(n));
                for (std::int32_t j = 0; j < n; ++j)
                {
                    sc0[static_cast<std::size_t>(j)] = 0.25f + static_cast<float>(random() % 1000) * 1e-4f;
                    sc1[static_cast<std::size_t>(j)] = -0.25f - static_cast<float>(random() % 1000) * 1e-4f;
                }
                // Every tenth block without a side chain: its channels are silent then.
                const bool connected = block % 10 != 9;
                engine.processRecord->sideChainInputs[0] = connected ? sc0.data() : nullptr;
                engine.processRecord->sideChainInputs[1] = connected && stereo ? sc1.data() : nullptr;
                std::vector<float> out0(static_cast<std::size_t>(n)), out1(static_cast<std::size_t>(n));
                renderBlock(in.data(), out0.data(), out1.data(), n);
                for (std::int32_t j = 0; j < n; ++j)
                {
                    const float l = connected ? sc0[static_cast<std::size_t>(j)] : 0.0f;
                    wantLeft.push_back(l);
                    wantRight.push_back(connected && stereo ? sc1[static_cast<std::size_t>(j)] : l);
                    connectedAt.push_back(connected);
                }
                gotLeft.insert(gotLeft.end(), out0.begin(), out0.end());
                gotRight.insert(gotRight.end(), out1.begin(), out1.end());
            }
            engine.processRecord->sideChainInputs[0] = engine.processRecord->sideChainInputs[1] = nullptr;
            const std::size_t delay = baseLatency ? 16 : 0;
            for (std::size_t t = 0; t < gotLeft.size(); ++t)
            {
                // A block without a side chain is silent there, also where its FIFO still held
                // samples of the block before (as a block without its main input).
                if (t < delay || (!connectedAt[t] && connectedAt[t - delay])) continue;
                ASSERT_EQ(gotLeft[t], wantLeft[t - delay]) << baseLatency << stereo << " sample " << t;
                ASSERT_EQ(gotRight[t], wantRight[t - delay]) << baseLatency << stereo << " sample " << t;
            }
        }
}

// A host may split its blocks anywhere: sizes that are no multiple of 16, single samples,
// empty blocks that still carry events, a split right at an event. With the 16-sample
// buffer on, every event must sound at the same sample of the output as it does with
// even 1024-sample blocks.
TEST_F(AM_AudioManRender, EventsSoundAtTheSameSampleHoweverTheHostSplitsItsBlocks)
{
    const std::int32_t total = 8192;
    // Sample positions of the events, each with its own level: several in one sub-block,
    // one at 0, one right at a 1024 boundary, pairs one sample apart.
    std::vector<std::pair<std::int32_t, float>> events;
    std::mt19937 random(20261229);
    for (std::int32_t at : {0, 1, 15, 16, 17, 100, 101, 1023, 1024, 1025, 2047, 3000, 3000, 5000})
        events.push_back({at, 0.0f});
    for (int i = 0; i < 40; ++i)
        events.push_back({static_cast<std::int32_t>(random() % (total - 200)), 0.0f});
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < events.size(); ++i)
        events[i].second = static_cast<float>(i + 1) / 64.0f;

    std::vector<StepEvent> steps;
    auto renderWith = [&](const std::vector<std::int32_t>& blocks)
    {
        setBaseLatency(true);
        probe.stepLevel = 0.0f;
        probe.steps = &steps;
        recorder.steps = &steps;
        steps.clear();
        std::vector<float> output;
        std::vector<float> out0(4096), out1(4096);
        std::int32_t position = 0;
        std::size_t next = 0;
        for (std::int32_t n : blocks)
        {
            // An empty block takes the events at its position; the block after it has none there.
            for (; next < events.size() &&
                   (events[next].first < position + n || (n == 0 && events[next].first == position));
                 ++next)
                engine.queueMidiEvent(AMET_Controller, 0, 7.0f, events[next].second,
                                      static_cast<std::uint32_t>(events[next].first - position));
            renderBlock(nullptr, out0.data(), out1.data(), n);
            EXPECT_TRUE(std::equal(out0.begin(), out0.begin() + n, out1.begin()));
            output.insert(output.end(), out0.begin(), out0.begin() + n);
            position += n;
        }
        probe.steps = nullptr;
        recorder.steps = nullptr;
        return output;
    };
    auto fill = [&](std::vector<std::int32_t> head, auto&& nextSize)
    {
        std::int32_t sum = 0;
        for (std::int32_t n : head)
            sum += n;
        while (sum < total)
        {
            const std::int32_t n = std::min(nextSize(), total - sum);
            head.push_back(n);
            sum += n;
        }
        return head;
    };

    attachRecorder();
    const std::vector<float> reference = renderWith(fill({}, [] { return 1024; }));
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(total));
    // The reference itself: each level starts 16 + 7 samples after its event (the buffer
    // and the MIDI offset).
    auto levelAt = [&](std::int32_t t)
    {
        float level = 0.0f;
        for (const auto& e : events)
            if (e.first + 23 <= t) level = e.second;
        return level;
    };
    for (std::int32_t t = 0; t < total; ++t)
        ASSERT_EQ(reference[t], levelAt(t)) << "sample " << t;

    std::mt19937 sizes(7);
    struct Split
    {
        const char* name;
        std::vector<std::int32_t> blocks;
    };
    const Split splits[] = {
        {"single samples", fill({}, [] { return 1; })},
        {"7 then 1024s", fill({7}, [] { return 1024; })},
        {"random up to 700", fill({}, [&] { return 1 + static_cast<std::int32_t>(sizes() % 700); })},
        {"random up to 40 with empties", fill({}, [&] { return static_cast<std::int32_t>(sizes() % 41); })},
        {"split at each event", fill({1, 14, 1, 1, 83, 1, 922, 1, 1, 1021}, [] { return 333; })},
        {"empty blocks at events", fill({0, 1, 14, 0, 1, 0, 1, 83, 0, 1, 0, 922, 0, 1}, [] { return 48; })},
        {"16s offset by 9", fill({9}, [] { return 16; })},
        {"4096 and 3", fill({}, [n = 0]() mutable { return ++n % 2 ? 4096 : 3; })},
    };
    for (const Split& split : splits)
    {
        const std::vector<float> output = renderWith(split.blocks);
        ASSERT_EQ(output.size(), reference.size()) << split.name;
        for (std::int32_t t = 0; t < total; ++t)
            ASSERT_EQ(output[t], reference[t]) << split.name << ", sample " << t;
    }
}

TEST_F(AM_AudioManRender, SlicesAndWaitingSamplesPerBlock)
{
    struct Case
    {
        bool baseLatency;
        std::vector<std::int32_t> blocks;
        std::vector<std::int32_t> slices; // over all blocks
        std::int32_t pendingOutput;
        std::int32_t pendingInput;
    };
    const Case cases[] = {
        {true, {200}, {64, 64, 64, 16}, 8, 8},
        {true, {1}, {16}, 15, 1},
        {true, {1, 1}, {16}, 14, 2},
        {true, {64, 64}, {64, 64}, 0, 16},
        {true, {0}, {}, 0, 16},
        {false, {128}, {64, 64}, 0, 16},
        {false, {48}, {48}, 0, 16},
    };
    std::vector<float> in(4096, 0.5f);
    std::vector<float> out(4096);
    for (const Case& c : cases)
    {
        setBaseLatency(c.baseLatency);
        probe.sliceSamples.clear();
        for (std::int32_t n : c.blocks)
            renderBlock(in.data(), out.data(), nullptr, n);
        EXPECT_EQ(probe.sliceSamples, c.slices) << c.blocks.size() << " blocks of " << c.blocks[0];
        EXPECT_EQ(engine.pendingOutput, c.pendingOutput) << c.blocks[0];
        EXPECT_EQ(engine.pendingInput, c.pendingInput) << c.blocks[0];
        EXPECT_FALSE(engine.latencyEmergencyPending.load());
    }
}

// The two-channel path's output level ramps over each block from where the last one ended:
// the i-th fresh sample of a block gets start + i x increment, and what waits in the output
// FIFO keeps the gain it was rendered with. Outputs 0 and 1 in one buffer carry the sum of
// both rendered channels at half the level, the waiting samples included, and the FIFO keeps
// each channel, so the blocks after a change between stereo and mono carry every channel.
TEST_F(AM_AudioManRender, TheOutputLevelRampsAndMonoOutputsSumBothChannelsAtHalfIt)
{
    setBaseLatency(true);
    probe.writeValue = true;
    probe.value = 0.25f;
    probe.rightDiffers = true;
    probe.rightValue = 0.5f;
    constexpr std::int32_t kN = 100; // 12, then 8 samples wait in the FIFO after each block
    std::vector<float> left(kN), right(kN);
    engine.level = 100.0f;
    renderBlock(nullptr, left.data(), right.data(), kN);
    ASSERT_EQ(engine.pendingOutput, 12);

    // Mono at level 100: the ramp runs from 1 to 0.5 over the block.
    engine.level = 100.0f;
    std::vector<float> mono(kN);
    renderBlock(nullptr, mono.data(), mono.data(), kN);
    const double increment = (0.5 - 1.0) / kN;
    for (std::int32_t j = 0; j < kN; ++j)
    {
        // 12 waiting stereo samples at gain 1, then 88 fresh ones on the ramp.
        const double expected = j < 12 ? 0.75 : 0.75 * (1.0 + (j - 12) * increment);
        ASSERT_NEAR(mono[static_cast<std::size_t>(j)], expected, 1e-5) << j;
    }
    ASSERT_EQ(engine.pendingOutput, 8);

    // Back to stereo: the 8 waiting samples continue the mono ramp, each channel its own.
    renderBlock(nullptr, left.data(), right.data(), kN);
    const double endOfMono = 1.0 + 96 * increment; // 96 samples rendered in the mono block
    const double stereoIncrement = (1.0 - endOfMono) / kN;
    for (std::int32_t j = 0; j < kN; ++j)
    {
        const double gain = j < 8 ? 1.0 + (88 + j) * increment : endOfMono + (j - 8) * stereoIncrement;
        ASSERT_NEAR(left[static_cast<std::size_t>(j)], 0.25 * gain, 1e-5) << j;
        ASSERT_NEAR(right[static_cast<std::size_t>(j)], 0.5 * gain, 1e-5) << j;
    }
}

// The meters follow their formulas, transcribed here in double precision: per channel the
// level is sqrt(0.03 x sum of squares / N) (2^-23 for silence) plus 0.93 x the last level;
// the peak runs over four lanes, each starting at 0.999 x the last peak and taking the
// larger of 0.997 x itself and the sample's magnitude per group of four, and is their mean.
TEST_F(AM_AudioManRender, MetersFollowTheirLevelAndPeakFormulas)
{
    setBaseLatency(false);
    probe.writeValue = true;
    constexpr std::int32_t kN = 64;
    const struct
    {
        float input;
        float output;
    } blocks[] = {{0.5f, 0.25f}, {0.5f, 0.25f}, {-0.1f, 0.75f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    std::vector<float> in(kN), out0(kN), out1(kN);
    for (const auto& b : blocks)
    {
        std::fill(in.begin(), in.end(), b.input);
        probe.value = b.output;
        double lastLevel[2], lastPeak[2];
        for (std::int32_t w = 0; w < 2; ++w)
        {
            lastLevel[w] = std::max(0.0, static_cast<double>(engine.getLevels(w)[0]));
            lastPeak[w] = engine.peaks(w)[0];
        }
        renderBlock(in.data(), out0.data(), out1.data(), kN);
        for (std::int32_t w = 0; w < 2; ++w)
        {
            const double x = std::fabs(w == 0 ? b.input : b.output);
            const double term = x == 0.0 ? std::ldexp(1.0, -23) : 0.03 * kN * x * x / kN;
            const double level = std::sqrt(term) + 0.93 * lastLevel[w];
            double lane = lastPeak[w] * 0.999;
            for (std::int32_t g = 0; g < kN / 4; ++g)
                lane = std::max(0.997 * lane, x);
            // The square root comes from the processor's estimate of the reciprocal root.
            EXPECT_NEAR(engine.getLevels(w)[0], level, 1e-3 * level) << w << " " << x;
            EXPECT_NEAR(engine.getLevels(w)[1], level, 1e-3 * level) << w << " " << x;
            EXPECT_NEAR(engine.peaks(w)[0], lane, 1e-6) << w << " " << x;
            EXPECT_EQ(engine.getLevels(w)[2], -1.0f); // no buffer in the slot
            const float levelDb = w == 0 ? engine.inputLevelDb : engine.outputLevelDb;
            const float peakDb = w == 0 ? engine.inputPeakDb : engine.outputPeakDb;
            // In decibels through the engine's own conversion (an approximation of its own).
            EXPECT_NEAR(levelDb, gainToDb(static_cast<float>(level)), 0.01) << w << " " << x;
            EXPECT_NEAR(peakDb, gainToDb(static_cast<float>(lane)), 0.001) << w << " " << x;
        }
    }
}

// Without base latency, a mono output (outputs 0 and 1 one buffer) also carries the sum of
// both rendered channels at half the level: the same sound as with the FIFOs, not the left
// channel alone.
TEST_F(AM_AudioManRender, AMonoOutputSumsBothChannelsWithoutBaseLatencyToo)
{
    probe.writeValue = true;
    probe.value = 0.25f;
    probe.rightDiffers = true;
    probe.rightValue = 0.5f;
    for (const bool baseLatency : {false, true})
    {
        setBaseLatency(baseLatency);
        std::vector<float> mono(64);
        for (int block = 0; block < 3; ++block)
            renderBlock(nullptr, mono.data(), mono.data(), 64);
        for (std::size_t j = 0; j < mono.size(); ++j)
            ASSERT_NEAR(mono[j], 0.375f, 1e-6f) << baseLatency << " " << j;
    }
}

TEST_F(AM_AudioManRender, DirectRenderingHasNoDelay)
{
    setBaseLatency(false);
    std::vector<float> in(128);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5f + static_cast<float>(i) / 1024.0f;
    std::vector<float> out0(128), out1(128);
    renderBlock(in.data(), out0.data(), out1.data(), 128);
    EXPECT_EQ(out0, in);
    EXPECT_EQ(out1, in);
}

TEST_F(AM_AudioManRender, OddBlockWithoutBaseLatencySwitchesItOnThroughTheTimer)
{
    AM_FrameLogCapture log;
    setBaseLatency(false);
    std::vector<float> in(100, 0.5f), out(100);
    probe.sliceSamples.clear();
    renderBlock(in.data(), out.data(), nullptr, 100);
    // The block itself already went through the FIFOs.
    EXPECT_EQ(probe.sliceSamples, (std::vector<std::int32_t>{64, 48}));
    EXPECT_EQ(engine.pendingOutput, 12);
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(out[static_cast<std::size_t>(j)], 0.0f);
    // Nothing of it happened on the audio thread: no preference, no message yet.
    EXPECT_TRUE(engine.messages.empty());
    EXPECT_EQ(engine.getOverride(AM_AudioMan::kOverride_BaseLatency), 0);

    engine.timerTick(true);
    EXPECT_EQ(engine.getOverride(AM_AudioMan::kOverride_BaseLatency), 1);
    ASSERT_EQ(engine.messages.size(), 1u);
    EXPECT_EQ(engine.messages[0], "ViewMan/COM_LATENCY_EMERGENCY/reset");
    EXPECT_EQ(log.count("resetting base latency pref because num samples = 100"), 1);
    probe.sliceSamples.clear();
    renderBlock(in.data(), out.data(), nullptr, 96);
    EXPECT_EQ(probe.sliceSamples, (std::vector<std::int32_t>{64, 32})); // 96 - 12 = 84 to render
    engine.timerTick(true);
    EXPECT_EQ(engine.messages.size(), 1u);
}

TEST_F(AM_AudioManRender, PoolKeepsAtMost3072EventsPerBlock)
{
    AM_FrameLogCapture log;
    attachRecorder();
    engine.setOverride(6, 1); // no MIDI latency offset
    setBaseLatency(false);
    // Note-ons cannot give way to one another: the one past the capacity is dropped.
    for (int i = 0; i < 3073; ++i)
        engine.queueMidiEvent(AMET_Note, 0, static_cast<float>(1 + i % 120), static_cast<float>(i + 1), 0);
    std::vector<float> out(64);
    renderBlock(nullptr, out.data(), nullptr, 64);
    ASSERT_EQ(recorder.seen.size(), 3072u);
    EXPECT_EQ(recorder.seen.back().velocity, 3072.0f);
    AM_RealtimeLog::flush();
    EXPECT_EQ(log.count("BAD! difference between write and after-write pointer 0"), 1);
    // The next block has room again.
    recorder.seen.clear();
    engine.queueMidiEvent(AMET_Controller, 0, 7.0f, 1.0f, 0);
    renderBlock(nullptr, out.data(), nullptr, 64);
    EXPECT_EQ(recorder.seen.size(), 1u);
}

// Whatever floods the pool between two blocks, the note-off and sustain-up queued after
// it arrive, and each controller target ends at its newest value.
TEST_F(AM_AudioManRender, FloodsQueuedOutsideTheRenderNeverLoseAReleaseOrANewestValue)
{
    struct Flood
    {
        const char* name;
        void (*queue)(AM_AudioMan&);
        float newestModWheel; // -1: none queued
    };
    static const Flood kFloods[] = {
        {"192 state loads",
         [](AM_AudioMan& e)
         {
             std::int32_t length = 0;
             const std::string state = e.getStateInfo(&length, 1, nullptr);
             for (int i = 0; i < 192; ++i)
                 e.setStateInfo(state.data(), static_cast<std::int32_t>(state.size()), 1);
         },
         -1.0f},
        {"3072 controller edits",
         [](AM_AudioMan& e)
         {
             for (int i = 1; i <= 3072; ++i)
                 e.queueMidiEvent(AMET_ModWheel, 0, 1.0f, static_cast<float>(i) / 3072.0f, 0);
         },
         1.0f},
        {"1600 edits on both sides",
         [](AM_AudioMan& e)
         {
             for (int i = 1; i <= 1600; ++i)
             {
                 e.queueMidiEvent(AMET_ModWheel, 0, 1.0f, static_cast<float>(i) / 1600.0f, 0);
                 e.queueMidiEvent(AMET_Controller, 0, 7.0f, static_cast<float>(i) / 1600.0f, 0);
             }
         },
         1.0f},
        {"a pool full of note-ons",
         [](AM_AudioMan& e)
         {
             for (int i = 0; i < AM_EventPool::kCapacity; ++i)
                 e.queueMidiEvent(AMET_Note, 1, static_cast<float>(1 + i % 120), 100.0f, 0);
             e.queueMidiEvent(AMET_ModWheel, 0, 1.0f, 0.5f, 0);
         },
         -1.0f},
    };
    attachRecorder();
    engine.setOverride(6, 1);
    setBaseLatency(false);
    std::vector<float> out(64);
    for (const Flood& flood : kFloods)
    {
        SCOPED_TRACE(flood.name);
        engine.queueMidiEvent(AMET_Note, 0, 60.0f, 100.0f, 0);
        renderBlock(nullptr, out.data(), nullptr, 64);
        recorder.seen.clear();
        flood.queue(engine);
        engine.queueMidiEvent(AMET_Note, 0, 60.0f, 0.0f, 0);
        engine.queueMidiEvent(AMET_Sustain, 0, 64.0f, 0.0f, 0);
        renderBlock(nullptr, out.data(), nullptr, 64);
        ASSERT_GE(recorder.seen.size(), 2u);
        const auto& off = recorder.seen[recorder.seen.size() - 2];
        EXPECT_EQ(off.type, AMET_Note);
        EXPECT_EQ(off.key, 60);
        EXPECT_EQ(off.velocity, 0.0f);
        EXPECT_EQ(recorder.seen.back().type, AMET_Sustain);
        float modWheel = -1.0f;
        int sustains = 0;
        for (const auto& seen : recorder.seen)
        {
            if (seen.type == AMET_ModWheel) modWheel = seen.velocity;
            if (seen.type == AMET_Sustain) ++sustains;
        }
        if (flood.newestModWheel >= 0.0f)
        {
            EXPECT_EQ(modWheel, flood.newestModWheel);
        }
        // A burst of loads restores the pedals once: 16 re-sends and the queued one.
        if (std::string(flood.name) == "192 state loads")
        {
            EXPECT_EQ(sustains, 17);
        }
    }
}

TEST_F(AM_AudioManRender, EqualTimeStampsKeepTheirOrderWhateverTheSort)
{
    attachRecorder();
    engine.setOverride(6, 1);
    setBaseLatency(false);
    std::mt19937 random(7);
    std::vector<float> out(1024);
    for (int count : {5, 32, 33, 500, 3072})
    {
        recorder.seen.clear();
        std::vector<std::pair<std::uint32_t, int>> queued;
        for (int i = 0; i < count; ++i)
        {
            const std::uint32_t stamp = random() % 8 * 100; // many equal stamps
            queued.push_back({stamp, i});
            engine.queueMidiEvent(AMET_Controller, 0, 7.0f, static_cast<float>(i), stamp);
        }
        std::stable_sort(queued.begin(), queued.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        renderBlock(nullptr, out.data(), nullptr, 1024);
        ASSERT_EQ(recorder.seen.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            ASSERT_EQ(recorder.seen[static_cast<std::size_t>(i)].velocity,
                      static_cast<float>(queued[static_cast<std::size_t>(i)].second))
                << count << " events, position " << i;
            ASSERT_EQ(recorder.seen[static_cast<std::size_t>(i)].time,
                      queued[static_cast<std::size_t>(i)].first % 64);
        }
    }
}

TEST_F(AM_AudioManRender, StampsAreRebasedPerSliceAndCarriedPastTheRenderedPart)
{
    attachRecorder();
    engine.setOverride(6, 1);
    setBaseLatency(true);
    std::vector<float> out(200);
    engine.queueMidiEvent(AMET_Controller, 0, 7.0f, 1.0f, 100);
    engine.queueMidiEvent(AMET_Controller, 0, 7.0f, 2.0f, 250); // beyond the 208 samples rendered
    probe.sliceSamples.clear();
    renderBlock(nullptr, out.data(), nullptr, 200);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].time, 36u); // second slice starts at 64
    EXPECT_EQ(recorder.seen[0].stamp, 100u);
    recorder.seen.clear();
    renderBlock(nullptr, out.data(), nullptr, 64); // renders 56 -> 64 samples
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].stamp, 42u);
    EXPECT_EQ(recorder.seen[0].time, 42u);

    // With the latency offset, a queued event lands 23 - pendingOutput samples later.
    engine.setOverride(6, 0);
    const std::int32_t waiting = engine.pendingOutput;
    EXPECT_EQ(engine.getMidiLatencyOffset(), 23 - waiting);
    setBaseLatency(false);
    EXPECT_EQ(engine.getMidiLatencyOffset(), 7);
}

// Raw MIDI bytes: one message each, no running status and no system messages; the answer
// is the number of bytes taken.
TEST_F(AM_AudioManRender, RawMidiBytesBecomeTheirEvents)
{
    attachRecorder();
    engine.setOverride(6, 1); // no MIDI latency offset
    setBaseLatency(false);
    constexpr std::int32_t kNone = -100;
    const struct
    {
        std::uint8_t bytes[3];
        std::int32_t consumed;
        std::int32_t type; // kNone: no event
        std::int32_t channel;
        float field1;
        float field2;
    } cases[] = {
        {{0x90, 0x3C, 0x64}, 3, AMET_Note, 0, 60.0f, 100.0f},
        {{0x90, 0x3C, 0x00}, 3, AMET_Note, 0, 60.0f, 0.0f}, // velocity 0: a note off
        {{0x85, 0x40, 0x30}, 3, AMET_Note, 5, 64.0f, 0.0f}, // the release velocity is not kept
        {{0xA2, 0x3C, 0x7F}, 3, AMET_Pressure, 2, 60.0f, 1.0f},
        {{0xDF, 0x40, 0x00}, 2, AMET_Pressure, 15, -1.0f, 64.0f / 127.0f},
        {{0xE0, 0x00, 0x40}, 3, AMET_PitchBend, 0, 0.0f, 0.0f},
        {{0xE3, 0x7F, 0x7F}, 3, AMET_PitchBend, 3, 0.0f, (16383.0f - 8192.0f) / 8192.0f},
        {{0xE0, 0x00, 0x00}, 3, AMET_PitchBend, 0, 0.0f, -1.0f},
        {{0xF8, 0x00, 0x00}, 0, kNone, 0, 0.0f, 0.0f}, // system messages are not taken
        {{0xF0, 0x7E, 0x00}, 0, kNone, 0, 0.0f, 0.0f},
        {{0x3C, 0x64, 0x00}, 0, kNone, 0, 0.0f, 0.0f}, // running status is not taken
    };
    std::vector<float> out(64);
    for (const auto& c : cases)
    {
        recorder.seen.clear();
        EXPECT_EQ(engine.processMidiBytes(c.bytes, 7), c.consumed) << std::hex << int(c.bytes[0]);
        renderBlock(nullptr, out.data(), nullptr, 64);
        if (c.type == kNone)
        {
            EXPECT_TRUE(recorder.seen.empty()) << std::hex << int(c.bytes[0]);
            continue;
        }
        ASSERT_EQ(recorder.seen.size(), 1u) << std::hex << int(c.bytes[0]);
        const auto& e = recorder.seen[0];
        EXPECT_EQ(e.type, c.type) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(e.id, c.channel) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(e.field1, c.field1) << std::hex << int(c.bytes[0]);
        EXPECT_FLOAT_EQ(e.velocity, c.field2) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(e.time, 7u) << std::hex << int(c.bytes[0]);
    }
}

// With an outside event queue (CLAP), what the queue hands over while a slice runs plays in
// that slice. An event another thread queues meanwhile (the editor's bake, a state load)
// is not delivered on that thread into the running tree: it waits for the next block, at
// its start.
TEST_F(AM_AudioManRender, AnEventFromAnotherThreadBesideAnOutsideQueueWaitsForTheNextBlock)
{
    attachRecorder();
    setBaseLatency(false);
    struct Queue : iAM_ExternalEventQueue
    {
        AM_AudioMan* engine = nullptr;
        bool fired = false;
        void pull(std::uint32_t start, std::uint32_t end) override
        {
            if (fired || start != 0 || end == 0) return;
            fired = true;
            engine->queueMidiEvent(AMET_Controller, 0, 7.0f, 0.5f, 5); // the host's, at 5 in this slice
            std::thread other([this] { engine->queueMidiEvent(AMET_Controller, 1, 8.0f, 0.25f, 0); });
            other.join();
        }
    } queue;
    queue.engine = &engine;
    engine.setExternalEventQueue(&queue);
    std::vector<float> out(128);
    renderBlock(nullptr, out.data(), nullptr, 128);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].id, 0);
    EXPECT_EQ(recorder.seen[0].time, 5u);

    recorder.seen.clear();
    renderBlock(nullptr, out.data(), nullptr, 128);
    engine.setExternalEventQueue(nullptr);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].id, 1);
    EXPECT_EQ(recorder.seen[0].stamp, 0u);
    EXPECT_EQ(recorder.seen[0].time, 0u);
}

TEST_F(AM_AudioManRender, DuplicateNotesWithin128SamplesAreRemoved)
{
    struct Note
    {
        std::uint32_t time;
        float velocity;
        std::int32_t noteId = -1;
    };
    struct Case
    {
        std::vector<Note> notes;
        std::vector<std::uint32_t> delivered; // time stamps of the notes that remain
    };
    const Case cases[] = {
        // Notes the host told apart by their ids are two notes, however close.
        {{{0, 100, 1}, {10, 0, 1}, {20, 100, 2}, {30, 0, 2}}, {0, 10, 20, 30}},
        {{{0, 100, 1}, {10, 0, 2}, {20, 100, 2}, {30, 0, 1}}, {0, 10, 20, 30}},
        {{{0, 100, 4}, {10, 0, 4}, {20, 100, 4}, {30, 0, 4}}, {0, 30}},
        {{{0, 100}, {10, 0}, {20, 100}, {30, 0}}, {0, 30}},
        {{{0, 100}, {20, 100}, {300, 0}}, {0, 20, 300}},
        // The scan ends with the first event past 128 samples, and that event still counts.
        {{{0, 100}, {5, 0}, {10, 100}, {140, 0}}, {0, 140}},
        {{{0, 100}, {5, 0}, {140, 100}, {150, 0}}, {0, 5, 140, 150}},
        // A quick retrigger collapses into the first note-on and the last note-off.
        {{{0, 100}, {10, 0}, {20, 100}, {30, 0}, {40, 100}, {50, 0}}, {0, 50}},
    };
    attachRecorder();
    engine.setOverride(6, 1);
    setBaseLatency(false);
    std::vector<float> out(512);
    for (const Case& c : cases)
    {
        recorder.seen.clear();
        for (const Note& n : c.notes)
            engine.queueNoteEvent(0, 60.0f, n.velocity, n.time, n.noteId);
        engine.queueMidiEvent(AMET_Note, 1, 60.0f, 0.0f, 15); // other channel: untouched
        renderBlock(nullptr, out.data(), nullptr, 512);
        std::vector<std::uint32_t> stamps;
        for (const auto& s : recorder.seen)
            if (s.type == AMET_Note && !(s.stamp == 15 && s.velocity == 0.0f)) stamps.push_back(s.stamp);
        EXPECT_EQ(stamps, c.delivered) << "case with " << c.notes.size() << " notes";
        std::size_t notes = 0;
        for (const auto& s : recorder.seen)
            notes += s.type == AMET_Note ? 1 : 0;
        EXPECT_EQ(notes, c.delivered.size() + 1); // removed ones travel on as a type no receiver takes
    }
}

TEST_F(AM_AudioManRender, BypassedBlockLeavesTheAudioButReleasesTheNotes)
{
    attachRecorder();
    engine.setOverride(6, 1);
    setBaseLatency(false);
    std::vector<float> in(64, 0.5f), out(64);
    engine.queueMidiEvent(AMET_Note, 0, 60.0f, 100.0f, 0);
    renderBlock(in.data(), out.data(), nullptr, 64);
    ASSERT_EQ(recorder.seen.size(), 1u);

    engine.hostBypass = 1;
    recorder.seen.clear();
    std::fill(out.begin(), out.end(), 3.0f);
    engine.queueMidiEvent(AMET_Note, 0, 62.0f, 100.0f, 10);
    engine.queueMidiEvent(AMET_Note, 0, 60.0f, 0.0f, 20);
    engine.queueMidiEvent(AMET_Sustain, 0, 64.0f, 0.0f, 30);
    renderBlock(in.data(), out.data(), nullptr, 64);
    EXPECT_EQ(out, std::vector<float>(64, 3.0f));
    ASSERT_EQ(recorder.seen.size(), 2u); // the note-off and the pedal release, not the note-on
    EXPECT_EQ(recorder.seen[0].key, 60);
    EXPECT_EQ(recorder.seen[0].velocity, 0.0f);
    EXPECT_EQ(recorder.seen[1].type, AMET_Sustain);
    EXPECT_FALSE(engine.isRendering.load());

    engine.hostBypass = 0;
    recorder.seen.clear();
    renderBlock(in.data(), out.data(), nullptr, 64);
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(AM_AudioManRender, InfinityNanAndDenormalsReachTheHostAsZero)
{
    setBaseLatency(false);
    probe.writeValue = true;
    const float inf = std::numeric_limits<float>::infinity();
    probe.pattern = {inf,   -inf, std::numeric_limits<float>::quiet_NaN(), 1e-40f, -1e-42f, 0.25f,
                     -0.0f, -0.5f};
    std::vector<float> out0(64, 9.0f), out1(64, 9.0f);
    renderBlock(nullptr, out0.data(), out1.data(), 64);
    const float expected[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, -0.5f};
    for (std::size_t j = 0; j < 64; ++j)
    {
        EXPECT_EQ(out0[j], expected[j % 8]) << j;
        EXPECT_EQ(out1[j], expected[j % 8]) << j;
        EXPECT_FALSE(std::signbit(out0[j]) && out0[j] == 0.0f) << j;
    }
    // An empty block leaves finite meters.
    renderBlock(nullptr, out0.data(), out1.data(), 0);
    for (int w = 0; w < 2; ++w)
        for (int s = 0; s < 16; ++s)
            EXPECT_TRUE(std::isfinite(engine.getLevels(w)[s]));
    EXPECT_TRUE(std::isfinite(engine.outputLevelDb));
}

TEST_F(AM_AudioManRender, StateLoadMutesThenFadesInSlowly)
{
    setBaseLatency(false);
    probe.writeValue = true;
    probe.value = 0.5f;
    constexpr std::int32_t kBlock = 256;
    std::vector<float> out0(kBlock), out1(kBlock);
    renderBlock(nullptr, out0.data(), out1.data(), kBlock);
    ASSERT_EQ(out0.back(), 0.5f);

    std::int32_t length = 0;
    const std::string state = engine.getStateInfo(&length, 1, nullptr);
    engine.setStateInfo(state.data(), static_cast<std::int32_t>(state.size()), 0);
    EXPECT_EQ(engine.PresetFadeStage.load(), 1);
    EXPECT_EQ(engine.presetFadeGain.load(), 0.0f);

    // Three blocks carry only the decaying last sample of the old sound.
    float hold = 0.5f;
    probe.kernelCounts.clear();
    for (int block = 0; block < 3; ++block)
    {
        renderBlock(nullptr, out0.data(), out1.data(), kBlock);
        for (std::int32_t j = 0; j < kBlock; ++j)
        {
            hold *= 0.99f;
            ASSERT_NEAR(out0[static_cast<std::size_t>(j)], hold, 1e-6f) << block << "/" << j;
        }
    }
    for (std::int32_t count : probe.kernelCounts)
        EXPECT_EQ(count, 1); // one sub-block per slice while the preset settles
    EXPECT_EQ(engine.PresetFadeStage.load(), AM_AudioMan::presetFade_FadeIn);

    // Then the gain rises by at most 0.0005 per sample until the sound is back.
    float previous = out0.back();
    std::int32_t samples = 0;
    while (out0.back() < 0.5f && samples < 10000)
    {
        renderBlock(nullptr, out0.data(), out1.data(), kBlock);
        for (float x : out0)
        {
            ASSERT_LE(x - previous, 0.5f * 0.0005f + 1e-6f);
            previous = x;
        }
        samples += kBlock;
    }
    EXPECT_GE(samples, 2000);
    EXPECT_LE(samples, 2048 + kBlock);
    EXPECT_EQ(engine.presetFadeGain.load(), 1.0f);
    EXPECT_NEAR(out0.back(), 0.5f, 1e-5f); // what is left of the decayed hold value
}

TEST_F(AM_AudioManRender, StateLoadsNeverMeetARunningKernel)
{
    setBaseLatency(true);
    probe.recording = false;
    probe.writeValue = true;
    probe.value = 0.5f;
    attachRecorder();
    recorder.seen.reserve(100000);
    std::int32_t length = 0;
    const std::string state = engine.getStateInfo(&length, 1, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            std::vector<float> out(100);
            std::uint32_t key = 0;
            // Every block plays a key of its own (16 channels of 128 keys), so events that wait
            // out a long load can never be taken for duplicates of a later block's.
            while (!stop.load() && key < 2048)
            {
                const auto channel = static_cast<std::int32_t>(key / 128);
                engine.queueMidiEvent(AMET_Note, channel, static_cast<float>(key % 128), 100.0f, 0);
                engine.queueMidiEvent(AMET_Note, channel, static_cast<float>(key % 128), 0.0f, 50);
                ++key;
                renderBlock(nullptr, out.data(), nullptr, 100);
                blocks.fetch_add(1);
            }
        });
    for (int i = 0; i < 100; ++i)
    {
        engine.setStateInfo(state.data(), static_cast<std::int32_t>(state.size()), i % 2);
        while (blocks.load() < 2 * (i + 1))
            std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(probe.kernelsDuringLoad.load(), 0);

    // Every note-on and note-off reached the chain, loads or not (a few may still wait).
    std::vector<float> out(100);
    for (int i = 0; i < 4; ++i)
        renderBlock(nullptr, out.data(), nullptr, 100);
    int ons = 0;
    int offs = 0;
    for (const auto& s : recorder.seen)
    {
        if (s.type != AMET_Note) continue;
        (s.velocity > 0.0f ? ons : offs) += 1;
    }
    EXPECT_EQ(ons, offs);
    EXPECT_EQ(ons, blocks.load());
}

TEST_F(AM_AudioManRender, RenderingWithNotesAndAutomationAllocatesNothing)
{
    const AM_ParamInfo* cutoff = engine.findParameter("FLT", "Cutoff");
    ASSERT_NE(cutoff, nullptr);
    engine.setRenderMode(1);
    probe.recording = false;
    probe.writeValue = true;
    probe.value = 0.25f;
    std::vector<float> in(4096, 0.1f), out0(4096), out1(4096);
    std::vector<float> sc(4096, 0.2f);
    std::mt19937 random(3);
    renderBlock(in.data(), out0.data(), out1.data(), 64); // the first one runs the passive timer tick
    AM_AllocationCounter::begin();
    for (int i = 0; i < 600; ++i)
    {
        // Blocks of any length with base latency on; then multiples of 16 rendered
        // directly, until an odd length switches base latency on again.
        if (i == 300) engine.setOverride(AM_AudioMan::kOverride_BaseLatency, 0);
        const std::int32_t n = (i >= 300 && i < 450) || i % 3 == 0
                                   ? 16 * (1 + static_cast<std::int32_t>(random() % 64))
                                   : 1 + static_cast<std::int32_t>(random() % 4096);
        engine.queueMidiEvent(AMET_Note, static_cast<std::int32_t>(i % 16), static_cast<float>(i % 128),
                              90.0f, static_cast<std::uint32_t>(random() % static_cast<std::uint32_t>(n)));
        engine.queueMidiEvent(AMET_Note, static_cast<std::int32_t>(i % 16), static_cast<float>(i % 128), 0.0f,
                              static_cast<std::uint32_t>(n - 1));
        engine.queueMidiEvent(AMET_ParameterChange, cutoff->ParamID, 100.0f + static_cast<float>(i), 0.0f, 0);
        engine.queueMidiEvent(AMET_PitchBend, 0, 0.0f, 0.5f, 3);
        engine.setParameterValue(cutoff->ParamID, 200.0f + static_cast<float>(i), false);
        engine.processRecord->sideChainInputs[0] = i % 2 ? sc.data() : nullptr;
        renderBlock(in.data(), out0.data(), i % 5 == 0 ? out0.data() : out1.data(), n);
    }
    engine.processRecord->sideChainInputs[0] = nullptr;
    EXPECT_EQ(AM_AllocationCounter::end(), 0);
    EXPECT_EQ(AM_AllocationCounter::locks(), 0);
}

// The proof that the render's checks see what they look for: a module that logs or locks
// in the render is counted, and its line waits in the real-time log instead of the file.
TEST_F(AM_AudioManRender, ADebugLogCallOrLockInTheRenderIsCountedAndItsLineWaits)
{
    AM_FrameLogCapture log;
    std::vector<float> in(256, 0.0f), out0(256), out1(256);
    probe.recording = false;
    probe.logs = true;
    const std::uint64_t before = AM_RealtimeLog::debugLogCalls();
    AM_AllocationCounter::begin();
    renderBlock(in.data(), out0.data(), out1.data(), 64);
    AM_AllocationCounter::end();
    probe.logs = false;
    const auto calls = AM_RealtimeLog::debugLogCalls() - before;
    EXPECT_GT(calls, 0u);
    EXPECT_TRUE(AM_FrameLogCapture::lines().empty()) << "no line reached the log during the render";
    EXPECT_EQ(log.count("kernel: "), static_cast<int>(calls)); // the timer's flush writes them out
    // Outside the render the log writes at once.
    AM_STD::logPrintf("after the render");
    EXPECT_EQ(AM_FrameLogCapture::lines().back(), "after the render");

    if (AM_AllocationCounter::countsLocks())
    {
        std::mutex m;
        AM_AllocationCounter::begin();
        {
            const std::lock_guard<std::mutex> lock(m);
        }
        AM_AllocationCounter::end();
        EXPECT_EQ(AM_AllocationCounter::locks(), 1);
    }
}

namespace
{
class AM_AudioManSurroundRender : public AM_AudioManRender
{
protected:
    std::int32_t outputs() const override { return 6; }
};
} // namespace

// More than two outputs: the routed channels and the pass-through outputs keep the
// same 16-sample delay at any block length, and nothing allocates.
TEST_F(AM_AudioManSurroundRender, RoutedAndPassedChannelsShareTheDelay)
{
    struct Case
    {
        std::int32_t speakerType;
        bool baseLatency;
        float passGain;
        std::int32_t renderedOutputs; // outputs fed by render channels; the rest pass through
    };
    const Case cases[] = {{1, true, 1.0f, 6}, {2, true, 0.5f, 2}, {1, false, 1.0f, 6}, {2, false, 0.5f, 2}};
    std::mt19937 random(11);
    probe.recording = false;
    for (const Case& c : cases)
    {
        setBaseLatency(c.baseLatency);
        engine.passThroughGain = c.passGain;
        AM_ProcessRecord* pr = engine.processRecord;
        std::vector<std::vector<float>> ins(6), outs(6), history(6), rendered(6);
        std::int64_t allocations = 0;
        for (int block = 0; block < 60; ++block)
        {
            const std::int32_t n = c.baseLatency ? 1 + static_cast<std::int32_t>(random() % 700)
                                                 : 16 * (1 + static_cast<std::int32_t>(random() % 40));
            for (int ch = 0; ch < 6; ++ch)
            {
                ins[ch].resize(static_cast<std::size_t>(n));
                outs[ch].assign(static_cast<std::size_t>(n), 9.0f);
                for (float& x : ins[ch])
                    x = static_cast<float>(ch + 1) * (0.25f + static_cast<float>(random() % 1000) / 2000.0f);
                pr->inputs[ch] = ins[ch].data();
                pr->outputs[ch] = outs[ch].data();
                history[ch].insert(history[ch].end(), ins[ch].begin(), ins[ch].end());
            }
            pr->numSamples = n;
            pr->speakerType = c.speakerType;
            AM_AllocationCounter::begin();
            engine.render();
            allocations += AM_AllocationCounter::end();
            for (int ch = 0; ch < 6; ++ch)
                rendered[ch].insert(rendered[ch].end(), outs[ch].begin(), outs[ch].end());
        }
        EXPECT_EQ(allocations, 0);
        const std::size_t delay = c.baseLatency ? 16 : 0;
        for (int ch = 0; ch < 6; ++ch)
        {
            const float gain = ch < c.renderedOutputs ? 1.0f : c.passGain;
            for (std::size_t t = 0; t < rendered[ch].size(); ++t)
                ASSERT_FLOAT_EQ(rendered[ch][t], t < delay ? 0.0f : history[ch][t - delay] * gain)
                    << "type " << c.speakerType << " channel " << ch << " sample " << t;
        }
        for (int ch = 0; ch < 16; ++ch)
            pr->inputs[ch] = pr->outputs[ch] = nullptr;
    }
}

TEST_F(AM_AudioManRender, ScheduledNotesAreCountedByTheEventSink)
{
    attachRecorder();
    setBaseLatency(false);
    AM_MultiChannelMIDI_NoteCount counter;
    counter.buildRecords();
    engine.setEventSink(&counter);
    std::vector<float> in(64, 0.0f), out(64);
    engine.queueMidiEvent(AMET_Note, 2, 60.0f, 100.0f, 0);
    engine.queueMidiEvent(AMET_Note, 2, 64.0f, 90.0f, 0);
    engine.queueMidiEvent(AMET_NoteOff, 2, 60.0f, 0.0f, 1);
    engine.queueMidiEvent(AMET_Note, 2, 67.0f, 0.0f, 2);     // velocity 0: a note-off with no note-on
    engine.queueMidiEvent(AMET_Note, 200, 60.0f, 100.0f, 3); // no such channel
    renderBlock(in.data(), out.data(), nullptr, 64);
    const AM_NoteCountRecord* r = counter.record(2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->onCount[60], 1);
    EXPECT_EQ(r->offCount[60], 1);
    EXPECT_EQ(r->onCount[64], 1);
    EXPECT_EQ(r->offCount[67], 0);
    EXPECT_EQ(r->activeNotes, 1);
    engine.setEventSink(nullptr);
}

// The id table keeps a held note's id while many more notes than it has room for come
// and go, so a note-off naming the id alone, or the id beside another key, still finds
// the note; a table that hands out its places in turn forgets the held note instead.
TEST_F(AM_AudioManRender, AHeldNoteKeepsItsIdWhileHundredsOfOthersComeAndGo)
{
    const struct
    {
        const char* name;
        float offKey; // -1: the id alone
        std::int32_t others;
    } cases[] = {
        {"id beside another key, no others", 67.0f, 0},
        {"id beside another key, 600 others", 67.0f, 600},
        {"id alone, 600 others", -1.0f, 600},
    };
    attachRecorder();
    setBaseLatency(false);
    std::vector<float> out(512);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine.queueNoteEvent(0, 60.0f, 100.0f, 0, 9);
        renderBlock(nullptr, out.data(), nullptr, 512);
        for (std::int32_t k = 0; k < c.others; k += 16)
        {
            for (std::int32_t n = 0; n < 16; ++n)
            {
                engine.queueNoteEvent(0, static_cast<float>(72 + n), 100.0f, 20 * n, 100 + k + n);
                engine.queueNoteEvent(0, static_cast<float>(72 + n), 0.0f, 20 * n + 10, 100 + k + n);
            }
            renderBlock(nullptr, out.data(), nullptr, 512);
        }
        std::int32_t channel = -1;
        float key = -1.0f;
        ASSERT_TRUE(engine.noteOfId(9, channel, key));
        EXPECT_EQ(channel, 0);
        EXPECT_EQ(key, 60.0f);
        recorder.seen.clear();
        engine.queueNoteEvent(c.offKey < 0.0f ? -1 : 0, c.offKey, 0.0f, 0, 9);
        renderBlock(nullptr, out.data(), nullptr, 512);
        ASSERT_EQ(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0].type, AMET_Note);
        EXPECT_EQ(recorder.seen[0].key, 60);
        EXPECT_EQ(recorder.seen[0].velocity, 0.0f);
        // Released, the id stays until the voice's end is reported.
        EXPECT_TRUE(engine.noteOfId(9, channel, key));
        engine.forgetEndedNoteId(9); // the voice circuit's note-end report
        EXPECT_FALSE(engine.noteOfId(9, channel, key));
    }
}

// A released note keeps its id while its voice may still sound: a choke by that id alone
// finds the note, until the note-end report frees the id.
TEST_F(AM_AudioManRender, AReleasedNoteKeepsItsIdUntilItsVoiceHasEnded)
{
    attachRecorder();
    setBaseLatency(false);
    std::vector<float> out(64);
    const auto block = [&](auto&&... queue)
    {
        recorder.seen.clear();
        (queue(), ...);
        renderBlock(nullptr, out.data(), nullptr, 64);
        return recorder.seen;
    };
    block([&] { engine.queueNoteEvent(2, 60.0f, 100.0f, 0, 7); },
          [&] { engine.queueNoteEvent(2, 60.0f, 90.0f, 1, 8); });
    block([&] { engine.queueNoteEvent(2, 60.0f, 0.0f, 0, 7); });

    std::int32_t channel = -1;
    float key = -1.0f;
    ASSERT_TRUE(engine.noteOfId(7, channel, key));
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(key, 60.0f);
    const auto choke = block([&] { engine.queueNoteChoke(-1, -1.0f, 0, 7); });
    ASSERT_EQ(choke.size(), 1u);
    EXPECT_EQ(choke[0].type, AMET_NoteChoke);
    EXPECT_EQ(choke[0].key, 60);

    engine.forgetEndedNoteId(7); // the voice circuit's note-end report
    EXPECT_FALSE(engine.noteOfId(7, channel, key));
    EXPECT_TRUE(engine.noteOfId(8, channel, key)); // still held: its note-end frees nothing
    engine.forgetEndedNoteId(8);
    EXPECT_TRUE(engine.noteOfId(8, channel, key));
}

// A silent start (a reset, a new activation) ends every note the engine has taken: the
// note waiting past the last block's end for the latency never reaches the voices, the
// count reports it ended with the one that had started, and the samples rendered ahead
// into the output FIFO are silence. A note queued after the request plays.
TEST_F(AM_AudioManRender, ASilentStartEndsTheNotesCarriedFromTheLastBlock)
{
    struct Ends : iNoteCountOperator
    {
        std::int32_t countSoundingNotes(std::int32_t, std::int32_t) override { return 0; }
        void noteEnded(std::int32_t channel, std::int32_t key, std::int32_t noteId) override
        {
            ended += std::to_string(channel) + "/" + std::to_string(key) + "/" + std::to_string(noteId) + " ";
        }
        std::string ended;
    } ends;
    AM_MultiChannelMIDI_NoteCount counter;
    counter.buildRecords();
    counter.setCallback(&ends);
    attachRecorder();
    engine.setOverride(6, 1); // no MIDI latency offset
    setBaseLatency(true);
    engine.setEventSink(&counter);
    probe.writeValue = true;
    probe.value = 0.5f;
    std::vector<float> out0(256), out1(256);
    engine.queueNoteEvent(0, 60.0f, 100.0f, 10, 4);     // starts in this block
    engine.queueNoteEvent(0, 64.0f, 100.0f, 250, 5);    // waits past its end
    renderBlock(nullptr, out0.data(), out1.data(), 17); // leaves 15 samples in the FIFO
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].key, 60);

    engine.requestSilentStart();
    engine.queueNoteEvent(0, 72.0f, 100.0f, 0, 6);
    recorder.seen.clear();
    probe.writeValue = false;
    renderBlock(nullptr, out0.data(), out1.data(), 256);
    renderBlock(nullptr, out0.data(), out1.data(), 256);
    std::erase_if(recorder.seen, [](const EventRecorder::Seen& e) { return e.type == AMET_Removed; });
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].type, AMET_Note);
    EXPECT_EQ(recorder.seen[0].key, 72);
    EXPECT_EQ(recorder.seen[0].velocity, 100.0f);
    EXPECT_EQ(ends.ended, "0/60/4 0/64/5 ");
    EXPECT_TRUE(std::all_of(out0.begin(), out0.end(), [](float x) { return x == 0.0f; }));
    engine.setEventSink(nullptr);
}

// The pool tells the next block which of its events the last block carried: those in the
// pool when it is marked, fewer when a full pool drops a carried value that a newer one of
// its target supersedes.
TEST_F(AM_AudioManRender, TheCarriedEventsLeadTheNextReadRange)
{
    AM_EventPool& pool = engine.eventPool;
    pool.swap();
    AM_MidiEvent e;
    e.setFields(AMET_Note, 0, 60.0f, 100.0f, 0);
    pool.append(e);
    e.setFields(AMET_Controller, 0, 7.0f, 1.0f, 0);
    e.controller = 7;
    pool.append(e);
    pool.markCarried();
    e.setFields(AMET_Note, 0, 62.0f, 100.0f, 0);
    pool.append(e);
    pool.swap();
    EXPECT_EQ(pool.carriedEnd() - pool.begin(), 2);
    EXPECT_EQ(pool.size(), 3);
    pool.swap(); // nothing marked: nothing carried
    EXPECT_EQ(pool.carriedEnd(), pool.begin());

    e.setFields(AMET_Controller, 0, 7.0f, 1.0f, 0);
    e.controller = 7;
    pool.append(e); // superseded by the value after the mark
    e.setFields(AMET_Note, 0, 60.0f, 100.0f, 0);
    pool.append(e);
    pool.markCarried();
    e.setFields(AMET_Controller, 0, 7.0f, 2.0f, 0);
    e.controller = 7;
    pool.append(e);
    for (int i = 3; i < AM_EventPool::kCapacity; ++i)
    {
        e.setFields(AMET_Note, 0, static_cast<float>(i % 120), 100.0f, 0);
        pool.append(e);
    }
    pool.append(e); // the pool is full: the carried controller gives way
    pool.swap();
    EXPECT_EQ(pool.size(), AM_EventPool::kCapacity);
    EXPECT_EQ(pool.carriedEnd() - pool.begin(), 1);
    EXPECT_EQ(pool.begin()->type, AMET_Note);
}

// A block of 64 stereo samples at 48 kHz for the engine's renders, taken back at the end.
struct FirstRenderOutputs
{
    explicit FirstRenderOutputs(AM_ProcessRecord& record) : pr(record)
    {
        pr.sampleRate = 48000.0f;
        pr.outputs[0] = left.data();
        pr.outputs[1] = right.data();
        pr.numSamples = 64;
    }
    ~FirstRenderOutputs() { pr.outputs[0] = pr.outputs[1] = nullptr; }
    AM_ProcessRecord& pr;
    std::vector<float> left = std::vector<float>(64), right = std::vector<float>(64);
};

// An offline host's first block runs the engine's passive tick on the audio thread. It does
// only what may run there: no MIDI-settings refresh or file, no program load and no CPU
// report (main-thread work that the timer's next tick does), so it allocates and locks
// nothing either.
TEST(AM_AudioManFirstRender, TheOfflinePassiveTickDoesNoMainThreadWork)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    engine.engage();
    engine.setRenderMode(1);
    engine.timerTick(true); // the main thread's first report and refresh
    AM_ProcessRecord* pr = engine.processRecord;
    const FirstRenderOutputs outputs(*pr);
    AM_AllocationCounter::begin();
    engine.render();
    EXPECT_EQ(AM_AllocationCounter::end(), 0);
    if (AM_AllocationCounter::countsLocks())
    {
        EXPECT_EQ(AM_AllocationCounter::locks(), 0);
    }
}

// What the passive tick would have done is the main thread's: a waiting latency report (the
// host may hear it only there) and the render watchdog (whose alert writes the debug log).
// The first offline block, on its own thread, only asks for a main-thread tick; the tick run
// on the main thread then reports the latency.
TEST(AM_AudioManFirstRender, TheOfflineFirstBlockLeavesTheLatencyReportAndWatchdogToTheMainThread)
{
    struct Call
    {
        std::int32_t opcode;
        std::intptr_t value;
        std::thread::id thread;
    };
    std::vector<Call> calls;
    AM_EngineTables tables;
    AM_TestEngine engine;
    engine.setHostCallback(
        [](std::int32_t opcode, std::intptr_t value, void* context, std::intptr_t)
        {
            static_cast<std::vector<Call>*>(context)->push_back({opcode, value, std::this_thread::get_id()});
            return std::intptr_t{0};
        },
        &calls);
    engine.engage();
    engine.setRenderMode(1);
    engine.filter->reportedLatency = 100;
    engine.timerTick(true); // takes the circuit's latency in; its report waits for the next idle
    const std::intptr_t latency = engine.processDescription.latency;
    ASSERT_GE(latency, 100);
    auto reports = [&](std::int32_t opcode, std::thread::id thread)
    {
        return std::count_if(calls.begin(), calls.end(),
                             [&](const Call& c) { return c.opcode == opcode && c.thread == thread; });
    };
    ASSERT_EQ(reports(AM_AudioMan::kHost_LatencyChanged, std::this_thread::get_id()), 0);
    calls.clear();

    AM_AudioMan::rearmWatchdogForTesting();
    engine.stopWatch->startMeasurement(AM_EngineTimer::nowNanoseconds() - 3000000000LL);
    AM_FrameLogCapture log;
    AM_ProcessRecord* pr = engine.processRecord;
    const FirstRenderOutputs outputs(*pr);
    std::thread::id audioThread;
    std::thread audio(
        [&]
        {
            audioThread = std::this_thread::get_id();
            engine.render();
        });
    audio.join();

    for (const Call& c : calls)
        EXPECT_TRUE(c.thread != audioThread || c.opcode == AM_AudioMan::kHost_MainThreadTickWanted)
            << "host call " << c.opcode << " from the audio thread";
    EXPECT_EQ(reports(AM_AudioMan::kHost_MainThreadTickWanted, audioThread), 1);
    EXPECT_EQ(log.count("ALERT: Render longer than 2 sec."), 0) << "the watchdog ran on the audio thread";
    EXPECT_TRUE(AM_AudioMan::watchdogArmed());

    // The host's main-thread callback: the tick asked for runs once, and reports the latency.
    ASSERT_TRUE(engine.takeMainThreadTickRequest());
    EXPECT_FALSE(engine.takeMainThreadTickRequest());
    engine.timerTick(true);
    EXPECT_EQ(reports(AM_AudioMan::kHost_LatencyChanged, std::this_thread::get_id()), 1);
    EXPECT_EQ(calls.back().opcode, AM_AudioMan::kHost_TimerTick);

    // A timer tick that comes first does the work: the request is spent.
    engine.timerTick(false);
    engine.timerTick(true);
    EXPECT_FALSE(engine.takeMainThreadTickRequest());
    AM_AudioMan::rearmWatchdogForTesting();
}
