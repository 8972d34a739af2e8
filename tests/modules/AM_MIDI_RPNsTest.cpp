/*
 * Feeds controller messages to a module that follows registered parameter numbers: controllers 101
 * and 100 select a parameter, 6 and 38 carry its coarse and fine data. Once pitch-bend sensitivity
 * (0, 0) is selected, a data byte makes the module send a bend-range event down the chain, where a
 * capture records it. The selection belongs to one channel at a time, so the order of the messages
 * and their channels decide whether anything is sent.
 */
#include <gtest/gtest.h>

#include "modules/AM_MIDI_RPNs.h"
#include "tests/modules/SarvoPro_ProductTestRig.h"

namespace
{
// Hangs a capture behind the module, so both the controllers it passes on and the range events it
// makes itself are recorded.
struct RpnRig
{
    RpnRig() { rpns.nextMidiLink = &capture; }
    // A controller as the engine's intake builds it (value normalised to 0..1).
    bool cc(std::int32_t channel, std::int32_t number, std::int32_t value)
    {
        // The byte travels as a fraction, 12 as 12 / 127, and the module has to turn it back into
        // the whole number.
        AM_MidiEvent e = makeEvent(AMET_Controller, channel, static_cast<float>(number), value / 127.0);
        e.controller = number;
        std::uint32_t t = 0;
        return rpns.processEvent(e, t);
    }
    std::vector<float> ranges(std::int32_t channel) const
    {
        std::vector<float> out;
        // Only the record form is gathered, so a range that is sent again in raw form counts once.
        for (const auto& c : capture.records())
            if (c.event.type == AMET_MPE_PitchBendRange)
            {
                EXPECT_EQ(c.event.id, channel);
                EXPECT_EQ(c.event.channel, channel);
                EXPECT_FLOAT_EQ(static_cast<float>(c.event.value), c.event.field1);
                out.push_back(c.event.field1);
            }
        return out;
    }
    AM_MIDI_RPNs rpns{nullptr, "RPNs: RPNs"};
    EventCapture capture;
};
} // namespace

TEST(AM_MIDI_RPNs, PitchBendSensitivitySendsTheRangeWithCents)
{
    RpnRig rig;
    // Refusing the records makes the module repeat each range event in raw form, which is counted
    // further down.
    rig.capture.takeRecords = false;
    rig.cc(2, 101, 0);
    rig.cc(2, 100, 0);
    rig.cc(2, 6, 12);
    EXPECT_EQ(rig.ranges(2), (std::vector<float>{12.0f}));
    rig.cc(2, 38, 50);
    // The fine byte counts hundredths of a semitone: 12 + 50 / 100 = 12.5. It sends a new range
    // after the 12.0 already sent.
    EXPECT_EQ(rig.ranges(2), (std::vector<float>{12.0f, 12.5f}));
    // The range also goes out raw when nothing took the record; controllers pass on.
    std::int32_t raw = 0, controllers = 0;
    for (const auto& c : rig.capture.events)
    {
        raw += c.raw && c.event.type == AMET_MPE_PitchBendRange;
        // The field form carries the range as its value: that is what the voice circuit reads.
        if (c.raw && c.event.type == AMET_MPE_PitchBendRange)
        {
            EXPECT_EQ(c.event.field2, c.event.field1);
        }
        controllers += !c.raw && c.event.type == AMET_Controller;
    }
    EXPECT_EQ(raw, 2);
    // All four controllers went on down the chain, including those that set the range.
    EXPECT_EQ(controllers, 4);
}

TEST(AM_MIDI_RPNs, SequencesThatSendNothing)
{
    struct Step
    {
        std::int32_t channel, number, value;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // The coarse data byte held after the last step, with -1 for none. In the third case
        // channel 3 has sent only the low half of a selection, so its 5 is held but no range
        // follows.
        std::int32_t dataMsb;
    } const cases[] = {
        {"data before any selection", {{0, 6, 12}}, -1},
        {"fine tuning keeps its data", {{0, 101, 0}, {0, 100, 1}, {0, 6, 64}}, 64},
        {"selection cut by another channel", {{2, 101, 0}, {2, 100, 0}, {3, 100, 0}, {3, 6, 5}}, 5},
    };
    for (const Case& c : cases)
    {
        RpnRig rig;
        rig.capture.takeRecords = false;
        for (const Step& s : c.steps)
            EXPECT_FALSE(rig.cc(s.channel, s.number, s.value));
        EXPECT_TRUE(rig.ranges(rig.rpns.rpnChannel).empty()) << c.name;
        EXPECT_EQ(rig.rpns.dataMsb, c.dataMsb) << c.name;
    }
}

TEST(AM_MIDI_RPNs, ChannelChangeClearsTheSelection)
{
    RpnRig rig;
    rig.cc(2, 101, 0);
    rig.cc(2, 100, 0);
    rig.cc(2, 6, 7);
    rig.cc(3, 101, 0);
    EXPECT_EQ(rig.rpns.rpnChannel, 3);
    // The low half and the data of channel 2 are gone; just the 0 that channel 3 has sent is held.
    // Without this, old halves could complete a selection on the wrong channel.
    EXPECT_EQ(rig.rpns.rpnLsb, -1);
    EXPECT_EQ(rig.rpns.rpnMsb, 0);
    EXPECT_EQ(rig.rpns.dataMsb, -1);
    // An oversized controller value is a seven-bit byte, never a shifted wider number.
    AM_MidiEvent e = makeEvent(AMET_Controller, 3, 100.0f, 40.0);
    std::uint32_t t = 0;
    rig.rpns.processEvent(e, t);
    // 40.0 x 127 is 5080, which is held at the limit; keeping its low seven bits would have given
    // 88.
    EXPECT_EQ(rig.rpns.rpnLsb, 127);
}
