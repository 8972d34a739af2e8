// Processing: host events into engine events at their sample offsets, transport into
// the process record, the plug-in's own output events.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "ClapTestRig.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"

using namespace clap_test_host;
using Delivered = AM_IntakeEvent;

namespace
{
// Feeds hand-built CLAP events and transport to the plug-in's process call and compares what comes
// out at three places: the engine's event intake, its process record and the host's output event
// list. Capture observes the intake and copies each event it is shown; ProcessRig starts the
// plug-in, attaches that observer and returns one block's events from run(). Engine state and the
// output list carry over from block to block, so the order of blocks within a test matters.
struct Capture
{
    std::vector<Delivered> events;
    static void observe(void* self, const Delivered& d) { static_cast<Capture*>(self)->events.push_back(d); }
};

struct ProcessRig : ClapRig
{
    Capture capture;
    ProcessRig()
    {
        start(48000, 512);
        plugin().hostIntake().setObserver(Capture::observe, &capture);
    }
    // This body runs before capture is destroyed and before the ClapRig base goes down, so the
    // intake has let go of the pointer by the time that object ends.
    ~ProcessRig() { plugin().hostIntake().setObserver(nullptr, nullptr); }
    // Events reach the engine this many samples late, the engine's own event latency.
    std::int32_t delay() { return engine().getMidiLatencyOffset(); }
    std::vector<Delivered> run(const EventList& events, std::uint32_t frames = 512,
                               const clap_event_transport_t* transport = nullptr)
    {
        capture.events.clear();
        EXPECT_EQ(instance->process(frames, &events, transport), CLAP_PROCESS_CONTINUE);
        return capture.events;
    }
};

// Filters everything put out since outputEvents was last cleared, not just the last block:
// MidiBytes relies on this to count the events of nine blocks in one go.
std::vector<OutputEvent> ofType(const Instance& i, std::uint16_t type)
{
    std::vector<OutputEvent> out;
    for (const OutputEvent& e : i.outputEvents)
        if (e.header.type == type) out.push_back(e);
    return out;
}
} // namespace

TEST(ClapProcess, NotesReachTheEngineAtTheirOffsetsWithClampedValues)
{
    ProcessRig rig;
    // Without the base latency every note of this block stays in its first slice.
    rig.engine().setOverride(AM_AudioMan::kOverride_BaseLatency, 0);
    // Fields ending in an underscore are the expected results. Velocity is scaled by 127 with a
    // floor of 1: 0.5 gives 63.5, 2.0 is held at 127, and 0.0 gives 1, which keeps it a note-on,
    // as MIDI reads velocity 0 as note-off. Keys are clamped to 0..127 and channels to 0..15, so
    // key 200 on channel 20 becomes key 127 on channel 15.
    const struct
    {
        std::uint32_t time;
        std::int16_t key, channel;
        double velocity;
        float key_, velocity_;
        std::int32_t channel_;
    } cases[] = {
        {0, 60, 0, 1.0, 60, 127, 0},
        {17, 61, 3, 0.0, 61, 1, 3},
        {40, 200, 20, 0.5, 127, 63.5f, 15},
        {56, -5, -2, 2.0, 0, 127, 0},
    };
    EventList events;
    for (const auto& c : cases)
        events.noteOn(c.time, c.key, c.velocity, c.channel);
    const std::vector<Delivered> got = rig.run(events);
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t k = 0; k < got.size(); ++k)
    {
        EXPECT_EQ(got[k].kind, AMET_Note);
        EXPECT_EQ(got[k].sampleOffset, static_cast<std::int32_t>(cases[k].time) + rig.delay());
        EXPECT_EQ(got[k].key, cases[k].key_);
        EXPECT_FLOAT_EQ(static_cast<float>(got[k].value), cases[k].velocity_);
        EXPECT_EQ(got[k].channel, cases[k].channel_);
    }
    // Note-ons pass through to the host unchanged.
    EXPECT_EQ(ofType(*rig.instance, CLAP_EVENT_NOTE_ON).size(), std::size(cases));
}

TEST(ClapProcess, EveryEventOfABlockIsDeliveredOnceAndInOrder)
{
    ProcessRig rig;
    for (std::uint32_t frames : {512u, 1000u, 64u, 17u})
    {
        EventList events;
        std::vector<std::int16_t> keys;
        // A note every 37 samples: 512 frames give 14 notes, at 0 to 481, with keys 20 to 33. With
        // 1000 frames the last of 28 notes falls on 999, the same sample as the closing note of
        // key 100, so that size also checks the order of events with equal times.
        for (std::uint32_t t = 0; t < frames; t += 37)
        {
            keys.push_back(static_cast<std::int16_t>(20 + keys.size()));
            events.noteOn(t, keys.back(), 0.5);
        }
        keys.push_back(100);
        events.noteOn(frames - 1, 100, 0.5);
        std::vector<Delivered> got = rig.run(events, frames);
        EventList none;
        const std::vector<Delivered> rest = rig.run(none, frames); // the tail arrives with the next block
        got.insert(got.end(), rest.begin(), rest.end());
        ASSERT_EQ(got.size(), keys.size()) << frames;
        for (std::size_t k = 0; k < keys.size(); ++k)
            EXPECT_EQ(got[k].key, static_cast<float>(keys[k])) << frames << " " << k;
    }
}

TEST(ClapProcess, NoteOffAndChokeWildcards)
{
    ProcessRig rig;
    // Channel -1 yields one event for each of the 16 channels, while key -1 turns a note-off into
    // a single AMET_AllNotesOff per channel instead of separate notes. So key 64 on channel -1
    // gives 16 AMET_Note events, and key -1 on channel 2 gives one AMET_AllNotesOff. A choke stays
    // AMET_NoteChoke even with both wildcards.
    const struct
    {
        std::uint16_t type;
        std::int16_t key, channel;
        std::size_t count;
        std::int32_t kind;
    } cases[] = {
        {CLAP_EVENT_NOTE_OFF, -1, -1, 16, AMET_AllNotesOff},
        {CLAP_EVENT_NOTE_OFF, 64, -1, 16, AMET_Note},
        {CLAP_EVENT_NOTE_OFF, 64, 5, 1, AMET_Note},
        {CLAP_EVENT_NOTE_OFF, -1, 2, 1, AMET_AllNotesOff},
        {CLAP_EVENT_NOTE_CHOKE, -1, -1, 16, AMET_NoteChoke},
        {CLAP_EVENT_NOTE_CHOKE, 300, 40, 1, AMET_NoteChoke},
    };
    for (const auto& c : cases)
    {
        EventList events;
        // In the CLAP struct the channel comes before the key, the reverse of the table above. The
        // first -1 is the note id: none is given.
        clap_event_note_t n{{sizeof n, 8, CLAP_CORE_EVENT_SPACE_ID, c.type, 0}, -1, 0, c.channel, c.key, 0.0};
        events.add(n.header);
        const std::vector<Delivered> got = rig.run(events);
        ASSERT_EQ(got.size(), c.count) << c.type << " " << c.key << " " << c.channel;
        for (const Delivered& d : got)
        {
            EXPECT_EQ(d.kind, c.kind);
            EXPECT_EQ(d.value, 0.0);
            EXPECT_EQ(d.sampleOffset, 8 + rig.delay());
        }
        if (c.type == CLAP_EVENT_NOTE_CHOKE && c.key > 127)
        {
            EXPECT_EQ(got[0].key, 127.0f);
            EXPECT_EQ(got[0].channel, 15);
        }
    }
}

TEST(ClapProcess, AfterANoteExpressionNoteOnsResetTheKeysExpressions)
{
    ProcessRig rig;
    EventList first;
    first.noteOn(0, 60, 0.5);
    ASSERT_EQ(rig.run(first).size(), 1u);

    EventList expression;
    expression.noteExpression(4, CLAP_NOTE_EXPRESSION_TUNING, 60, 1.5);
    expression.noteExpression(5, CLAP_NOTE_EXPRESSION_PRESSURE, 60, 0.25);
    // 99 is no expression id that CLAP defines; it is dropped, so three events go in and two come
    // out.
    expression.noteExpression(6, 99, 60, 0.25);
    const std::vector<Delivered> x = rig.run(expression);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_EQ(x[0].kind, AMET_NoteExpression_Tuning);
    EXPECT_DOUBLE_EQ(x[0].value, 1.5);
    EXPECT_EQ(x[1].kind, AMET_Pressure);

    EventList second;
    second.noteOn(10, 62, 0.5, 1);
    const std::vector<Delivered> got = rig.run(second);
    // The resets come ahead of the note and share its offset, key and channel, so the voice starts
    // from neutral values: 1.0 for volume, 0.5 for pan and brightness, 0.0 for the rest. The
    // closing 63.5 is the velocity, 0.5 * 127.
    const std::int32_t kinds[] = {AMET_Pressure,
                                  AMET_NoteExpression_Volume,
                                  AMET_NoteExpression_Pan,
                                  AMET_NoteExpression_Tuning,
                                  AMET_NoteExpression_Expression,
                                  AMET_NoteExpression_Brightness,
                                  AMET_NoteExpression_Vibrato,
                                  AMET_Note};
    const double values[] = {0.0, 1.0, 0.5, 0.0, 0.0, 0.5, 0.0, 63.5};
    ASSERT_EQ(got.size(), std::size(kinds));
    for (std::size_t k = 0; k < got.size(); ++k)
    {
        EXPECT_EQ(got[k].kind, kinds[k]) << k;
        EXPECT_DOUBLE_EQ(got[k].value, values[k]) << k;
        EXPECT_EQ(got[k].key, 62.0f);
        EXPECT_EQ(got[k].channel, 1);
        EXPECT_EQ(got[k].sampleOffset, 10 + rig.delay());
    }
}

TEST(ClapProcess, MidiBytes)
{
    ProcessRig rig;
    // The low four bits of the status byte give the channel, so 0x92 is channel 2. A note-on of
    // velocity 0 and a note-off both arrive as AMET_Note with value 0; the release velocity of 40
    // is not passed on. Pitch bend joins two 7-bit halves, the high one last: 96 * 128 = 12288,
    // and (12288 - 8192) / 8192 = 0.5.
    const struct
    {
        std::uint8_t s, d1, d2;
        std::int32_t kind;
        std::int32_t channel;
        double value;
    } cases[] = {
        {0x92, 60, 100, AMET_Note, 2, 100.0},
        {0x92, 60, 0, AMET_Note, 2, 0.0},
        {0x81, 60, 40, AMET_Note, 1, 0.0},
        {0xA0, 60, 127, AMET_Pressure, 0, 1.0},
        {0xB3, 1, 64, -1, 3, 64.0},
        {0xC0, 5, 0, -3, 0, 0.0},
        {0xE0, 0, 96, AMET_PitchBend, 0, 0.5},
        {0xD4, 90, 0, AMET_Pressure, 4, 90.0 / 127.0},
    };
    for (const auto& c : cases)
    {
        EventList events;
        events.midi(3, c.s, c.d1, c.d2);
        const std::vector<Delivered> got = rig.run(events);
        ASSERT_EQ(got.size(), 1u) << std::hex << int(c.s);
        EXPECT_EQ(got[0].kind, c.kind) << std::hex << int(c.s);
        EXPECT_EQ(got[0].channel, c.channel) << std::hex << int(c.s);
        EXPECT_NEAR(got[0].value, c.value, 1e-6) << std::hex << int(c.s);
    }
    EventList system;
    system.midi(0, 0xF8, 0, 0);
    EXPECT_TRUE(rig.run(system).empty());
    // Every MIDI event also went to the host.
    EXPECT_EQ(ofType(*rig.instance, CLAP_EVENT_MIDI).size(), std::size(cases) + 1);
}

TEST(ClapProcess, BankSelectAndProgramChangeSwitchTheEnginesMidiPrograms)
{
    ProcessRig rig;
    SarvoPro_AudioMan& engine = rig.engine();
    const AM_ParamInfo* amount = engine.findParameter("VKnob", "viAmt");
    ASSERT_NE(amount, nullptr);
    AM_InstanceRec* rec = engine.getInstanceRecord();
    ASSERT_NE(rec, nullptr);
    auto programs = std::make_shared<std::vector<AM_MidiProgram>>();
    // Both programs carry number 5 and differ only in bank. Each state is a snapshot taken after
    // the knob was set, so the value found later tells which one was loaded: 37 for bank 0, 55 for
    // bank 1.
    for (const auto& [bank, value] : {std::pair{0, 37.0f}, std::pair{1, 55.0f}})
    {
        engine.setParameterValue(amount->ParamID, value, false);
        std::int32_t length = 0;
        const std::uint8_t* state = engine.getParaMan()->getStateSnapshot(&length);
        ASSERT_GT(length, 0);
        AM_MidiProgram p;
        p.bank = bank;
        p.program = 5;
        p.state.assign(state, state + length);
        programs->push_back(std::move(p));
    }
    rec->midiPrograms = programs;

    const struct
    {
        std::uint8_t bank, program;
        float expected;
    } cases[] = {{1, 5, 55.0f}, {0, 5, 37.0f}, {0, 9, 5.0f}, {2, 5, 5.0f}};
    for (const auto& c : cases)
    {
        // Set back for each case, or the value loaded by the case before could pass for this one's
        // result. The last two cases name programs that are not in the list, so this 5 must stay.
        engine.setParameterValue(amount->ParamID, 5.0f, false);
        EventList events;
        // Controller 0 selects the bank for the program change that follows, so it has to come
        // first: sample 0, then sample 1.
        events.midi(0, 0xB0, 0, c.bank);
        events.midi(1, 0xC0, c.program, 0);
        rig.run(events);
        // A change that arrives inside the render is read on the engine's timer.
        engine.timerTick(true);
        EXPECT_FLOAT_EQ(engine.getParameterValue(amount->ParamID, false), c.expected)
            << int(c.bank) << ":" << int(c.program);
    }
    rec->midiPrograms.reset();
}

TEST(ClapProcess, TransportReachesTheProcessRecordOnlyWhenItIsValid)
{
    ProcessRig rig;
    AM_ProcessRecord* r = rig.engine().getProcessRecord();
    EventList none;
    rig.run(none);
    EXPECT_EQ(r->tempo, 110.0);
    EXPECT_EQ(r->quartersPerBar, 4.0f);

    clap_event_transport_t t{};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
              CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 140.0;
    t.tsig_num = 6;
    t.tsig_denom = 8;
    // CLAP holds beats as fixed point with 31 fractional bits, so 3 << 31 is beat 3.
    t.song_pos_beats = std::int64_t{3} << 31;
    t.bar_start = std::int64_t{2} << 31;
    // At 140 quarters a minute, 512 samples at 48000 Hz last about 0.0249 quarters, so the
    // position ends near 3.0249 while the bar start stays put.
    rig.run(none, 512, &t);
    EXPECT_EQ(r->tempo, 140.0);
    EXPECT_EQ(r->quartersPerBar, 3.0f);
    // The block moved the position on from the host's beat 3 (and the bar start at 2).
    EXPECT_NEAR(r->quarterPosition, 3.0 + 512.0 / 48000.0 * 140.0 / 60.0, 1e-3);
    EXPECT_NEAR(r->barStartPosition, 2.0, 1e-9);
    EXPECT_EQ(rig.engine().transportChanged, 1);

    const struct
    {
        std::uint32_t flags;
        double tempo;
        std::uint16_t num, denom;
        double expectTempo;
        float expectQuarters;
    } broken[] = {
        {CLAP_TRANSPORT_HAS_TIME_SIGNATURE, 90.0, 3, 4, 140.0, 3.0f},                        // tempo without its flag
        {CLAP_TRANSPORT_HAS_TEMPO, 0.0, 3, 4, 120.0, 3.0f},                                  // tempo 0: 120
        {CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE, -5.0, 7, 0, 120.0, 4.0f}, // 7/0 is 4/4
    };
    for (const auto& b : broken)
    {
        // Put back before each case, so that a tempo of 140 afterwards means the field was left
        // alone. In the first row the 90 has no flag and is ignored, while 3/4 is taken and gives
        // 3 quarters.
        r->tempo = 140.0;
        r->quartersPerBar = 3.0f;
        clap_event_transport_t x{};
        x.flags = b.flags;
        x.tempo = b.tempo;
        x.tsig_num = b.num;
        x.tsig_denom = b.denom;
        EventList inBlock;
        // The same transport goes in twice, as an event at sample 5 and as the block's own, and
        // neither way may leave a wrong value behind.
        inBlock.transport(5, x);
        rig.run(inBlock, 512, &x);
        EXPECT_EQ(r->tempo, b.expectTempo) << b.flags;
        EXPECT_EQ(r->quartersPerBar, b.expectQuarters) << b.flags;
    }
}

TEST(ClapProcess, ABlockOfZeroFramesStillDeliversItsEvents)
{
    ProcessRig rig;
    EventList events;
    events.noteOn(0, 60, 0.5);
    // No sample is rendered, yet the note comes out of this same call and is not kept for the next
    // block.
    const std::vector<Delivered> got = rig.run(events, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, AMET_Note);
}

TEST(ClapProcess, EndedVoicesBecomeNoteEndEventsAtTheLastSample)
{
    ProcessRig rig;
    EventList none;
    rig.run(none, 64); // the calling thread is the audio thread from here on
    // The last argument carries the ended note's id + 1 (0: none).
    const std::int32_t ended[] = {3 * 65536 + 61, 0 * 65536 + 127 + 0x100, 2 * 65536 + 64};
    const std::intptr_t ids[] = {0, 0, 5 + 1};
    // Each value holds the channel in its upper 16 bits and the key below: 3 * 65536 + 61 is key
    // 61 on channel 3. The 0x100 in the second must not show in the key, which comes out as 127.
    for (std::size_t k = 0; k < std::size(ended); ++k)
        AM_CLAP_Plugin::audioManHostCallback(9, ended[k], &rig.plugin(), ids[k]);
    rig.instance->outputEvents.clear();
    rig.run(none, 300);
    const std::vector<OutputEvent> ends = ofType(*rig.instance, CLAP_EVENT_NOTE_END);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[0].header.time, 299u);
    EXPECT_EQ(ends[0].as<clap_event_note_t>().channel, 3);
    EXPECT_EQ(ends[0].as<clap_event_note_t>().key, 61);
    EXPECT_EQ(ends[0].as<clap_event_note_t>().note_id, -1);
    EXPECT_EQ(ends[1].as<clap_event_note_t>().key, 127);
    EXPECT_EQ(ends[1].as<clap_event_note_t>().channel, 0);
    EXPECT_EQ(ends[2].as<clap_event_note_t>().note_id, 5);
    rig.instance->outputEvents.clear();
    rig.run(none, 300);
    EXPECT_TRUE(ofType(*rig.instance, CLAP_EVENT_NOTE_END).empty());
}

TEST(ClapProcess, HostParameterValuesAndModulation)
{
    ProcessRig rig;
    const AM_ParamInfo* target = nullptr;
    for (std::int32_t k = 0; k < rig.engine().getNumParams(true) && !target; ++k)
    {
        const AM_ParamInfo* info = rig.engine().getParamInfo(k, true);
        if (info && info->kindLow() != kParamKind_Complex && info->maxValue > info->minValue + 1.0f &&
            !(info->flags & kParam_Locked))
            target = info;
    }
    ASSERT_NE(target, nullptr);
    // A quarter of the way up: a range of 0 to 100 gives 25, and the engine's value may then be
    // off by 0.1.
    const float v = target->minValue + 0.25f * (target->maxValue - target->minValue);
    EventList events;
    events.paramValue(0, static_cast<clap_id>(target->hostIndex), v);
    events.paramValue(1, 999999, 0.5);
    events.paramMod(2, static_cast<clap_id>(target->hostIndex), 0.125, 60, 1);
    const std::vector<Delivered> got = rig.run(events);
    EXPECT_NEAR(rig.engine().getParameterValue(target->ParamID, false), v,
                1e-3 * (target->maxValue - target->minValue));
    EXPECT_TRUE(rig.host.hasLog("host automating unknown parameter"));
    // The unknown identifier reaches nothing.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, AM_IntakeEvent::kParameter);
    EXPECT_EQ(got[0].channel, target->ParamID);
    EXPECT_FLOAT_EQ(static_cast<float>(got[0].value), v);
    EXPECT_EQ(got[1].kind, AM_IntakeEvent::kNoteModulation);
    EXPECT_EQ(got[1].channel, target->ParamID);
    EXPECT_DOUBLE_EQ(got[1].value, 0.125);
    // Compared with the host's time alone; unlike the notes' offsets, this one has no delay()
    // added.
    EXPECT_EQ(got[1].sampleOffset, 2);
}

// A note keeps its id while it releases: a note expression addressed by the id alone
// reaches the releasing voice's key, until the voice has ended and its NOTE_END is out.
TEST(ClapProcess, ANoteExpressionByIdReachesTheReleasingNoteUntilItsEnd)
{
    ProcessRig rig;
    // The 7 is the note id. Channel and key are both -1, so the note can only be found by looking
    // up the id.
    const auto byId = [&]
    {
        EventList events;
        clap_event_note_expression_t x{{sizeof x, 4, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0},
                                       CLAP_NOTE_EXPRESSION_TUNING,
                                       7,
                                       0,
                                       -1,
                                       -1,
                                       0.5};
        events.add(x.header);
        return rig.run(events, 64);
    };
    EventList on;
    on.noteOn(0, 60, 0.8, 3, 7);
    rig.run(on);
    EventList off;
    off.noteOff(0, 60, 3, 7);
    rig.run(off);
    rig.instance->outputEvents.clear();

    const std::vector<Delivered> releasing = byId();
    ASSERT_EQ(releasing.size(), 1u);
    EXPECT_EQ(releasing[0].kind, AMET_NoteExpression_Tuning);
    EXPECT_EQ(releasing[0].key, 60.0f);
    EXPECT_EQ(releasing[0].channel, 3);

    EventList none;
    bool ended = false;
    // At most 937 blocks, about ten seconds, so a voice that never ends fails the test instead of
    // hanging it. The output list is not cleared in between, so an end sent during byId() is found
    // too.
    for (int block = 0; block < 10 * 48000 / 512 && !ended; ++block)
    {
        rig.run(none);
        for (const OutputEvent& e : ofType(*rig.instance, CLAP_EVENT_NOTE_END))
            ended = ended || e.as<clap_event_note_t>().note_id == 7;
    }
    // Fatal, because the last check says something only once the voice is gone: from then on id 7
    // leads to no key.
    ASSERT_TRUE(ended);
    EXPECT_TRUE(byId().empty());
}
