/*
 * Plays sustain-pedal, note and all-notes-off events into a hold module and compares what reaches
 * the next chain link with an exact expected list. HoldRig puts a Recorder behind the module and
 * sends each event either as a record or as loose fields, so the parameterised tests run one
 * script through both entry points. A note with value 0 counts as a note-off: while its channel's
 * pedal is down it is expected to be stored, and to leave later with the time of the event that
 * releases it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DovuvUzuzuzuFrame/AM_MIDI_Hold.h"

namespace
{
struct Seen
{
    std::int32_t type;
    std::int32_t channel;
    float key;
    float value;
    std::uint32_t time;
    // Floats are compared exactly, so an expected key must be the value the module sends on, such
    // as 62 and not the 62.4 that went in.
    bool operator==(const Seen&) const = default;
};

// GoogleTest uses this operator to print readable events when two lists differ.
std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << "{type " << s.type << ", ch " << s.channel << ", key " << s.key << ", value " << s.value
              << ", t " << s.time << "}";
}

// The link behind the hold module: records what reaches it, in both event forms.
class Recorder : public AM_MidiEventChain
{
public:
    bool receiveEvent(AM_MidiEvent& e, std::uint32_t& time) override
    {
        seen.push_back({e.type, e.id, e.field1, e.field2, time});
        return true;
    }
    void receiveEventFields(std::int32_t type, std::int32_t id, float f1, float f2,
                            std::uint32_t time) override
    {
        seen.push_back({type, id, f1, f2, time});
    }
    std::vector<Seen> seen;
};

class HoldRig
{
public:
    HoldRig()
    {
        hold.initialise();
        // The link is set in the constructor body, when the later-declared recorder already
        // exists.
        hold.nextMidiLink = &recorder;
    }
    void send(std::int32_t type, std::int32_t channel, float key, float value, std::uint32_t time = 0)
    {
        // Only one form is sent per event. Sending both would record each event twice.
        if (fieldForm)
            hold.processEventFields(type, channel, key, value, time);
        else
        {
            AM_MidiEvent e;
            e.setFields(type, channel, key, value, time);
            hold.processEvent(e, time);
        }
    }
    AM_MIDI_Hold hold{nullptr, "Hold: Hold"};
    Recorder recorder;
    bool fieldForm = false;
};

class HoldForms : public ::testing::TestWithParam<bool>
{
};

TEST_P(HoldForms, PedalUpSendsTheHeldNoteOffsBeforeThePedal)
{
    HoldRig rig;
    rig.fieldForm = GetParam();
    // 64 is the lowest value used here as pedal down, and the 63 sent at the end must count as up.
    rig.send(AMET_Sustain, 2, 64.0f, 64.0f);
    rig.send(AMET_Note, 2, 60.0f, 100.0f);
    rig.send(AMET_Note, 2, 60.0f, 0.0f);
    // The same key is struck and released twice under the pedal, so the module has to count its
    // note-offs: one stored flag per key would release only one of the two expected.
    rig.send(AMET_Note, 2, 60.0f, 100.0f);
    rig.send(AMET_Note, 2, 60.0f, 0.0f);
    rig.send(AMET_Note, 3, 61.0f, 0.0f); // another channel: passed on
    rig.send(AMET_Sustain, 2, 64.0f, 63.0f, 40);
    const std::vector<Seen> expected = {{AMET_Sustain, 2, 64.0f, 64.0f, 0}, {AMET_Note, 2, 60.0f, 100.0f, 0},
                                        {AMET_Note, 2, 60.0f, 100.0f, 0},   {AMET_Note, 3, 61.0f, 0.0f, 0},
                                        {AMET_Note, 2, 60.0f, 0.0f, 40},    {AMET_Note, 2, 60.0f, 0.0f, 40},
                                        {AMET_Sustain, 2, 64.0f, 63.0f, 40}};
    EXPECT_EQ(rig.recorder.seen, expected);
    EXPECT_EQ(rig.hold.heldNoteOffsOf(2, 60), 0u);
}

TEST_P(HoldForms, AllNotesOffReleasesButKeepsThePedalDown)
{
    HoldRig rig;
    rig.fieldForm = GetParam();
    rig.send(AMET_Sustain, 0, 64.0f, 127.0f);
    rig.send(AMET_Note, 0, 62.4f, 0.0f); // rounds to 62
    rig.send(AMET_AllNotesOff, 0, 0.0f, 0.0f, 16);
    // The release has emptied the store but the pedal still counts as down, so this new note-off
    // is held and does not appear in the expected list.
    rig.send(AMET_Note, 0, 64.0f, 0.0f);
    rig.send(AMET_Note, 0, 65.0f, 0.5f); // not exactly 0: not a held note-off
    const std::vector<Seen> expected = {{AMET_Sustain, 0, 64.0f, 127.0f, 0},
                                        {AMET_Note, 0, 62.0f, 0.0f, 16},
                                        {AMET_AllNotesOff, 0, 0.0f, 0.0f, 16},
                                        {AMET_Note, 0, 65.0f, 0.5f, 0}};
    EXPECT_EQ(rig.recorder.seen, expected);
    EXPECT_TRUE(rig.hold.isSustainDown(0));
    EXPECT_EQ(rig.hold.heldNoteOffsOf(0, 64), 1u);
}

INSTANTIATE_TEST_SUITE_P(RecordAndFields, HoldForms, ::testing::Bool());

// The engine offers every event as a record first and, when no link takes it, in its
// field form; the voice circuit reads only the field form. Note-offs held back while
// the pedal was down must reach such a link when the pedal comes up.
TEST(AM_MIDI_Hold, HeldNoteOffsReachALinkThatReadsOnlyTheFieldForm)
{
    // Only the field form is overridden, so a release handed on solely as a record would leave no
    // trace in seen.
    struct FieldsOnly : AM_MidiEventChain
    {
        void receiveEventFields(std::int32_t type, std::int32_t id, float f1, float f2,
                                std::uint32_t time) override
        {
            seen.push_back({type, id, f1, f2, time});
        }
        std::vector<Seen> seen;
    } voices;
    AM_MIDI_Hold hold{nullptr, "Hold: Hold"};
    hold.initialise();
    hold.nextMidiLink = &voices;
    auto deliver = [&](std::int32_t type, std::int32_t channel, float key, float value, std::uint32_t time)
    {
        AM_MidiEvent e;
        e.setFields(type, channel, key, value, time);
        std::uint32_t t = time;
        // The field form follows only when the record was not taken; otherwise an event handled by
        // the hold module would be processed twice.
        if (!hold.processEvent(e, t)) hold.processEventFields(type, channel, key, value, time);
    };
    deliver(AMET_Sustain, 1, 64.0f, 127.0f, 0);
    deliver(AMET_Note, 1, 60.0f, 100.0f, 0);
    deliver(AMET_Note, 1, 60.0f, 0.0f, 16);
    deliver(AMET_Sustain, 1, 64.0f, 0.0f, 40);
    // The second round presses the pedal again and releases through all-notes-off: the note-off
    // sent at 48 must come out at 56, ahead of the message that freed it.
    deliver(AMET_Sustain, 1, 64.0f, 127.0f, 48);
    deliver(AMET_Note, 1, 60.0f, 100.0f, 48);
    deliver(AMET_Note, 1, 60.0f, 0.0f, 48);
    deliver(AMET_AllNotesOff, 1, 123.0f, 0.0f, 56);
    const std::vector<Seen> expected = {
        {AMET_Sustain, 1, 64.0f, 127.0f, 0},  {AMET_Note, 1, 60.0f, 100.0f, 0},
        {AMET_Note, 1, 60.0f, 0.0f, 40},      {AMET_Sustain, 1, 64.0f, 0.0f, 40},
        {AMET_Sustain, 1, 64.0f, 127.0f, 48}, {AMET_Note, 1, 60.0f, 100.0f, 48},
        {AMET_Note, 1, 60.0f, 0.0f, 56},      {AMET_AllNotesOff, 1, 123.0f, 0.0f, 56}};
    EXPECT_EQ(voices.seen, expected);
}

TEST(AM_MIDI_Hold, EventsBeyondTheChannelRangePassUntouched)
{
    HoldRig rig;
    rig.send(AMET_Sustain, 20, 64.0f, 127.0f);
    // This note-off follows a pedal-down on the same channel number, yet it must come through at
    // once, because channel 20 has no hold state.
    rig.send(AMET_Note, 20, 60.0f, 0.0f);
    rig.send(AMET_Note, 0, 300.0f, 0.0f);
    EXPECT_EQ(rig.recorder.seen.size(), 3u);
}
} // namespace
