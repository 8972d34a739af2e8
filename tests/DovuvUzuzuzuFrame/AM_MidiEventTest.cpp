/*
 * Checks how an event fills its derived fields, how it is written to and read from a stream, which
 * types the engine accepts, and how events and gates travel along linked chains. The chain tests
 * use Link objects that share one journal, so the order of entries across all links can be
 * compared. Each Link is told at construction whether it reports events as handled and whether it
 * takes a gate as a record, which decides what the chain does next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"

namespace
{
// Joins four bytes with the lowest first, whatever the byte order of the host: 01 10 00 00 gives
// 0x1001, which is 4097.
std::uint32_t wordAt(const std::string& bytes, std::size_t i)
{
    std::uint32_t w = 0;
    // The cast to an unsigned byte matters where char is signed: a byte of 0x80 or more would
    // otherwise be sign-extended and set all the higher bits.
    for (int b = 3; b >= 0; --b)
        w = (w << 8) | static_cast<std::uint8_t>(bytes[i * 4 + static_cast<std::size_t>(b)]);
    return w;
}

struct Delivery
{
    std::string link;
    std::int32_t type;
    // Gate entries store the voice number here instead of a time.
    std::uint32_t time;
};

class Link : public AM_MidiEventChain, public AM_GateEventChain
{
public:
    Link(std::string n, std::vector<Delivery>& j, bool handles, bool viaRecord = false)
        : label(std::move(n)), journal(j), handlesEvents(handles), gateByRecord(viaRecord)
    {
    }
    bool receiveEvent(AM_MidiEvent& e, std::uint32_t& time) override
    {
        // The delivery is noted before the answer is given, so links that decline an event show up
        // in the journal too.
        journal.push_back({label, e.type, time});
        return handlesEvents;
    }
    void receiveEventFields(std::int32_t type, std::int32_t, float, float, std::uint32_t time) override
    {
        journal.push_back({label + "/fields", type, time});
    }
    bool receiveGate(AM_GateRecord& g, AM_ProcessRecord*) override
    {
        // A link that declines the record leaves no entry here; its trace comes from the field
        // form that follows.
        if (gateByRecord) journal.push_back({label + "/gate", g.kind, static_cast<std::uint32_t>(g.voice)});
        return gateByRecord;
    }
    void receiveGateFields(std::int32_t& voice, std::int32_t& kind, float&, float&,
                           AM_ProcessRecord*) override
    {
        journal.push_back({label + "/gatefields", kind, static_cast<std::uint32_t>(voice)});
    }
    std::string label;
    // This is a reference, so the vector must outlive the links; sharing it is what makes the
    // order between links visible.
    std::vector<Delivery>& journal;
    bool handlesEvents;
    bool gateByRecord;
};
} // namespace

TEST(AM_MidiEvent, SerialisedFormIsFortyBytes)
{
    AM_MidiEvent e;
    e.setFields(AMET_Note, 3, 60.4f, 100.0f, 4097);
    e.noteId = 77;
    EXPECT_EQ(e.getSerializedSize(), 40);

    std::ostringstream out;
    e.writeTo(out);
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 40u);
    // The form is ten 32-bit words: the marker 999, the type, id, two floats and time, then the
    // derived key, channel, note id and controller.
    EXPECT_EQ(wordAt(bytes, 0), 999u);
    EXPECT_EQ(wordAt(bytes, 1), 0u);
    EXPECT_EQ(wordAt(bytes, 2), 3u);
    float f1, f2;
    const std::uint32_t w3 = wordAt(bytes, 3), w4 = wordAt(bytes, 4);
    // The words carry the raw bits of the floats, so they are copied bytewise; a numeric
    // conversion would give a different value.
    std::memcpy(&f1, &w3, 4);
    std::memcpy(&f2, &w4, 4);
    EXPECT_EQ(f1, 60.4f);
    EXPECT_EQ(f2, 100.0f);
    EXPECT_EQ(wordAt(bytes, 5), 4097u);
    EXPECT_EQ(wordAt(bytes, 6), 60u); // key
    EXPECT_EQ(wordAt(bytes, 7), 3u);  // channel
    EXPECT_EQ(wordAt(bytes, 8), 77u); // note id
    EXPECT_EQ(wordAt(bytes, 9), 0u);  // controller

    AM_MidiEvent back;
    std::istringstream in(bytes);
    back.readFrom(in);
    EXPECT_EQ(back.type, e.type);
    EXPECT_EQ(back.id, 3);
    EXPECT_EQ(back.field1, 60.4f);
    EXPECT_EQ(back.field2, 100.0f);
    EXPECT_EQ(back.timestamp, 4097u);
    EXPECT_EQ(back.key, 60);
    EXPECT_EQ(back.channel, 3);
    EXPECT_EQ(back.noteId, 77);

    // Without the marker the event stays as it was.
    std::string wrong = bytes;
    // 999 is 0x3E7 with its low byte first, so clearing byte 0 turns the marker into 0x300, or
    // 768, and leaves the rest of the data valid.
    wrong[0] = 0;
    AM_MidiEvent untouched;
    untouched.setFields(AMET_Controller, 1, 7, 0.5f, 9);
    std::istringstream bad(wrong);
    untouched.readFrom(bad);
    EXPECT_EQ(untouched.type, AMET_Controller);
    EXPECT_EQ(untouched.timestamp, 9u);
    EXPECT_EQ(untouched.controller, 7);
}

TEST(AM_MidiEvent, DerivedFieldsOfEveryType)
{
    struct Case
    {
        std::int32_t type;
        float field1;
        std::int32_t key;
        bool channelBound;
        std::int32_t controller;
    };
    // Keys are rounded, so 61.6 becomes 62, while a controller number is cut off, so 74.9 becomes
    // 74. Pressure takes a key only when field1 holds one: 64 gives key 64 and -1 gives none.
    const Case cases[] = {
        {AMET_Note, 61.6f, 62, true, 0},
        {AMET_NoteOff, 59.4f, 59, true, 0},
        {AMET_Controller, 74.9f, -1, true, 74},
        {AMET_PitchBend, 0, -1, true, 0},
        {AMET_ModWheel, 1, -1, true, 0},
        {AMET_Pressure, -1, -1, true, 0},
        {AMET_Pressure, 64, 64, true, 0},
        {AMET_AllNotesOff, 123, -1, true, 0},
        {AMET_ParameterChange, 0.5f, -1, false, 0},
        {AMET_Sustain, 64, -1, true, 0},
        {AMET_ControlA, 2, -1, true, 0},
        {AMET_ControlB, 2, -1, true, 0},
        {AMET_ControlC, 2, -1, true, 0},
        {AMET_ControlD, 2, -1, true, 0},
        {AMET_NoteExpression_Volume, 60, -1, false, 0},
        {AMET_NoteExpression_Pan, 60, -1, false, 0},
        {AMET_NoteExpression_Tuning, 60, -1, false, 0},
        {AMET_NoteExpression_Expression, 60, -1, false, 0},
        {AMET_NoteExpression_Brightness, 60, -1, false, 0},
        {AMET_NoteExpression_Vibrato, 60, -1, false, 0},
        {AMET_HostNoteModulation1, 60, -1, false, 0},
        {AMET_HostNoteModulation2, 60, -1, false, 0},
        {AMET_MPE_PitchBend, 60, -1, false, 0},
        {AMET_MPE_Pressure, 60, -1, false, 0},
        {AMET_MPE_Timbre, 60, -1, false, 0},
        {AMET_MPE_PitchBendRange, 48, -1, false, 0},
        {AMET_Removed, 60, -1, false, 0},
    };
    for (const Case& c : cases)
    {
        AM_MidiEvent e;
        // -5 is a marker no case would set. Types that are not bound to a channel must leave
        // channel and value alone, and the marker shows whether they did.
        e.channel = -5;
        e.value = -5.0;
        e.setFields(c.type, 9, c.field1, 0.75f, 100);
        EXPECT_EQ(e.key, c.key) << c.type;
        EXPECT_EQ(e.noteId, -1);
        EXPECT_EQ(e.channel, c.channelBound ? 9 : -5) << c.type;
        EXPECT_EQ(e.value, c.channelBound ? 0.75 : -5.0) << c.type;
        // The controller number is checked for this type only; the zeros in the other rows are not
        // compared.
        if (c.type == AMET_Controller)
        {
            EXPECT_EQ(e.controller, c.controller);
        }

        // Every type survives the serialised form.
        std::stringstream s;
        e.writeTo(s);
        AM_MidiEvent back;
        back.readFrom(s);
        EXPECT_EQ(back.type, c.type);
        EXPECT_EQ(back.key, e.key);
        EXPECT_EQ(back.channel, e.channel);
    }
    char text[160];
    AM_MidiEvent e;
    e.setFields(AMET_Controller, 2, 7, 0.5f, 33);
    e.describe(text, sizeof text);
    EXPECT_STREQ(text, "AM_MidiEvent( type 3, id 2, field1 7.000000, field2 0.500000, timestamp 33 ) ");
}

// The engine's intake refuses the codes no event carries and the three types its chain does
// not take; every other type below the pitch-bend range reaches the chain.
TEST(AM_MidiEvent, EngineTakesTheTypesItsChainHandles)
{
    const std::vector<std::int32_t> refused = {7,
                                               11,
                                               12,
                                               13,
                                               14,
                                               15,
                                               16,
                                               17,
                                               AMET_NoteExpression_Vibrato,
                                               AMET_MPE_PitchBend,
                                               AMET_MPE_Pressure,
                                               AMET_MPE_PitchBendRange,
                                               AMET_Removed};
    // The loop goes past both ends of the known codes. -1 is expected to be accepted, while
    // everything above 39 is refused.
    for (std::int32_t type = -1; type <= 45; ++type)
    {
        const bool refusedType =
            std::find(refused.begin(), refused.end(), type) != refused.end() || type > 39;
        EXPECT_EQ(isEngineEvent(type), !refusedType) << "type " << type;
    }
    for (std::int32_t type :
         {std::int32_t{AMET_NoteExpression_Volume}, std::int32_t{AMET_NoteExpression_Brightness},
          std::int32_t{32}, std::int32_t{AMET_MPE_Timbre}})
        EXPECT_TRUE(isSmoothedExpression(type)) << type;
    for (std::int32_t type : {AMET_Note, AMET_NoteExpression_Vibrato, AMET_MPE_PitchBendRange})
        EXPECT_FALSE(isSmoothedExpression(type)) << type;
}

TEST(AM_MidiEventChain, EventsTravelToTheEndOfTheChainInOrder)
{
    std::vector<Delivery> journal;
    Link a("a", journal, false), b("b", journal, false), c("c", journal, false);
    a.nextMidiLink = &b;
    b.nextMidiLink = &c;

    // Unhandled events reach the last link and the chain answers false.
    std::vector<AM_MidiEvent> events(3);
    events[0].setFields(AMET_Note, 0, 60, 100, 0);
    events[1].setFields(AMET_Controller, 0, 1, 0.5f, 16);
    events[2].setFields(AMET_Note, 0, 60, 0, 40);
    for (AM_MidiEvent& e : events)
    {
        // The chain takes the time by reference, so it gets a copy, and a link that changed it
        // would leave the event's own timestamp alone.
        std::uint32_t time = e.timestamp;
        EXPECT_FALSE(a.processEvent(e, time));
    }
    std::vector<std::string> order;
    for (const auto& d : journal)
        order.push_back(d.link + ":" + std::to_string(d.time));
    // Each event runs through the whole chain before the next one starts, so the order goes by
    // event first and by link second.
    EXPECT_EQ(order, (std::vector<std::string>{"a:0", "b:0", "c:0", "a:16", "b:16", "c:16", "a:40", "b:40",
                                               "c:40"}));

    // A handling link still passes the event on; the answer is true.
    journal.clear();
    // The handling link sits in the middle: c must still receive the event, and the true from b
    // must survive the false from c on the way back.
    b.handlesEvents = true;
    std::uint32_t t = 5;
    EXPECT_TRUE(a.processEvent(events[0], t));
    EXPECT_EQ(journal.size(), 3u);

    journal.clear();
    a.processEventFields(AMET_Sustain, 0, 64, 127, 8);
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[2].link, "c/fields");
    EXPECT_EQ(journal[2].time, 8u);
}

TEST(AM_GateEventChain, GatesReachEveryMember)
{
    std::vector<Delivery> journal;
    // a and c take the gate as a record and b declines it, so both forms occur within one pass.
    Link a("a", journal, false, true), b("b", journal, false), c("c", journal, false, true);
    a.nextGateLink = &b;
    b.nextGateLink = &c;
    AM_GateRecord gate{3, kGate_Started, 0.8f, 60, 0, -1, 60.0f, 0};
    a.processGate(gate, nullptr);
    std::vector<std::string> seen;
    for (const auto& d : journal)
        seen.push_back(d.link);
    // A member that handles the record gets no field form; the event goes on regardless.
    EXPECT_EQ(seen, (std::vector<std::string>{"a/gate", "b/gatefields", "c/gate"}));
    // The second entry comes from b: voice 3 in the time slot and the gate kind in the type slot
    // show that the field form carries the same data as the record.
    EXPECT_EQ(journal[1].time, 3u);
    EXPECT_EQ(journal[1].type, kGate_Started);
}
