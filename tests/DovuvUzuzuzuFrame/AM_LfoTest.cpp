/*
 * Renders AM_Lfo voices into a small modulation buffer and checks rates, wave shapes, restart
 * modes, cycle reports, fades and parameter texts. LfoRig lends the LFO its state memory, settings
 * and one circuit entry per voice; gate() starts a voice, run() calls the process kernel, and
 * advance() moves the clock and the song position. Time is counted in sub-blocks of 16 samples,
 * which give four output steps of 4 samples; a slice holds up to four sub-blocks. Since run()
 * leaves the clock alone, a test that renders successive slices calls advance() between them.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "AM_ParaModTestRig.h"
#include "DovuvUzuzuzuFrame/AM_Lfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// Source s fills buffer entries 16s to 16s + 15, so the output lies at 16 to 31, the frequency
// source at 32 to 47 and the depth source at 48 to 63.
constexpr std::int32_t kOut = 1; // the LFO's source section
constexpr std::int32_t kFreqSource = 2;
constexpr std::int32_t kDepthSource = 3;

// Everything one LFO needs to run outside a full engine. The LFO and the entries hold raw pointers
// to members of this struct, so a rig has to stay where it was built.
struct LfoRig
{
    static constexpr std::int32_t kVoices = 4;

    explicit LfoRig(float sampleRate = 44100.0f, const char* name = "LFO1: LFO1") : lfo(&engine, name)
    {
        engine.record.sampleRate = sampleRate;
        // Rounds the size up to a multiple of 16, so a state of 40 bytes takes 48 and one of 48
        // stays at 48.
        stride = (static_cast<std::int32_t>(sizeof(AM_Lfo::VoiceState)) + 15) & ~15;
        // The vector must keep its size from here on: a reallocation would leave stateMemory and
        // the entries' state pointers dangling.
        state.assign(static_cast<std::size_t>(stride * kVoices), 0);
        lfo.stateMemory = state.data();
        lfo.copyCount = kVoices;
        lfo.copyStride = stride;
        lfo.parameterBlock = reinterpret_cast<std::uint8_t*>(&settings);
        lfo.firstModSource = kOut;
        // Comes after the memory, count, stride and sample rate are set, since this call hands the
        // LFO the finished arrangement.
        lfo.memoryAssigned(&engine.record);
        settings.syncIndex = -2; // 1 Hz
        settings.restartMode = AM_Lfo::kRestartGate;
        settings.waveform = AM_Lfo::kSine;
        settings.freqModSource = kFreqSource;
        settings.depthModSource = kDepthSource;
        for (std::int32_t v = 0; v < kVoices; ++v)
        {
            entries[v] = CircuitModule{};
            // Voices have separate state but share the settings and the module, so a change to
            // settings affects all four at once.
            entries[v].state = state.data() + v * stride;
            entries[v].parameters = &settings;
            entries[v].module = &lfo;
            entries[v].voice = static_cast<std::uint8_t>(v);
        }
        lfo.setBoss(&host);
    }
    // Detaches the host while both objects still exist.
    ~LfoRig() { lfo.setBoss(nullptr); }

    // Processes count sub-blocks from sub-block first of the current slice, which writes output
    // positions 4 * first up to 4 * (first + count) - 1. With first 3 and count 1 that is 12 to
    // 15.
    void run(std::int32_t voice, std::int32_t first, std::int32_t count)
    {
        AM_ProcessKernel k = lfo.getProcessFunction(&engine.record);
        k(&first, &count, &entries[voice], &engine.record);
    }
    // Advances the engine clock and the song position by n sub-blocks.
    void advance(std::int32_t n)
    {
        engine.record.subBlockCount += static_cast<std::uint64_t>(n);
        // Samples become seconds, then quarter notes. Four sub-blocks at 44100 Hz and 120 BPM add
        // 64 / 44100 * 2, about 0.0029 quarters.
        engine.record.quarterPosition +=
            16.0 * n / static_cast<double>(engine.record.sampleRate) * engine.record.tempo / 60.0;
    }
    // Sends a gate event for one voice. The default kind is a note start, which is what restarts a
    // cycle in the gate mode.
    void gate(std::int32_t voice, std::int32_t kind = kGate_Started)
    {
        float velocity = 1.0f, pitch = 60.0f;
        lfo.receiveGateFields(voice, kind, velocity, pitch, &engine.record);
    }
    float out(std::int32_t position) const { return engine.buffer[16 * kOut + position]; }
    void fillSource(std::int32_t source, float value)
    {
        for (std::int32_t p = 0; p < 16; ++p)
            engine.buffer[16 * source + p] = value;
    }
    // Cycles per second over a second of voice 0, one sub-block (less than half a cycle
    // at the fastest rate) at a time.
    double measureHz()
    {
        // A gate start in the default restart mode puts the phase at 0, which matches previous
        // below.
        gate(0);
        const std::int32_t subBlocks = static_cast<std::int32_t>(engine.record.sampleRate / 16.0f);
        double cycles = 0.0;
        double previous = 0.0;
        for (std::int32_t s = 0; s < subBlocks; ++s)
        {
            run(0, 0, 1);
            advance(1);
            const double phase = lfo.voiceState(0)->phase;
            // A phase lower than the last one means that the cycle wrapped. This counts correctly
            // as long as less than one cycle passes per sub-block.
            if (phase < previous) cycles += 1.0;
            previous = phase;
        }
        // Adds the unfinished cycle. At 1 Hz no wrap occurs in the 2756 sub-blocks, so the whole
        // result comes from this fraction.
        cycles += previous;
        // Divides by the time really rendered: 2756 sub-blocks are 0.99991 s, because the division
        // above dropped a quarter of a sub-block.
        return cycles / (subBlocks * 16.0 / engine.record.sampleRate);
    }
    // Counts recorded host messages with this number, whichever voice they name.
    std::int32_t count(std::uint32_t message) const
    {
        std::int32_t n = 0;
        for (const auto& m : host.messages)
            n += m.first == message ? 1 : 0;
        return n;
    }

    ModTestEngine engine;
    RecordingHost host;
    AM_Lfo lfo;
    AM_Lfo::Settings settings{};
    std::vector<std::uint8_t> state;
    std::int32_t stride = 0;
    CircuitModule entries[kVoices];
};
} // namespace

TEST(AM_Lfo, RateTable)
{
    struct Case
    {
        std::int32_t sync;
        float rate;
        double tempo;
        float freqModDepth;
        float freqModValue;
        double hz;
    };
    // The frequency is the base of the sync value times 2 to the power of rate + freqModDepth *
    // freqModValue. Negative sync values have fixed bases and ignore the tempo; the others follow
    // it, so sync 4 gives 2 Hz at 120 BPM and 1.5 Hz at 90. Depth -2 with a source value of 0.5 is
    // one octave down, from 2 Hz to 1 Hz.
    const Case cases[] = {
        {-3, 0, 120, 0, 0, 10.0},
        {-3, 0, 60, 0, 0, 10.0},
        {-3, 1, 120, 0, 0, 20.0},
        {-2, 0, 120, 0, 0, 1.0},
        {-1, 0, 120, 0, 0, 0.1},
        {4, 0, 120, 0, 0, 2.0},
        {4, 1, 120, 0, 0, 4.0},
        {4, -1, 120, 0, 0, 1.0},
        {4, 0, 90, 0, 0, 1.5},
        {6, 0, 120, 0, 0, 0.5},
        {2, 0, 120, 0, 0, 8.0},
        {7, 0, 120, 0, 0, 32.0 / 3.0},
        {23, 0, 120, 0, 0, 0.0625},
        {4, 0.5f, 120, 0, 0, 2.0 * std::sqrt(2.0)},
        {4, 0, 120, 1, 1, 4.0},
        {4, 0, 120, -2, 0.5f, 1.0},
        // 2^10 times the base asks for more than 0.1 cycle per step: limited to sr / 40.
        {-3, 5, 120, 5, 1, 44100.0 / 40.0},
    };
    for (const Case& c : cases)
    {
        LfoRig rig;
        rig.engine.record.tempo = c.tempo;
        rig.settings.syncIndex = c.sync;
        rig.settings.rate = c.rate;
        rig.settings.freqModDepth = c.freqModDepth;
        rig.fillSource(kFreqSource, c.freqModValue);
        // The tolerance is relative, 0.2 percent, because the expected rates run from 0.0625 Hz to
        // over 1000 Hz.
        EXPECT_NEAR(rig.measureHz(), c.hz, c.hz * 2e-3) << "sync " << c.sync << " rate " << c.rate;
    }
}

TEST(AM_Lfo, WaveformsOverOneCycle)
{
    // 64 Hz sampling and 1 Hz make exactly 1/16 cycle per 4-sample step.
    struct Case
    {
        std::int32_t waveform;
        double (*expected)(double);
    };
    // The squares use <= because step 7 falls exactly on 0.5 and still belongs to the first half.
    const Case cases[] = {
        {AM_Lfo::kSine, [](double a) { return std::sin(2.0 * M_PI * a); }},
        {AM_Lfo::kTriangle, [](double a) { return 1.0 - 4.0 * std::fabs(a - 0.5); }},
        {AM_Lfo::kSawUp, [](double a) { return 2.0 * a - 1.0; }},
        {AM_Lfo::kSawDown, [](double a) { return 1.0 - 2.0 * a; }},
        {AM_Lfo::kSquareHiLo, [](double a) { return a <= 0.5 ? 1.0 : -1.0; }},
        {AM_Lfo::kSquareLoHi, [](double a) { return a <= 0.5 ? -1.0 : 1.0; }},
    };
    for (const Case& c : cases)
        for (std::int32_t polarity : {0, 1})
        {
            LfoRig rig(64.0f);
            rig.settings.waveform = c.waveform;
            rig.settings.polarity = polarity;
            rig.gate(0);
            rig.run(0, 0, 4);
            for (std::int32_t k = 0; k < 16; ++k)
            {
                // The phase moves before a step is written, so the first output belongs to 1/16
                // and the last to 1, which has not wrapped to 0.
                const double a = (k + 1) / 16.0; // 1/16 .. 1, with 1/2 exactly at step 7
                double v = c.expected(a);
                // Positive polarity maps -1..1 onto 0..1, so a square's low level becomes 0.
                if (polarity == 1) v = (v + 1.0) * 0.5;
                EXPECT_NEAR(rig.out(k), v, 1e-6) << "waveform " << c.waveform << " step " << k;
            }
        }
}

TEST(AM_Lfo, RandomWaveformsDrawTwicePerCycle)
{
    for (std::int32_t waveform : {AM_Lfo::kRandomHold, AM_Lfo::kRandomGlide})
    {
        LfoRig rig(64.0f);
        rig.settings.waveform = waveform;
        rig.gate(0);
        // Both values must be read before run(), which shifts them along and draws new ones at a
        // half-cycle switch.
        const float prev = rig.lfo.voiceState(0)->prevRandom;
        const float next = rig.lfo.voiceState(0)->nextRandom;
        rig.run(0, 0, 4);
        for (std::int32_t k = 0; k < 16; ++k)
        {
            EXPECT_GE(rig.out(k), -1.0f);
            EXPECT_LT(rig.out(k), 1.0f);
        }
        // The run above covers exactly one cycle: steps 0 to 7 are the first half and steps 8 to
        // 15 the second.
        const float drawn = rig.lfo.voiceState(0)->nextRandom; // drawn at the half switch
        if (waveform == AM_Lfo::kRandomHold)
        {
            for (std::int32_t k = 0; k < 8; ++k)
                EXPECT_EQ(rig.out(k), prev) << k; // the first half of the first cycle does not draw
            for (std::int32_t k = 8; k < 16; ++k)
                EXPECT_EQ(rig.out(k), next) << k;
            // The next cycle opens with the value drawn at the middle of the previous one, so hold
            // mode plays prev, next and then drawn.
            rig.run(0, 0, 1);
            EXPECT_EQ(rig.out(0), drawn);
        }
        else
        {
            // A glide from each held value to the next, arriving at every half cycle.
            EXPECT_NEAR(rig.out(0), prev + (next - prev) / 8.0f, 1e-6);
            EXPECT_NEAR(rig.out(7), next, 1e-6);
            EXPECT_NEAR(rig.out(8), next + (drawn - next) / 8.0f, 1e-6);
            EXPECT_NEAR(rig.out(15), drawn, 1e-6);
        }
    }
}

TEST(AM_Lfo, GateRestartReportsTheCycle)
{
    LfoRig rig;
    rig.settings.waveform = AM_Lfo::kSine;
    rig.gate(0, kGate_Released); // only note starts act
    rig.gate(0, kGate_Legato);
    EXPECT_TRUE(rig.host.messages.empty());
    rig.gate(0);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0], (std::pair<std::uint32_t, std::int32_t>{82, 0})); // forced gate-off
    rig.host.messages.clear();

    std::vector<std::pair<std::uint32_t, std::int32_t>> timeline; // message, slice
    // Message 81 reports the start of a cycle and 82 its middle. At 1 Hz a slice of 64 samples
    // gives about 689 slices per second, so the reports are due near slices 0, 344.5, 689, 1033.5
    // and 1378; the sixth would come near 1722, after the loop ends.
    for (std::int32_t s = 0; s < 1600; ++s)                       // 2.3 s
    {
        rig.run(0, 0, 4);
        rig.advance(4);
        for (const auto& m : rig.host.messages)
            timeline.emplace_back(m.first, s);
        // Cleared after every slice so that a message is entered once, under the slice that sent
        // it.
        rig.host.messages.clear();
    }
    const std::int32_t slicesPerSecond = 44100 / 64;
    ASSERT_EQ(timeline.size(), 5u);
    const std::uint32_t expected[] = {81, 82, 81, 82, 81};
    for (std::size_t i = 0; i < timeline.size(); ++i)
    {
        EXPECT_EQ(timeline[i].first, expected[i]);
        EXPECT_NEAR(timeline[i].second, static_cast<double>(i) * slicesPerSecond / 2.0, 1.5) << i;
    }
    // The last value belongs to the end of the final slice: 1600 * 64 / 44100 is 2.322 cycles,
    // whose sine is about 0.90.
    EXPECT_NEAR(rig.lfo.getLastValue(),
                std::sin(2.0 * M_PI * 1599.0 * 64.0 / 44100.0 + 2.0 * M_PI * 64.0 / 44100.0), 2e-3);
}

// With a 50 percent offset the voice begins in the middle of its shifted cycle. No start is
// reported then; the first 81 comes when the shifted cycle wraps, half a second or about 344
// slices later.
TEST(AM_Lfo, HalfCyclePhaseOffsetSkipsTheRestartReport)
{
    LfoRig rig;
    rig.settings.phaseOffset = 50.0f;
    rig.gate(0);
    // Removes the gate-off that the note start itself reports.
    rig.host.messages.clear();
    rig.run(0, 0, 4);
    EXPECT_LT(rig.out(0), 0.0f); // just past the zero crossing, going down
    EXPECT_GT(rig.out(0), -0.01f);
    EXPECT_EQ(rig.count(81), 0);
    // Stays at -1 if no report arrives, which the comparison at the end then rejects.
    std::int32_t firstRise = -1;
    for (std::int32_t s = 1; s < 800 && firstRise < 0; ++s)
    {
        rig.advance(4);
        rig.run(0, 0, 4);
        if (rig.count(81) > 0) firstRise = s;
    }
    EXPECT_NEAR(firstRise, 44100 / 64 / 2, 1.5); // when the shifted cycle wraps
}

TEST(AM_Lfo, SyncLocksEveryVoiceToTheSong)
{
    LfoRig rig;
    rig.settings.restartMode = AM_Lfo::kRestartSync;
    rig.settings.syncIndex = 4; // "1/4": one cycle per quarter note
    rig.settings.waveform = AM_Lfo::kSawUp;
    // In sync mode the phase comes from the song position: at one cycle per quarter, position 2.25
    // means phase 0.25. The 16 steps of the first slice are added to that.
    rig.engine.record.quarterPosition = 2.25;
    rig.gate(0);
    rig.run(0, 0, 4);
    const double inc = 2.0 * 4.0 / 44100.0;
    EXPECT_NEAR(rig.lfo.voiceState(0)->phase, 0.25 + 16 * inc, 1e-9);
    for (std::int32_t s = 0; s < 37; ++s)
    {
        rig.advance(4);
        rig.run(0, 0, 4);
    }
    rig.advance(4);
    // Voice 1 starts 38 slices after voice 0 and must still play the same values, since both take
    // their phase from the song.
    rig.gate(1);
    rig.run(0, 0, 4);
    float first[16];
    // Both voices write to the same output section, so the first result is copied before voice 1
    // overwrites it.
    std::memcpy(first, &rig.engine.buffer[16 * kOut], sizeof first);
    rig.run(1, 0, 4);
    for (std::int32_t p = 0; p < 16; ++p)
        EXPECT_NEAR(rig.out(p), first[p], 1e-5) << p;
}

TEST(AM_Lfo, RandomRestartStartsAnywhere)
{
    LfoRig rig;
    rig.settings.restartMode = AM_Lfo::kRestartRandom;
    std::vector<double> phases;
    for (std::int32_t v = 0; v < LfoRig::kVoices; ++v)
    {
        rig.gate(v);
        phases.push_back(rig.lfo.voiceState(v)->phase);
        EXPECT_GE(phases.back(), 0.0);
        EXPECT_LT(phases.back(), 1.0);
        // The fade starts at 0 even though the phase starts at a random place.
        EXPECT_EQ(rig.lfo.voiceState(v)->fade, 0.0f);
    }
    // Compares with voice 0 alone; two later voices could still match each other.
    for (std::size_t i = 1; i < phases.size(); ++i)
        EXPECT_NE(phases[i], phases[0]);
}

TEST(AM_Lfo, SingleModeSharesOneOscillator)
{
    LfoRig rig;
    rig.settings.restartMode = AM_Lfo::kRestartSingle;
    rig.settings.syncIndex = -3;
    // This message makes the next note start count as the first one, so it has to come before the
    // gate. Without it a gate joins the running oscillator, as voice 2 does below.
    rig.lfo.receiveMessage(nullptr, kMsg_VoicesActive, 0, nullptr); // voices became active
    rig.gate(0);
    rig.gate(1);
    float shared[16];
    for (std::int32_t s = 0; s < 6; ++s)
    {
        // Within one slice the first voice to run moves the shared oscillator, and the other must
        // repeat its output without moving it again. Alternating the order shows that no voice is
        // special.
        const std::int32_t firstVoice = s % 2; // either voice may run first
        rig.run(firstVoice, 0, 4);
        std::memcpy(shared, &rig.engine.buffer[16 * kOut], sizeof shared);
        // Wiped so that the second voice has to write its own output; leftovers of the first would
        // pass the comparison.
        std::memset(&rig.engine.buffer[16 * kOut], 0, sizeof shared);
        rig.run(1 - firstVoice, 0, 4);
        for (std::int32_t p = 0; p < 16; ++p)
            ASSERT_EQ(rig.out(p), shared[p]) << "slice " << s << " position " << p;
        rig.advance(4);
    }
    // A note joining the sounding ones does not restart the shared phase.
    const double before = rig.lfo.voiceState(0)->phase;
    rig.gate(2);
    rig.run(2, 0, 4);
    // The shared phase is read from voice 0's state although voice 2 did the run. One slice at 10
    // Hz adds 16 * 40 / 44100, about 0.0145 cycle.
    EXPECT_NEAR(rig.lfo.voiceState(0)->phase, before + 16 * (10.0 * 4.0 / 44100.0), 1e-9);
    rig.advance(4);
    // After all voices were idle, the first note restarts it; reports name no voice.
    rig.host.messages.clear();
    rig.lfo.receiveMessage(nullptr, kMsg_VoicesActive, 0, nullptr);
    rig.gate(3);
    rig.run(3, 0, 4);
    // The same step size as above, but counted from 0, because the phase was restarted.
    EXPECT_NEAR(rig.lfo.voiceState(0)->phase, 16 * (10.0 * 4.0 / 44100.0), 1e-9);
    ASSERT_FALSE(rig.host.messages.empty());
    for (const auto& m : rig.host.messages)
        EXPECT_EQ(m.second, -1);
}

// With 1/16 cycle a step, phases and offsets are exact, so every output step must carry the
// bits of its shape worked out one step at a time in the shape's own operations: the value
// as a float, the positive polarity's (w + 1) x 0.5, and the offset phase wrapped past 1.
TEST(AM_Lfo, StepsCarryTheirShapesBits)
{
    struct Case
    {
        std::int32_t waveform;
        float (*shape)(double);
    };
    const Case cases[] = {
        {AM_Lfo::kTriangle, [](double a) { return static_cast<float>(1.0 - 4.0 * std::fabs(a - 0.5)); }},
        {AM_Lfo::kSawUp, [](double a) { return static_cast<float>(2.0 * a - 1.0); }},
        {AM_Lfo::kSawDown, [](double a) { return static_cast<float>(1.0 - 2.0 * a); }},
    };
    for (const Case& c : cases)
        for (std::int32_t polarity : {0, 1})
            for (float phaseOffset : {0.0f, 37.5f})
            {
                LfoRig rig(64.0f);
                rig.settings.waveform = c.waveform;
                rig.settings.polarity = polarity;
                rig.settings.phaseOffset = phaseOffset;
                rig.gate(0);
                for (std::int32_t slice = 0; slice < 3; ++slice)
                {
                    rig.run(0, 0, 4);
                    rig.advance(4);
                    for (std::int32_t k = 0; k < 16; ++k)
                    {
                        // A slice is one whole cycle at this rate, so the expected phases repeat
                        // in all three slices and any drift of the phase would show.
                        const double phase = ((16 * slice + k) % 16 + 1) / 16.0; // 1/16 .. 1: the wrap takes only what passes 1
                        double a = phaseOffset * 0.01 + phase;
                        // With offset 37.5 and phase 11/16 the sum is 1.0625, which wraps to
                        // 0.0625. A sum of exactly 1 stays.
                        if (a > 1.0) a -= 1.0;
                        float w = c.shape(a);
                        if (polarity == 1) w = (w + 1.0f) * 0.5f;
                        // Comparing bits is stricter than ==, which treats 0.0 and -0.0 as equal.
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(rig.out(k)), std::bit_cast<std::uint32_t>(w))
                            << "waveform " << c.waveform << " polarity " << polarity << " offset " << phaseOffset
                            << " slice " << slice << " step " << k;
                    }
                }
            }
}

TEST(AM_Lfo, DelayFadesIn)
{
    struct Case
    {
        float delay;
        double seconds; // time to the full level
    };
    // The three points fit (delay / 100) cubed in seconds: 50 gives 0.125 s and 100 gives 1 s.
    for (const Case c : {Case{0, 0.0}, Case{50, 0.125}, Case{100, 1.0}})
    {
        LfoRig rig;
        rig.settings.syncIndex = -1; // 0.1 Hz: the square stays high for 5 s
        rig.settings.waveform = AM_Lfo::kSquareHiLo;
        rig.settings.delay = c.delay;
        rig.gate(0);
        std::int32_t step = 0;
        std::int32_t full = -1;
        // 800 slices last about 1.16 s, a little more than the longest fade of 1 s. Both loops
        // stop at the first step that reaches the full level.
        for (std::int32_t s = 0; s < 800 && full < 0; ++s)
        {
            rig.run(0, 0, 4);
            rig.advance(4);
            // step runs on across slices while p starts again at 0, so full is the step number
            // since the note start.
            for (std::int32_t p = 0; p < 16 && full < 0; ++p, ++step)
                if (rig.out(p) == 1.0f) full = step;
        }
        ASSERT_GE(full, 0);
        // A step is 4 samples long, and the tolerance allows one step either way.
        EXPECT_NEAR(full * 4.0 / 44100.0, c.seconds, 4.0 / 44100.0 + 1e-9) << c.delay;
    }
}

TEST(AM_Lfo, OutputDoesNotDependOnHostSlicing)
{
    // The same second of a voice rendered in three slicings: aligned full slices, single
    // sub-blocks, and random slices with the voice starting inside the first slice.
    const auto render = [](std::int32_t restartMode, std::int32_t waveform,
                           const std::vector<std::int32_t>& lengths, std::int32_t preRoll,
                           std::vector<float>& out, double& phase)
    {
        LfoRig rig;
        rig.settings.restartMode = restartMode;
        rig.settings.waveform = waveform;
        rig.settings.syncIndex = 3;
        rig.settings.delay = 30.0f;
        rig.settings.freqModDepth = 2.0f;
        rig.settings.depthModDepth = 60.0f;
        rig.settings.phaseOffset = 20.0f;
        const std::uint64_t start = 1000; // the voice starts at this sub-block
        rig.advance(static_cast<std::int32_t>(start) - preRoll);
        rig.gate(0);
        out.assign(4 * 2800, 0.0f);
        std::uint64_t slice = start - static_cast<std::uint64_t>(preRoll);
        for (std::int32_t n : lengths)
        {
            for (std::int32_t b = 0; b < 4; ++b)
                for (std::int32_t j = 0; j < 4; ++j)
                {
                    // The modulation is a function of absolute time, not of the position in the
                    // slice, so all three slicings feed the voice the same input.
                    const double step = 4.0 * static_cast<double>(slice + static_cast<std::uint64_t>(b)) + j;
                    rig.engine.buffer[16 * kFreqSource + 4 * b + j] =
                        static_cast<float>(std::sin(step * 0.003));
                    rig.engine.buffer[16 * kDepthSource + 4 * b + j] =
                        static_cast<float>(std::cos(step * 0.002));
                }
            // Sub-blocks before the voice's start are skipped. With preRoll 3 the first slice
            // begins at 997, so first is 3 and one sub-block is rendered.
            const std::int32_t first = slice < start ? static_cast<std::int32_t>(start - slice) : 0;
            if (first < n)
            {
                rig.run(0, first, n - first);
                // slice - start wraps around below zero in the pre-roll case, and adding p brings
                // it back: 4 * -3 + 12 is index 0.
                for (std::int32_t p = 4 * first; p < 4 * n; ++p)
                    out[static_cast<std::size_t>(4 * (slice - start)) + static_cast<std::size_t>(p)] =
                        rig.out(p);
            }
            rig.advance(n);
            slice += static_cast<std::uint64_t>(n);
        }
        phase = rig.lfo.voiceState(0)->phase;
    };

    // All three lists give the voice 2800 sub-blocks, about 1.02 s at 44100 Hz.
    std::vector<std::int32_t> full(700, 4);
    std::vector<std::int32_t> single(2800, 1);
    std::vector<std::int32_t> mixed;
    // The fixed seed gives the same random slicing in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::int32_t total = 0;
    mixed.push_back(4);
    // The first slice of 4 has 3 sub-blocks of pre-roll, so it counts as 1 toward the total.
    total = 4 - 3;
    while (total < 2800)
    {
        // Draws a length from 1 to 4 and cuts the last one so that the total ends at exactly 2800.
        const std::int32_t n =
            std::min<std::int32_t>(1 + static_cast<std::int32_t>(random() % 4), 2800 - total);
        mixed.push_back(n);
        total += n;
    }
    for (std::int32_t mode : {AM_Lfo::kRestartGate, AM_Lfo::kRestartSync})
        for (std::int32_t waveform : {AM_Lfo::kSine, AM_Lfo::kRandomGlide})
        {
            std::vector<float> a, b, c;
            double pa = 0, pb = 0, pc = 0;
            render(mode, waveform, full, 0, a, pa);
            render(mode, waveform, single, 0, b, pb);
            render(mode, waveform, mixed, 3, c, pc);
            // Exact equality is intended here: one rounding step that depended on the slice length
            // would already break it.
            EXPECT_EQ(pa, pb);
            EXPECT_EQ(pa, pc);
            for (std::size_t i = 0; i < a.size(); ++i)
            {
                ASSERT_EQ(a[i], b[i]) << "mode " << mode << " waveform " << waveform << " step " << i;
                ASSERT_EQ(a[i], c[i]) << "mode " << mode << " waveform " << waveform << " step " << i;
            }
        }
}

TEST(AM_Lfo, ParametersNamesAndSource)
{
    ModTestEngine engine;
    AM_Lfo first(&engine, "LFO1: LFO1");
    AM_Lfo second(&engine, "LFO2: LFO2");
    EXPECT_EQ(first.getNumParameters(false), 13);
    EXPECT_EQ(first.getFlags() & 0x1040020u, 0x1040020u);
    // The name passed to the constructor selects some defaults: LFO1 and LFO2 differ in sync and
    // in depth modulation depth.
    EXPECT_FLOAT_EQ(first.getLocalParameterInfo(AM_Lfo::kSync)->defaultValue, 2.0f);
    EXPECT_FLOAT_EQ(first.getLocalParameterInfo(AM_Lfo::kDepthModDepth)->defaultValue, 100.0f);
    EXPECT_FLOAT_EQ(second.getLocalParameterInfo(AM_Lfo::kSync)->defaultValue, 6.0f);
    EXPECT_FLOAT_EQ(second.getLocalParameterInfo(AM_Lfo::kDepthModDepth)->defaultValue, 0.0f);
    EXPECT_STREQ(first.getLocalParameterInfo(AM_Lfo::kRestart)->longName, "Restart");
    EXPECT_EQ(first.getLocalParameterInfo(AM_Lfo::kWaveform)->flags2, 0x400u);
    EXPECT_EQ(first.getLocalParameterInfo(AM_Lfo::kDepthModSource)->flags, 0x60010u);
    EXPECT_EQ(first.getLocalParameterInfo(13), nullptr);

    const AM_Name32* names = nullptr;
    // Name index 0 stands for sync -3 and index 7 for sync 4, an offset of 3, so 27 names cover -3
    // to 23.
    EXPECT_EQ(first.getValueNames(AM_Lfo::kSync, &names), 27);
    EXPECT_STREQ(names[0].c_str(), "0.1s");
    EXPECT_STREQ(names[7].c_str(), "1/4");
    EXPECT_EQ(first.getValueNames(AM_Lfo::kWaveform, &names), 8);
    EXPECT_STREQ(names[7].c_str(), "Rand Glide");
    EXPECT_EQ(first.getValueNames(AM_Lfo::kRestart, &names), 4);
    EXPECT_EQ(first.getValueNames(AM_Lfo::kPolarity, &names), 2);
    // Rate has no list of names; its text is computed from the number instead.
    EXPECT_EQ(first.getValueNames(AM_Lfo::kRate, &names), 0);

    AM_ModSourceName source{};
    first.getModulationSourceName(0, &source);
    // The source name is the part of the module name before the colon.
    EXPECT_STREQ(source.name, "LFO1");
    EXPECT_EQ(source.flags, 0x880003u);
    EXPECT_EQ(source.set, 1);

    // "Rate" shows as the frequency it gives at the current sync value.
    AM_Lfo::Settings settings{};
    settings.syncIndex = 4;
    // Has to be set before the text is asked for, because the rate text depends on the current
    // sync value: sync 4 gives 2 Hz, and rate 1 doubles that to 4 Hz.
    first.parameterBlock = reinterpret_cast<std::uint8_t*>(&settings);
    AM_ValueToString::ValueString expected;
    AM_ValueToString::HertzConverter().convertFloat(expected, 4.0, 0);
    const auto text = first.valueToUnitString(AM_Lfo::kRate, 1.0f, 0);
    EXPECT_EQ(text.text(), expected.text());
    EXPECT_EQ(text.unitText(), expected.unitText());
    EXPECT_EQ(first.getParameterPointer(AM_Lfo::kRate), &settings.rate);
    EXPECT_EQ(first.getParameterPointer(AM_Lfo::kSwing), &settings.swing);
    // settings was declared after the LFO and is destroyed before it, so the pointer is taken back
    // first.
    first.parameterBlock = nullptr;
}

// A host's text of the rate keeps four significant digits where the editor's rounds slow
// rates to two decimals, in the unit the editor shows; the editor's text stays.
TEST(AM_Lfo, HostRateTextsKeepFourDigitsAndTheEditorsUnit)
{
    LfoRig rig; // free rate: 1 Hz at 0
    // With a base of 1 Hz the frequency is 2 to the power of the value: -5.5 gives 0.022097 Hz,
    // shown as 0.02 in the editor and 0.02210 for the host, and 10 gives 1024 Hz, shown in kHz.
    const struct
    {
        float value;
        const char* editor;
        const char* host;
        const char* unit;
    } cases[] = {
        {-5.5f, "0.02", "0.02210", "Hz"},
        {-2.0f, "0.25", "0.2500", "Hz"},
        {3.0f, "8.00", "8.000", "Hz"},
        {10.0f, "1.02", "1.024", "kHz"},
    };
    for (const auto& c : cases)
    {
        const auto editor = rig.lfo.valueToUnitString(AM_Lfo::kRate, c.value, kUnit_Hertz);
        const auto host = rig.lfo.valueToHostUnitString(AM_Lfo::kRate, c.value, kUnit_Hertz);
        EXPECT_EQ(editor.text(), c.editor) << c.value;
        EXPECT_EQ(host.text(), c.host) << c.value;
        EXPECT_EQ(host.unitText(), c.unit) << c.value;
        EXPECT_EQ(editor.unitText(), host.unitText()) << c.value;
    }
    // Other parameters give the host the editor's text.
    const auto swing = rig.lfo.valueToHostUnitString(AM_Lfo::kSwing, 0.25f, 0);
    EXPECT_EQ(swing.text(), rig.lfo.valueToUnitString(AM_Lfo::kSwing, 0.25f, 0).text());
}
