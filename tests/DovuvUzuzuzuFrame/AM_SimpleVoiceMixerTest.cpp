/*
 * Checks the voice mixer's gains, fades, envelope and modulation by running its kernel on a
 * hand-built process record and reading the output channels. MixerRig owns the buffers, state and
 * parameters the mixer works on, starts voice 0 and renders slices of 64 samples, which are 4
 * sub-blocks. With volume 30, centre pan and an open envelope, an input of 1 comes out at
 * sqrt(0.5) x 0.3, about 0.212, and many expected values build on that. The last tests exercise
 * the per-note expression store by itself, passing in the sub-block time by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SimpleVoiceMixer.h"

namespace
{
using Mixer = AM_SimpleVoiceMixer;

// One mixer voice over a process record of our own: channel 0 is the voice's input,
// channels 2 and 3 the output pair, source 1 the amplitude envelope, source 2 a modulation.
class MixerRig
{
public:
    explicit MixerRig(std::int32_t mode = 1) : mixer(nullptr, "VCA: Amplifier", mode)
    {
        std::memset(&record, 0, sizeof record);
        record.sampleRate = 48000.0f;
        record.scratch = scratch.data();
        record.modSourceBuffer = sources.data();
        record.modSourceValueCount = 4;
        // The mixer works directly on this rig's own members, so the rig must not be copied or
        // moved once it is built.
        mixer.stateMemory = reinterpret_cast<std::uint8_t*>(&state);
        mixer.parameterBlock = reinterpret_cast<std::uint8_t*>(&params);
        mixer.copyCount = 1;
        mixer.copyStride = sizeof(Mixer::VoiceState);
        params.volume = 30.0f;
        // No envelope list has been collected here, and the value 1 then picks source 1, the one
        // setEnvelope fills.
        params.vca = 1;
        params.modSource = 2;
        params.outputChannel = 2;
        // Smoothing is off, so the gains hold from the first sample; the attack test turns it on.
        params.attackSmooth = 0;
        mixer.reset();
        entry.state = &state;
        entry.parameters = &params;
        entry.module = &mixer;
        entry.kernel = mixer.getProcessFunction(&record);
        entry.inputOffset = 0;
        entry.voice = 0;
        setEnvelope(1.0f);
        // The voice plays key 60 on channel 0 without a note id, so an expression sent for 60, 0,
        // -1 matches it.
        AM_GateRecord g{0, kGate_Started, 1.0f, 60, 0, -1, 60.0f, 0};
        mixer.receiveGate(g, &record);
    }
    void setEnvelope(float value)
    {
        for (std::int32_t i = 0; i < 16; ++i)
            sources[16 + i] = value;
    }
    // One slice of constant input 1; answers the left and right outputs.
    void slice()
    {
        // Clears the outputs as well, so nothing from the slice before can remain in them.
        std::fill(scratch.begin(), scratch.end(), 0.0f);
        std::fill(scratch.begin(), scratch.begin() + 64, 1.0f);
        std::int32_t start = 0;
        std::int32_t length = 4;
        entry.kernel(&start, &length, &entry, &record);
        // Moves the record's time on by the 4 sub-blocks just rendered.
        record.subBlockCount += 4;
    }
    // Channels are 64 samples long, so channel 2 begins at 128 and channel 3 at 192.
    const float* left() const { return scratch.data() + 128; }
    const float* right() const { return scratch.data() + 192; }

    AM_ProcessRecord record;
    std::vector<float> scratch = std::vector<float>(64 * 8, 0.0f);
    std::vector<float> sources = std::vector<float>(16 * 4, 0.0f);
    Mixer mixer;
    Mixer::VoiceState state{};
    Mixer::ParameterBlock params{};
    CircuitModule entry{};
};

TEST(AM_SimpleVoiceMixer, PanLawAndGains)
{
    struct Case
    {
        float pan;
        double panExpression; // < 0: none sent
        float volume;
        double volumeExpression;
        float left, right;
    };
    // Gains follow an equal-power law: for a position p from 0 to 1, left is sqrt(1 - p) and right
    // is sqrt(p). The centre gives sqrt(0.5) on both sides, and 0.25 gives sqrt(0.75) and 0.5. A
    // pan expression takes the place of the pan parameter, as the cases with 50 and -50 show.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {0.0f, -1.0, 30.0f, -1.0, h * 0.3f, h * 0.3f},
        {100.0f, -1.0, 30.0f, -1.0, 0.0f, 0.3f},
        {-100.0f, -1.0, 30.0f, -1.0, 0.3f, 0.0f},
        {50.0f, 0.0, 30.0f, -1.0, 0.3f, 0.0f},  // pan expression 0: fully left
        {-50.0f, 1.0, 30.0f, -1.0, 0.0f, 0.3f}, // 1: fully right
        {0.0f, 0.25, 30.0f, -1.0, std::sqrt(0.75f) * 0.3f, 0.5f * 0.3f},
        {0.0f, 0.5, 100.0f, 0.5, h * 0.5f, h * 0.5f},
    };
    for (const Case& c : cases)
    {
        MixerRig rig;
        rig.params.pan = c.pan;
        rig.params.volume = c.volume;
        if (c.panExpression >= 0.0) rig.mixer.panExpression.noteOn(60, 0, -1, c.panExpression, 0);
        if (c.volumeExpression >= 0.0) rig.mixer.volumeExpression.noteOn(60, 0, -1, c.volumeExpression, 0);
        rig.slice();
        // The first and the last sample must agree, which shows that the gain does not ramp within
        // the slice.
        for (std::int32_t k : {0, 63})
        {
            EXPECT_NEAR(rig.left()[k], c.left, 1e-5f) << c.pan << " " << c.panExpression << " sample " << k;
            EXPECT_NEAR(rig.right()[k], c.right, 1e-5f) << c.pan << " " << c.panExpression << " sample " << k;
        }
    }
}

TEST(AM_SimpleVoiceMixer, AttackSmoothRampsTheStartOverSixtyFourSamples)
{
    MixerRig rig;
    rig.params.attackSmooth = 1;
    rig.slice();
    const float target = std::sqrt(0.5f) * 0.3f;
    EXPECT_LT(rig.left()[0], 0.001f);
    for (std::int32_t k = 1; k < 64; ++k)
        EXPECT_GT(rig.left()[k], rig.left()[k - 1]);
    EXPECT_NEAR(rig.left()[63], target, 1e-5f);
    // The ramp belongs to the note's start only: the second slice is at full level from its first
    // sample.
    rig.slice();
    EXPECT_NEAR(rig.left()[0], target, 1e-5f);
    // The input channel is consumed.
    EXPECT_EQ(rig.scratch[0], 0.0f);
}

TEST(AM_SimpleVoiceMixer, StolenVoiceFadesWithTheSquareOfARampAndFallsSilent)
{
    MixerRig rig;
    // Renders once at full level, so the fade starts from a known gain.
    rig.slice();
    AM_GateRecord choke{0, kGate_Choked, 0.0f, 0, 0, -1, 0.0f, 0};
    rig.mixer.receiveGate(choke, &rig.record);
    const float target = std::sqrt(0.5f) * 0.3f;
    for (std::int32_t s = 1; s <= 7; ++s)
    {
        rig.slice();
        // The ramp lasts 28 sub-blocks, which is 7 slices. After the first it stands at 1 - 4/28 =
        // 0.857, and its square 0.735 brings 0.212 down to about 0.156.
        const float fade = 1.0f - 4.0f * static_cast<float>(s) / 28.0f;
        EXPECT_NEAR(rig.left()[63], target * fade * fade, 1e-4f) << s;
        // The silent mark comes in the very slice in which the ramp reaches 0, not one later.
        EXPECT_EQ((rig.entry.flags & Mixer::kSilentFlag) != 0, s == 7) << s;
    }
    EXPECT_NEAR(rig.left()[63], 0.0f, 1e-6f);
    // A new start clears the silent mark.
    AM_GateRecord start{0, kGate_Started, 1.0f, 62, 0, -1, 62.0f, 0};
    rig.mixer.receiveGate(start, &rig.record);
    rig.slice();
    EXPECT_EQ(rig.entry.flags & Mixer::kSilentFlag, 0u);
    EXPECT_EQ(rig.mixer.voiceNote(0).key, 62);
}

TEST(AM_SimpleVoiceMixer, OutputOnTheInputChannelKeepsTheVoice)
{
    MixerRig rig;
    rig.params.outputChannel = 0; // left output shares the input's channel
    rig.params.pan = -100.0f;
    rig.slice();
    // Fully left, the voice lands in channel 0, which was also its input. The input must not be
    // cleared after the output is written there, or the voice would be lost.
    EXPECT_NEAR(rig.scratch[63], 0.3f, 1e-5f);
    EXPECT_NEAR(rig.scratch[64 + 63], 0.0f, 1e-6f);
}

// Past the attack ramp the mixer runs its blocked loop; with the attack a hair below 1 it runs
// the per-sample loop, which then differs only by a factor of exactly 1 on the first sample.
// Both must give the same bits in every channel and the same state, with moving gains,
// envelope and modulation, for any part of a slice, one or two inputs, and outputs that share
// a channel with an input.
TEST(AM_SimpleVoiceMixer, BlockedLoopGivesThePerSampleLoopsBits)
{
    struct Case
    {
        // Mode 2 reads two inputs, so output channel 1 overlaps the second of them, and output
        // channel 0 overlaps both.
        std::int32_t mode;
        std::int32_t start;
        std::int32_t length;
        std::int32_t outputChannel;
    };
    const Case cases[] = {{1, 0, 4, 2}, {2, 0, 4, 2}, {1, 1, 2, 2}, {2, 3, 1, 2},
                          {1, 0, 4, 0}, {2, 0, 4, 1}, {2, 1, 3, 0}};
    for (const Case& c : cases)
    {
        MixerRig blocked(c.mode);
        MixerRig perSample(c.mode);
        for (MixerRig* rig : {&blocked, &perSample})
        {
            rig->params.outputChannel = c.outputChannel;
            rig->params.modDepth = 40.0f;
        }
        for (std::int32_t slice = 0; slice < 6; ++slice)
        {
            for (MixerRig* rig : {&blocked, &perSample})
            {
                // The gains move in each slice: pan runs from -60 to 65, volume cycles through 30,
                // 37 and 44, and the modulation depth falls from 40 to -35, crossing zero.
                rig->params.pan = -60.0f + 25.0f * static_cast<float>(slice);
                rig->params.volume = 30.0f + 7.0f * static_cast<float>(slice % 3);
                rig->params.modDepth = 40.0f - 15.0f * static_cast<float>(slice);
                for (std::int32_t i = 0; i < 16; ++i)
                {
                    rig->sources[16 + i] = 0.5f + 0.4f * std::sin(0.3f * static_cast<float>(i + 16 * slice));
                    rig->sources[32 + i] = std::cos(0.7f * static_cast<float>(i + 16 * slice));
                }
                // Fills all eight channels, outputs included, so a loop that writes outside its
                // range or treats old output differently shows up in the comparison.
                for (std::size_t i = 0; i < rig->scratch.size(); ++i)
                    rig->scratch[i] = std::sin(0.013f * static_cast<float>(i) + static_cast<float>(slice));
                std::int32_t start = c.start;
                std::int32_t length = c.length;
                // Set anew before each slice, because a finished ramp would send this rig to the
                // blocked loop as well.
                if (rig == &perSample) rig->state.attack = std::nextafter(1.0f, 0.0f);
                // Calls the kernel directly, since slice() would overwrite the input and run the
                // full range.
                rig->entry.kernel(&start, &length, &rig->entry, &rig->record);
                rig->record.subBlockCount += 4;
            }
            const std::string where = "mode " + std::to_string(c.mode) + " start " + std::to_string(c.start) +
                                      " output " + std::to_string(c.outputChannel) + " slice " +
                                      std::to_string(slice);
            // Compares bits, not values, so even 0 against -0 fails. It stops at the first
            // mismatch, because later slices build on the same state.
            ASSERT_EQ(std::memcmp(blocked.scratch.data(), perSample.scratch.data(), sizeof(float) * blocked.scratch.size()),
                      0)
                << where;
            EXPECT_EQ(blocked.state.gainLeft, perSample.state.gainLeft) << where;
            EXPECT_EQ(blocked.state.gainRight, perSample.state.gainRight) << where;
            EXPECT_EQ(blocked.state.level, perSample.state.level) << where;
            EXPECT_EQ(blocked.state.modDepth, perSample.state.modDepth) << where;
        }
    }
}

TEST(AM_SimpleVoiceMixer, EnvelopeAndModulationScaleTheLevel)
{
    MixerRig rig;
    rig.setEnvelope(0.5f);
    rig.params.modDepth = 100.0f;
    for (std::int32_t i = 0; i < 16; ++i)
        rig.sources[32 + i] = -0.5f; // (1 x -0.5 + 1) x 0.5
    rig.slice();
    // The second slice, which starts from the state the first one left, is the one measured.
    rig.slice();
    EXPECT_NEAR(rig.left()[40], std::sqrt(0.5f) * 0.3f * 0.25f, 1e-5f);
    // A released voice whose envelope has closed is silent; one still held is not.
    rig.setEnvelope(0.0f);
    rig.slice();
    EXPECT_EQ(rig.entry.flags & Mixer::kSilentFlag, 0u);
    AM_GateRecord release{0, kGate_Released, 0.0f, 0, 0, -1, 0.0f, 0};
    rig.mixer.receiveGate(release, &rig.record);
    // A released voice keeps sounding while its envelope is small but open; only an envelope at 0
    // marks it silent.
    rig.setEnvelope(0.001f);
    rig.slice();
    EXPECT_EQ(rig.entry.flags & Mixer::kSilentFlag, 0u);
    rig.setEnvelope(0.0f);
    rig.slice();
    EXPECT_NE(rig.entry.flags & Mixer::kSilentFlag, 0u);
    // With activity flags, an ended envelope marks the voice silent.
    AM_GateRecord start{0, kGate_Started, 1.0f, 60, 0, -1, 60.0f, 0};
    rig.mixer.receiveGate(start, &rig.record);
    rig.setEnvelope(0.5f);
    rig.slice();
    EXPECT_EQ(rig.entry.flags & Mixer::kSilentFlag, 0u);
    std::uint8_t active[32] = {};
    rig.mixer.setEnvelopeActivity(active);
    rig.slice();
    // The flags outweigh the level: the voice is still held and its envelope reads 0.5, yet a zero
    // flag makes it silent.
    EXPECT_NE(rig.entry.flags & Mixer::kSilentFlag, 0u);
}

TEST(AM_SimpleVoiceMixer, VcaValueCountsTheEnginesEnvelopeSources)
{
    MixerRig rig;
    // Sources: none, an amplitude-envelope source (1), a plain one (2), another envelope (3).
    AM_ModSourceName names[4] = {};
    names[1].flags = 0x410002;
    names[2].flags = 0x30000;
    names[3].flags = 0x590000;
    rig.record.modSourceNames = names;
    rig.record.modSourceCount = 4;
    // Reads the names and the count from the record, so both must be set first. From then on vca
    // counts envelope sources only: 0 means source 1 and 1 means source 3, with the plain source 2
    // skipped.
    rig.mixer.collectEnvelopeSources(&rig.record);
    for (std::int32_t i = 0; i < 16; ++i)
    {
        rig.sources[16 + i] = 1.0f;
        // Source 3 gets half the level of source 1, so the output shows which one was picked.
        rig.sources[48 + i] = 0.5f;
    }
    rig.params.vca = 1; // the second envelope source: source 3
    rig.slice();
    EXPECT_NEAR(rig.left()[63], std::sqrt(0.5f) * 0.3f * 0.5f, 1e-5f);
    rig.params.vca = 0;
    rig.slice();
    EXPECT_NEAR(rig.left()[63], std::sqrt(0.5f) * 0.3f, 1e-5f);
}

TEST(AM_SimpleVoiceMixer, ParameterStorageAndRounding)
{
    MixerRig rig;
    // These offsets pin the layout of the parameter block. Parameter 7 lies at four times its
    // index, parameter 8 does not.
    EXPECT_EQ(static_cast<std::uint8_t*>(rig.mixer.getParameterPointer(8)) - rig.mixer.parameterBlock, 44);
    EXPECT_EQ(static_cast<std::uint8_t*>(rig.mixer.getParameterPointer(7)) - rig.mixer.parameterBlock, 28);
    AM_ParameterUpdate u{3, -2.5f, 0.0f};
    rig.mixer.parameterChanged(u);
    // Halves are rounded away from zero: -2.5 becomes -3 and 2.5 becomes 3, where plain truncation
    // would give -2 and 2.
    EXPECT_EQ(rig.params.vca, -3);
    u = {4, 2.5f, 0.0f};
    rig.mixer.parameterChanged(u);
    EXPECT_EQ(rig.params.modSource, 3);
    EXPECT_STREQ(rig.mixer.getLocalParameterInfo(8)->shortName, "AttS");
    EXPECT_EQ(rig.mixer.getLocalParameterInfo(3)->flags, 0x500010u);
    EXPECT_EQ(rig.mixer.getLocalParameterInfo(1)->defaultValue, 30.0f);
}

// --- per-note expression store ---------------------------------------------------------------

TEST(AM_SimpleVoiceMixer_ExpressionHandler, EntriesReplaceAgeAndMatch)
{
    Mixer::ExpressionHandler h;
    // This is the default, returned when no entry matches.
    h.setValue(0.5);
    EXPECT_EQ(h.getValue(60, 0, -1, 0), 0.5);
    h.noteOn(60, 0, -1, 0.1, 0);
    h.noteOn(60, 0, -1, 0.2, 1);
    // The same key, channel and note id replace the entry instead of adding one.
    EXPECT_EQ(h.size(), 1);
    EXPECT_EQ(h.getValue(60, 0, -1, 1), 0.2);
    // By note id, whatever the key.
    h.noteOn(60, 0, 7, 0.7, 2);
    EXPECT_EQ(h.getValue(61, 0, 7, 2), 0.7);
    // A channel-wide entry never ages; single notes unread for 16 sub-blocks go.
    h.noteOn(-1, 0, -1, 0.9, 3);
    h.noteOn(64, 1, -1, 0.4, 30);
    // Adding at time 30 drops the two entries for key 60, last used at 1 and 2. The channel-wide
    // entry and key 64 remain.
    EXPECT_EQ(h.size(), 2);
    EXPECT_EQ(h.getValue(50, 0, -1, 30), 0.9);
    EXPECT_EQ(h.getValue(64, 1, -1, 30), 0.4);
    // A read keeps an entry alive.
    h.noteOn(65, 1, -1, 0.3, 40);
    // The read at 54 renews the entry, so at 60 it counts as 6 sub-blocks old instead of 20 and
    // outlives the next noteOn.
    EXPECT_EQ(h.getValue(65, 1, -1, 54), 0.3);
    h.noteOn(66, 1, -1, 0.2, 60);
    EXPECT_EQ(h.getValue(65, 1, -1, 60), 0.3);
    // The all-wildcard value replaces everything.
    EXPECT_EQ(h.noteOn(-1, -1, -1, 0.6, 61), -1);
    EXPECT_EQ(h.size(), 1);
    EXPECT_EQ(h.getValue(10, 9, 3, 61), 0.6);
    h.reset();
    // Reset removes the entries but keeps the default given by setValue.
    EXPECT_EQ(h.getValue(10, 9, 3, 61), 0.5);
}

TEST(AM_SimpleVoiceMixer_ExpressionHandler, FullTableDropsTheOldest)
{
    Mixer::ExpressionHandler h;
    for (std::int32_t k = 0; k < 70; ++k)
        h.noteOn(k, 0, -1, k, 0);
    // The table holds 64 entries. All 70 carry the same time, so the order of arrival decides:
    // keys 0 to 5 go, and 6 is the oldest one left.
    EXPECT_EQ(h.size(), 64);
    EXPECT_EQ(h.getValue(5, 0, -1, 0), 0.0); // dropped: the default
    EXPECT_EQ(h.getValue(69, 0, -1, 0), 69.0);
    EXPECT_EQ(h.getValue(6, 0, -1, 0), 6.0);
}
} // namespace
