/*
 * Drives a MIDI feedback module in both directions. Incoming notes are counted per key, mirrored
 * into a bit table and published to gate subscribers, while wheel events move two meters. In the
 * other direction, a change of the module's own note, velocity and wheel parameters queues MIDI
 * events on the engine, which a recording engine captures. The keyboard tests need no engine; the
 * parameter tests do, since its event input is where the result shows.
 */
#include <gtest/gtest.h>

#include "modules/AM_MIDI_Feedback.h"
#include "tests/modules/SarvoPro_ProductTestRig.h"

namespace
{
// An engine whose event input records what the module queues.
class InputEngine : public AM_IAudioObjectEngine, public EventCapture
{
public:
    // The engine answers with neutral values throughout, so what the tests see comes from the
    // module and the recorded events.
    AM_ProcessRecord* getProcessRecord() override { return nullptr; }
    float getSampleRate() override { return 48000.0f; }
    void getModSourcesInUse(const AM_ProcessRecord*, std::uint32_t words[2]) override
    {
        words[0] = words[1] = 0;
    }
    std::int32_t findParameterIndex(std::int32_t, std::int32_t) override { return -1; }
    const AM_ParamInfo* getParamInfo(std::int32_t, bool) override { return nullptr; }
    float getParameterValue(std::int32_t, bool) override { return 0.0f; }
    void setParameterValue(std::int32_t, float, bool) override {}
    void reportParameterChange(std::int32_t) override {}
    std::int32_t* getRandomState() override { return random; }
    std::int32_t random[2] = {1, 2};
};

// Keeps every report in order, repeats of the same state included, so the tests can check how
// often the gate is published and not just its last state.
struct GateLog : GatePublisher::Subscriber
{
    void gateStateChanged(bool on) override { states.push_back(on); }
    std::vector<bool> states;
};

void note(AM_MIDI_Feedback& m, float key, float velocity)
{
    // Channel 0, with the key and the velocity as the two fields; a velocity of 0 counts as a
    // release.
    m.processEventFields(AMET_Note, 0, key, velocity, 0);
}

bool keyBit(const AM_MIDI_Feedback& m, std::int32_t key)
{
    // Eight keys share a byte, lowest key in the lowest bit: key 60 is bit 4 of byte 7.
    return (m.keyBits[key / 8] >> (key % 8)) & 1;
}
} // namespace

TEST(AM_MIDI_Feedback, HeldKeysFollowNoteCountsAndPublishTheGate)
{
    AM_MIDI_Feedback feedback(nullptr, "MIDI: MIDI Feedback");
    GateLog gate;
    feedback.keyboard.subscribeForGateStateChanges(&gate);
    // A second subscription of the same object must not add an entry, or each change would be
    // logged twice.
    feedback.keyboard.subscribeForGateStateChanges(&gate);
    EXPECT_EQ(feedback.keyboard.gatePublisher.subscriberCount(), 1u);

    // Two presses and one release leave a count of one, so the key stays down until the second
    // release below.
    note(feedback, 60, 100);
    note(feedback, 60, 90);
    note(feedback, 60, 0);
    EXPECT_TRUE(feedback.keyboard.isKeyDown(60));
    EXPECT_TRUE(keyBit(feedback, 60));
    EXPECT_EQ(feedback.keyboard.getVelocityForKey(60), 90); // the later note-on's velocity
    EXPECT_EQ(feedback.keyboard.getPressedCount(), 1);
    note(feedback, 60, 0);
    EXPECT_FALSE(feedback.keyboard.isKeyDown(60));
    EXPECT_FALSE(keyBit(feedback, 60));
    // Four note events give three reports, and the gate falls only when the last press is
    // released.
    EXPECT_EQ(gate.states, (std::vector<bool>{true, true, false}));

    // Key 0 is no key here; keys past 127 are refused without touching any table.
    note(feedback, 0, 100);
    note(feedback, 200, 100);
    // This is far beyond what a 32-bit integer holds, so the key has to be checked before it is
    // converted and used as an index.
    note(feedback, 1e30f, 100);
    note(feedback, 200, 0);
    EXPECT_EQ(feedback.keyboard.getPressedCount(), 0);
    // -1 is the answer when no key is down; nextKeyDownBelow gives the same when nothing lies
    // lower.
    EXPECT_EQ(feedback.keyboard.lowestKeyDown(), -1);
    EXPECT_EQ(gate.states.size(), 6u); // each refused key still publishes the gate
    for (std::uint8_t b : feedback.keyBits)
        EXPECT_EQ(b, 0);

    note(feedback, 40, 100);
    note(feedback, 70, 100);
    EXPECT_EQ(feedback.keyboard.lowestKeyDown(), 40);
    EXPECT_EQ(feedback.keyboard.highestKeyDown(), 70);
    EXPECT_EQ(feedback.keyboard.nextKeyDownAbove(40), 70);
    EXPECT_EQ(feedback.keyboard.nextKeyDownBelow(40), -1);
    // Two keys are still held here, so the reset has to clear the counts and the bits and also
    // publish a closed gate.
    feedback.reset();
    EXPECT_EQ(feedback.keyboard.getPressedCount(), 0);
    EXPECT_FALSE(keyBit(feedback, 70));
    EXPECT_FALSE(gate.states.back());
    // The log is destroyed before the module, being declared after it, so it must leave the
    // subscriber list first.
    feedback.keyboard.unsubscribeFromGateStateChanges(&gate);
    EXPECT_EQ(feedback.keyboard.gatePublisher.subscriberCount(), 0u);
}

TEST(AM_MIDI_Feedback, MetersAndInternalMidi)
{
    InputEngine engine;
    AM_MIDI_Feedback feedback(&engine, "MIDI: MIDI Feedback");
    feedback.update();
    feedback.processEventFields(AMET_PitchBend, 0, 0.0f, -1.0f, 0);
    feedback.processEventFields(AMET_ModWheel, 0, 1.0f, 0.25f, 0);
    // The meters show percent: a bend of -1 reads -100 and a wheel at 0.25 reads 25.
    EXPECT_EQ(feedback.pitchWheelMeter, -100.0f);
    EXPECT_EQ(feedback.modWheelMeter, 25.0f);

    // Writes the cell first and reports the change afterwards, so the module finds the new value
    // in its block when it is told. Note and velocity are whole-number cells and the wheels are
    // floats, hence the two ways of writing.
    auto set = [&](std::int32_t index, float value)
    {
        void* cell = feedback.getParameterPointer(index);
        if (index == AM_MIDI_Feedback::kRNote || index == AM_MIDI_Feedback::kRVel)
            *static_cast<std::int32_t*>(cell) = static_cast<std::int32_t>(value);
        else
            *static_cast<float*>(cell) = value;
        AM_ParameterUpdate change{index, value, 0.0f};
        feedback.parameterChanged(change);
    };
    set(AM_MIDI_Feedback::kRNote, 64);
    // Choosing a key is silent; it is a change of velocity that sends the note, with the key
    // stored before.
    EXPECT_TRUE(engine.events.empty());
    set(AM_MIDI_Feedback::kRVel, 100);
    set(AM_MIDI_Feedback::kRVel, 0);
    ASSERT_EQ(engine.events.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(engine.events[i].event.type, AMET_Note);
        EXPECT_EQ(engine.events[i].event.channel, 0);
        EXPECT_EQ(engine.events[i].event.field1, 64.0f);
    }
    EXPECT_EQ(engine.events[0].event.field2, 100.0f);
    EXPECT_EQ(engine.events[1].event.field2, 0.0f);

    engine.events.clear();
    set(AM_MIDI_Feedback::kRMW, 50);
    // The wheel's 50 percent goes out as 0.5 once for each of the 16 channels, whereas the pitch
    // wheel below sends a single event.
    ASSERT_EQ(engine.events.size(), 16u);
    for (std::int32_t c = 0; c < 16; ++c)
    {
        EXPECT_EQ(engine.events[static_cast<std::size_t>(c)].event.type, AMET_ModWheel);
        EXPECT_EQ(engine.events[static_cast<std::size_t>(c)].event.channel, c);
        EXPECT_EQ(engine.events[static_cast<std::size_t>(c)].event.field2, 0.5f);
    }
    engine.events.clear();
    set(AM_MIDI_Feedback::kRPW, -40);
    ASSERT_EQ(engine.events.size(), 1u);
    EXPECT_EQ(engine.events[0].event.type, AMET_PitchBend);
    EXPECT_FLOAT_EQ(engine.events[0].event.field2, -0.4f);
}
