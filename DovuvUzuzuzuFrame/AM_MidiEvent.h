#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

struct AM_ProcessRecord;

// Event type codes. Codes not listed are not produced in this system.
enum AM_MidiEventType : std::int32_t
{
    AMET_Note = 0, // field2 = velocity; 0 is a note off
    AMET_NoteOff = 1,
    AMET_NoteChoke = 2, // field1 = key, or -1 for every key: the voices stop at once (fast fade)
    AMET_Controller = 3,
    AMET_PitchBend = 4,
    AMET_ModWheel = 5,
    AMET_Pressure = 6, // field1 = key, or -1 for channel pressure
    AMET_AllNotesOff = 8,
    AMET_ParameterChange = 9, // id = parameter id, field1 = value
    AMET_Sustain = 10,
    AMET_ControlA = 18,
    AMET_ControlB = 19,
    AMET_ControlC = 20,
    AMET_ControlD = 21,
    AMET_NoteExpression_Volume = 26,
    AMET_NoteExpression_Pan = 27,
    AMET_NoteExpression_Tuning = 28,
    AMET_NoteExpression_Expression = 29,
    AMET_NoteExpression_Brightness = 30,
    AMET_NoteExpression_Vibrato = 31,
    AMET_HostNoteModulation1 = 35,
    AMET_HostNoteModulation2 = 36,
    AMET_MPE_PitchBend = 37,
    AMET_MPE_Pressure = 38,
    AMET_MPE_Timbre = 39,
    AMET_MPE_PitchBendRange = 40,
    AMET_Removed = 42,
};

// The types the engine takes from its intake and hands down its chain. Refused: the codes
// no event carries (7, 11 to 17, everything past the MPE timbre) and the vibrato expression
// and the MPE pitch bend and pressure, which the engine's chain does not take.
constexpr bool isEngineEvent(std::int32_t type)
{
    if (type > AMET_MPE_Timbre) return false;
    const bool unlisted = type == 7 || (type > AMET_Sustain && type < AMET_ControlA);
    return !unlisted && type != AMET_NoteExpression_Vibrato && type != AMET_MPE_PitchBend &&
           type != AMET_MPE_Pressure;
}

// The per-note expressions and host modulations a module follows through a ramp: the note
// expressions from volume to brightness and the types from 32 to the MPE timbre.
constexpr bool isSmoothedExpression(std::int32_t type)
{
    return (type >= AMET_NoteExpression_Volume && type <= AMET_NoteExpression_Brightness) ||
           (type >= 32 && type <= AMET_MPE_Timbre);
}

// One timed event. Records live in fixed pools of the engine, so an event is plain data
// apart from its serialising operations; copying one allocates nothing.
class AM_MidiEvent
{
public:
    static constexpr std::int32_t kSerialMarker = 999;
    static constexpr std::int32_t kSerializedSize = 40;

    AM_MidiEvent() = default;
    AM_MidiEvent(const AM_MidiEvent&) = default;
    AM_MidiEvent& operator=(const AM_MidiEvent&) = default;
    virtual ~AM_MidiEvent() = default;

    // Writes the event into an in-memory stream and answers the byte count.
    virtual std::int32_t getSerializedSize() const;
    // 40 bytes, little-endian words: 999, type, id, field1, field2, timestamp, key,
    // channel, noteId, controller.
    virtual void writeTo(std::ostream& stream) const;
    // Reads a serialised event; a stream that does not start with 999 leaves it unchanged.
    virtual void readFrom(std::istream& stream);

    // Sets the five primary fields and derives key, channel, controller and value the
    // way the engine's intake does; noteId becomes -1.
    void setFields(std::int32_t type, std::int32_t id, float field1, float field2, std::uint32_t timestamp);
    // Text of the log form.
    void describe(char* buffer, std::size_t size) const;

    static bool isChannelBound(std::int32_t type);

    std::int32_t type = 0;
    std::int32_t id = 0;
    float field1 = 0.0f;
    float field2 = 0.0f;
    std::uint32_t timestamp = 0; // sample offset; compared unsigned
    std::int32_t key = -1;
    std::int32_t channel = 0;
    std::int32_t noteId = -1;
    std::int32_t controller = 0;
    double value = 0.0;
};

// The chain along which host events travel from the engine through the circuits to the
// voice circuit. Each link acts in its receive overrides; the process operations hand
// the event on to the next link. The record form passes time by reference so a link may
// move the event; the field form passes it by value.
class AM_MidiEventChain
{
public:
    virtual ~AM_MidiEventChain() = default;

    virtual bool receiveEvent(AM_MidiEvent& event, std::uint32_t& time);
    virtual bool processEvent(AM_MidiEvent& event, std::uint32_t& time);
    virtual void receiveEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                                    std::uint32_t time);
    virtual void processEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                                    std::uint32_t time);
    virtual bool forwardEvent(AM_MidiEvent& event, std::uint32_t& time);
    virtual void forwardEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                                    std::uint32_t time);

    AM_MidiEventChain* nextMidiLink = nullptr;
};

// Gate kinds of a voice event.
enum AM_GateKind : std::int32_t
{
    kGate_Released = 0,
    kGate_Started = 1,
    kGate_Choked = 2,
    kGate_StartedContinuing = 3,
    kGate_Legato = 4,
};

// A voice event of the voice circuit. It carries no time stamp: the voice circuit sends
// it while it schedules the voice's start.
struct AM_GateRecord
{
    std::int32_t voice;
    std::int32_t kind;
    float velocity; // 0..1
    std::int32_t key;
    std::int32_t channel;
    std::int32_t noteId; // always -1
    float pitch;
    std::int32_t reserved; // always 0
};
static_assert(sizeof(AM_GateRecord) == 32);

// The chain of voice events from the voice circuit to the modules. Every event travels to
// the end of the chain, also after a member has handled it.
class AM_GateEventChain
{
public:
    virtual ~AM_GateEventChain() = default;

    virtual bool receiveGate(AM_GateRecord& gate, AM_ProcessRecord* record);
    virtual void processGate(AM_GateRecord& gate, AM_ProcessRecord* record);
    virtual void receiveGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                                   AM_ProcessRecord* record);
    virtual void processGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                                   AM_ProcessRecord* record);
    virtual void forwardGate(AM_GateRecord& gate, AM_ProcessRecord* record);
    virtual void forwardGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                                   AM_ProcessRecord* record);

    AM_GateEventChain* nextGateLink = nullptr;
};
