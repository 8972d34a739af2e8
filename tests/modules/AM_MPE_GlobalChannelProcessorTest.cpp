/*
 * Checks a stage of the MIDI chain that turns MPE channel messages into per-note events. With its
 * status on, bend, pressure and timbre on a member channel (1 to 15) are rewritten for the key
 * they belong to, and several other messages there are dropped; messages on master channel 0 are
 * mostly copied to the members. Bend is scaled by a range that the engine shares and that range
 * events change. Tests splice a capture behind the stage, and one runs the stage inside a complete
 * engine to follow the range through the real chain.
 */
#include <gtest/gtest.h>

#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "modules/AM_MPE_GlobalChannelProcessor.h"
#include "tests/modules/SarvoPro_ProductTestRig.h"

namespace
{
// Redirects the module's output into a capture for as long as the rig lives. The status is written
// straight into its cell, without parameterChanged, so the module has to notice it by itself at
// the next event.
struct MpeRig
{
    explicit MpeRig(AM_MPE_GlobalChannelProcessor& m, bool on) : mpe(m)
    {
        saved = mpe.nextMidiLink;
        mpe.nextMidiLink = &capture;
        *static_cast<std::int32_t*>(mpe.getParameterPointer(0)) = on ? 1 : 0;
    }
    // The module outlives the rig, so its link must not keep pointing at the capture. Rigs stacked
    // on one module unwind in reverse order, each handing back the link it found, until the
    // original is in place.
    ~MpeRig() { mpe.nextMidiLink = saved; }
    bool send(AM_MidiEvent e)
    {
        std::uint32_t t = e.timestamp;
        return mpe.processEvent(e, t);
    }
    AM_MPE_GlobalChannelProcessor& mpe;
    AM_MidiEventChain* saved;
    EventCapture capture;
};
} // namespace

TEST(AM_MPE_GlobalChannelProcessor, StatusOffPassesEverythingUnchanged)
{
    AM_MPE_GlobalChannelProcessor mpe(nullptr, "MPE: MPE");
    MpeRig rig(mpe, false);
    rig.send(makeEvent(AMET_PitchBend, 5, 0.0f, 0.25, 60));
    ASSERT_EQ(rig.capture.events.size(), 1u);
    EXPECT_EQ(rig.capture.events[0].event.type, AMET_PitchBend);
    EXPECT_EQ(rig.capture.events[0].event.value, 0.25);
}

TEST(AM_MPE_GlobalChannelProcessor, MemberChannelMessagesBecomePerNoteEvents)
{
    AM_MPE_GlobalChannelProcessor mpe(nullptr, "MPE: MPE");
    struct Case
    {
        AM_MidiEvent in;
        std::int32_t kind; // -1: dropped
        // The bend of 0.5 becomes 0.375 because no engine is present and the range is then 48
        // semitones: 0.5 x 48 / 64. Pressure and timbre keep their value.
        double value;
    } const cases[] = {
        {makeEvent(AMET_PitchBend, 3, 0.0f, 0.5, 62), AMET_MPE_PitchBend, 0.375},
        {makeEvent(AMET_Pressure, 3, 62.0f, 0.7, 62), AMET_MPE_Pressure, 0.7},
        {makeEvent(AMET_ControlA, 4, 0.0f, 0.2, 64), AMET_MPE_Timbre, 0.2},
        {makeEvent(AMET_Sustain, 2, 64.0f, 1.0), -1, 0.0},
        {makeEvent(AMET_ModWheel, 2, 1.0f, 1.0), -1, 0.0},
        {makeEvent(AMET_Controller, 6, 7.0f, 1.0), -1, 0.0},
    };
    for (const Case& c : cases)
    {
        MpeRig rig(mpe, true);
        // The result is true for dropped messages as well: the event is used up here and the
        // original does not travel on.
        EXPECT_TRUE(rig.send(c.in));
        if (c.kind < 0)
        {
            EXPECT_TRUE(rig.capture.events.empty()) << c.in.type;
            continue;
        }
        ASSERT_EQ(rig.capture.events.size(), 1u) << c.in.type;
        const AM_MidiEvent& out = rig.capture.events[0].event;
        EXPECT_EQ(out.type, c.kind);
        EXPECT_DOUBLE_EQ(out.value, c.value);
        EXPECT_EQ(out.field1, static_cast<float>(c.in.key));
        EXPECT_EQ(out.channel, c.in.channel);
    }
    // No parameterChanged was sent in this test, so handling an event with the status cell on is
    // enough to make the module active.
    EXPECT_TRUE(mpe.active);
}

TEST(AM_MPE_GlobalChannelProcessor, MasterChannelMessagesReachEveryMemberChannel)
{
    AM_MPE_GlobalChannelProcessor mpe(nullptr, "MPE: MPE");
    MpeRig rig(mpe, true);
    rig.capture.takeRecords = false;
    EXPECT_FALSE(rig.send(makeEvent(AMET_Sustain, 0, 64.0f, 1.0)));
    // 15 copies, each as a record and then raw, then the original itself.
    ASSERT_EQ(rig.capture.events.size(), 31u);
    for (std::int32_t m = 1; m <= 15; ++m)
    {
        // The pairs lie in channel order: member m has its record at 2(m - 1) and its raw copy at
        // 2m - 1, so channel 3 is at 4 and 5.
        const CapturedEvent& record = rig.capture.events[static_cast<std::size_t>(2 * (m - 1))];
        EXPECT_FALSE(record.raw);
        EXPECT_EQ(record.event.channel, m);
        EXPECT_EQ(record.event.type, AMET_Sustain);
        EXPECT_TRUE(rig.capture.events[static_cast<std::size_t>(2 * m - 1)].raw);
    }
    EXPECT_EQ(rig.capture.events.back().event.channel, 0);

    // The assignable targets go out raw only; key pressure on the master stays there.
    MpeRig rig2(mpe, true);
    rig2.send(makeEvent(AMET_ControlB, 0, 0.0f, 0.5));
    // 15 raw copies and the original, which is the single record.
    EXPECT_EQ(rig2.capture.events.size(), 16u);
    EXPECT_EQ(rig2.capture.records().size(), 1u);
    MpeRig rig3(mpe, true);
    rig3.send(makeEvent(AMET_Pressure, 0, 60.0f, 0.5, 60));
    EXPECT_EQ(rig3.capture.events.size(), 1u);
}

TEST(AM_MPE_GlobalChannelProcessor, TimbreControllerAndRangeEventsInTheEngine)
{
    ProcessRecordsGuard guard;
    ProductTestEngine engine;
    engine.engage();
    auto* mpe = dynamic_cast<AM_MPE_GlobalChannelProcessor*>(engine.findModuleByName("MPE"));
    ASSERT_NE(mpe, nullptr);
    const std::int32_t cc = engine.getParameterId("PCore", "MPE_CC");
    const std::int32_t target = engine.getParameterId("PCore", "MPE_Tgt");
    ASSERT_GE(cc, 0);
    // Names controller 74 as the timbre source, so that it is not dropped as other controllers on
    // member channels are.
    engine.setParameterValue(cc, 74.0f, false);

    struct Case
    {
        // With target 0 the controller is still used up, but no timbre event comes out.
        float target;
        bool sent;
    } const cases[] = {{2.0f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        engine.setParameterValue(target, c.target, false);
        MpeRig rig(*mpe, true);
        // 1.3 lies above the normalised range, and the outgoing value and its second field must
        // both be held at 1.0.
        AM_MidiEvent e = makeEvent(AMET_Controller, 4, 74.0f, 1.3);
        EXPECT_TRUE(rig.send(e));
        ASSERT_EQ(rig.capture.events.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        const AM_MidiEvent& out = rig.capture.events[0].event;
        EXPECT_EQ(out.type, AMET_MPE_Timbre);
        EXPECT_EQ(out.field1, 1.0f);
        EXPECT_EQ(out.field2, 1.0f);
        EXPECT_EQ(out.value, 1.0);
    }

    // The status is off here: range events are taken in all the same, so the range is already
    // right when MPE is switched on.
    MpeRig rig(*mpe, false);
    rig.send(makeEvent(AMET_MPE_PitchBendRange, 0, 24.0f, 24.0));
    EXPECT_EQ(mpe->pitchBendRange, 24.0f);
    EXPECT_TRUE(engine.mpeRangeFromMidi);
    EXPECT_EQ(AM_MPE_GlobalChannelProcessor::lookupPitchBendRange(&engine), 24.0f);
    rig.send(makeEvent(AMET_MPE_PitchBendRange, 0, 0.0f, 0.0));
    EXPECT_EQ(mpe->pitchBendRange, 0.0f);
    // A range of 0 reaches the module's own field but leaves the engine's at 24, so the two can
    // differ.
    EXPECT_EQ(engine.mpePitchBendRange, 24.0f);
    // Pitch-bend sensitivity through the engine's chain: coarse, then the cents.
    AM_MidiEventChain* head = engine.getProcessRecord()->midiChainHead;
    ASSERT_NE(head, nullptr);
    for (const auto& [number, value] : {std::pair{101, 0}, {100, 0}, {6, 12}, {38, 50}})
    {
        AM_MidiEvent c = makeEvent(AMET_Controller, 5, static_cast<float>(number), value / 127.0);
        std::uint32_t t = 0;
        // Sent in at the head of the engine's chain, so the controllers must first be turned into
        // a range event by an earlier stage. The rig is still in place and catches what this
        // module passes on.
        head->processEvent(c, t);
        if (number == 6)
        {
            // The coarse byte takes effect at once, without waiting for the cents.
            EXPECT_EQ(mpe->pitchBendRange, 12.0f);
        }
    }
    EXPECT_FLOAT_EQ(mpe->pitchBendRange, 12.5f);
    EXPECT_FLOAT_EQ(engine.mpePitchBendRange, 12.5f);
    // Only the engine's field is changed and the module's own stays at 12.5, so the bend below
    // shows which of the two is read: 12.5 would give about 0.098.
    engine.mpePitchBendRange = 24.0f;
    // Member pitch bend follows the engine's range: 0.5 x 24 / 64.
    MpeRig on(*mpe, true);
    on.send(makeEvent(AMET_PitchBend, 2, 0.0f, 0.5, 61));
    ASSERT_EQ(on.capture.events.size(), 1u);
    EXPECT_DOUBLE_EQ(on.capture.events[0].event.value, 0.1875);
}

TEST(AM_MPE_GlobalChannelProcessor, SwitchingStatusPutsEveryMemberChannelAtRest)
{
    AM_MPE_GlobalChannelProcessor mpe(nullptr, "MPE: MPE");
    MpeRig rig(mpe, true);
    // Parameter 0 is the status. The cell already holds 1 from the rig, but the module is not
    // active yet, so this report counts as a change.
    AM_ParameterUpdate on{0, 1.0f, 0.0f};
    mpe.parameterChanged(on);
    EXPECT_TRUE(mpe.active);
    // Master: pressure, bend, sustain and mod wheel copied as records, the two
    // assignable targets raw; then pressure, timbre and bend per member as per-note events.
    std::int32_t records = 0, raw = 0, perNote = 0;
    for (const CapturedEvent& c : rig.capture.events)
    {
        (c.raw ? raw : records) += 1;
        // The range test relies on the per-note kinds having consecutive numbers from bend to
        // timbre.
        if (!c.raw && c.event.type >= AMET_MPE_PitchBend && c.event.type <= AMET_MPE_Timbre)
        {
            ++perNote;
            EXPECT_EQ(c.event.value, 0.0);
            EXPECT_GE(c.event.channel, 1);
        }
    }
    // Four master messages and three per-note events for each of 15 members: 60 + 45 = 105. The
    // capture takes records here, so none of them is repeated raw and the raw count below holds
    // the two targets alone.
    EXPECT_EQ(records, 4 * 15 + 3 * 15);
    EXPECT_EQ(raw, 2 * 15);
    EXPECT_EQ(perNote, 3 * 15);
    rig.capture.events.clear();
    mpe.parameterChanged(on); // no change: nothing sent
    EXPECT_TRUE(rig.capture.events.empty());
    AM_ParameterUpdate off{0, 0.0f, 0.0f};
    mpe.parameterChanged(off);
    EXPECT_FALSE(mpe.active);
    // Switching off sends the same 135 events as switching on, 60 + 45 + 30, so no member channel
    // keeps a bend or pressure from before.
    EXPECT_EQ(rig.capture.events.size(), static_cast<std::size_t>(4 * 15 + 3 * 15 + 2 * 15));
}
