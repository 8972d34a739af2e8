/*
 * Stores timed events as ten little-endian words, reads them back, and supplies the default
 * behaviour of the host-event chain and the gate chain. In both chains a process call lets the
 * link act through its receive operation and then forwards to the next link, which does the same,
 * so a chain runs as nested calls until it meets a null link. The defaults receive nothing and
 * merely pass on; a derived link acts by overriding a receive operation. Arguments passed by
 * reference carry a link's changes to the links after it.
 */
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <streambuf>

namespace
{
void putWord(std::ostream& stream, std::uint32_t w)
{
    // Shifts fix the byte order whatever the host's own is: 999, which is 0x3E7, goes out as E7 03
    // 00 00.
    const char bytes[4] = {static_cast<char>(w & 0xFF), static_cast<char>((w >> 8) & 0xFF),
                           static_cast<char>((w >> 16) & 0xFF), static_cast<char>((w >> 24) & 0xFF)};
    stream.write(bytes, 4);
}

bool getWord(std::istream& stream, std::uint32_t& w)
{
    // Unsigned bytes keep values from 0x80 up from sign-extending when widened. w is assigned
    // after a full read, so a short one leaves it untouched.
    unsigned char bytes[4];
    if (!stream.read(reinterpret_cast<char*>(bytes), 4)) return false;
    w = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
        (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

// Counts what is written and keeps nothing, so sizing an event allocates nothing.
class CountingBuffer : public std::streambuf
{
public:
    std::streamsize written = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        written += n;
        return n;
    }
    // No put area is set, so single characters arrive here; not_eof keeps the answer from looking
    // like a failure to the stream.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) ++written;
        return traits_type::not_eof(c);
    }
};
} // namespace

std::int32_t AM_MidiEvent::getSerializedSize() const
{
    CountingBuffer counter;
    std::ostream stream(&counter);
    // writeTo is virtual, so a derived event that writes more is measured by its own record; the
    // ten words here give 40.
    writeTo(stream);
    return static_cast<std::int32_t>(counter.written);
}

void AM_MidiEvent::writeTo(std::ostream& stream) const
{
    putWord(stream, static_cast<std::uint32_t>(kSerialMarker));
    putWord(stream, static_cast<std::uint32_t>(type));
    putWord(stream, static_cast<std::uint32_t>(id));
    putWord(stream, std::bit_cast<std::uint32_t>(field1));
    putWord(stream, std::bit_cast<std::uint32_t>(field2));
    putWord(stream, timestamp);
    putWord(stream, static_cast<std::uint32_t>(key));
    putWord(stream, static_cast<std::uint32_t>(channel));
    putWord(stream, static_cast<std::uint32_t>(noteId));
    putWord(stream, static_cast<std::uint32_t>(controller));
}

void AM_MidiEvent::readFrom(std::istream& stream)
{
    std::uint32_t marker = 0;
    if (!getWord(stream, marker) || marker != static_cast<std::uint32_t>(kSerialMarker)) return;
    // Nine words follow the marker, and w[0] is the type. A failed read leaves the fields alone
    // but has still moved the stream. value is not part of the record and keeps what it held.
    std::uint32_t w[9];
    for (std::uint32_t& word : w)
        if (!getWord(stream, word)) return; // a cut record changes nothing
    id = static_cast<std::int32_t>(w[1]);
    field1 = std::bit_cast<float>(w[2]);
    field2 = std::bit_cast<float>(w[3]);
    timestamp = w[4];
    key = static_cast<std::int32_t>(w[5]);
    channel = static_cast<std::int32_t>(w[6]);
    noteId = static_cast<std::int32_t>(w[7]);
    controller = static_cast<std::int32_t>(w[8]);
    type = static_cast<std::int32_t>(w[0]);
}

bool AM_MidiEvent::isChannelBound(std::int32_t t)
{
    switch (t)
    {
    case AMET_Note:
    case AMET_NoteOff:
    case AMET_Controller:
    case AMET_PitchBend:
    case AMET_ModWheel:
    case AMET_Pressure:
    case AMET_AllNotesOff:
    case AMET_Sustain:
        return true;
    default:
        // 18 to 21 are the four control codes; 22 to 25 have no name in the enum but count as
        // channel-bound too.
        return t >= 18 && t <= 25;
    }
}

void AM_MidiEvent::setFields(std::int32_t t, std::int32_t i, float f1, float f2, std::uint32_t time)
{
    type = t;
    id = i;
    field1 = f1;
    field2 = f2;
    timestamp = time;
    key = -1;
    noteId = -1;
    // Rounds to the nearest key, 59.6 to 60, and leaves -1 as -1, since floor(-0.5) is -1.
    if (t == AMET_Note || t == AMET_NoteOff || t == AMET_Pressure)
        key = static_cast<std::int32_t>(std::floor(f1 + 0.5f));
    // For these types id is the channel. For the others channel and value keep their earlier
    // contents, unlike key and noteId, which are reset above.
    if (isChannelBound(t))
    {
        channel = i;
        value = static_cast<double>(f2);
    }
    if (t == AMET_Controller) controller = static_cast<std::int32_t>(f1);
}

void AM_MidiEvent::describe(char* buffer, std::size_t size) const
{
    std::snprintf(buffer, size, "AM_MidiEvent( type %d, id %d, field1 %f, field2 %f, timestamp %d ) ", type,
                  id, static_cast<double>(field1), static_cast<double>(field2),
                  static_cast<std::int32_t>(timestamp));
}

bool AM_MidiEventChain::receiveEvent(AM_MidiEvent&, std::uint32_t&)
{
    return false;
}

bool AM_MidiEventChain::processEvent(AM_MidiEvent& event, std::uint32_t& time)
{
    // Two statements, not one expression: with a short-circuiting or, the first link that handled
    // the event would keep it from the rest of the chain.
    const bool here = receiveEvent(event, time);
    const bool further = forwardEvent(event, time);
    return here || further;
}

void AM_MidiEventChain::receiveEventFields(std::int32_t, std::int32_t, float, float, std::uint32_t) {}

void AM_MidiEventChain::processEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                                           std::uint32_t time)
{
    receiveEventFields(type, id, field1, field2, time);
    forwardEventFields(type, id, field1, field2, time);
}

bool AM_MidiEventChain::forwardEvent(AM_MidiEvent& event, std::uint32_t& time)
{
    // The end of the chain answers false, so the result is true when at least one link handled the
    // event. Links must not form a ring, or the calls would not end.
    return nextMidiLink ? nextMidiLink->processEvent(event, time) : false;
}

void AM_MidiEventChain::forwardEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                                           std::uint32_t time)
{
    if (nextMidiLink) nextMidiLink->processEventFields(type, id, field1, field2, time);
}

bool AM_GateEventChain::receiveGate(AM_GateRecord&, AM_ProcessRecord*)
{
    return false;
}

void AM_GateEventChain::processGate(AM_GateRecord& gate, AM_ProcessRecord* record)
{
    // The field form is the fallback for a link that does not take the whole record. It gets
    // references into the gate, so its edits reach the next link as well.
    if (!receiveGate(gate, record))
        receiveGateFields(gate.voice, gate.kind, gate.velocity, gate.pitch, record);
    forwardGate(gate, record);
}

void AM_GateEventChain::receiveGateFields(std::int32_t&, std::int32_t&, float&, float&, AM_ProcessRecord*) {}

void AM_GateEventChain::processGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity,
                                          float& pitch, AM_ProcessRecord* record)
{
    receiveGateFields(voice, kind, velocity, pitch, record);
    forwardGateFields(voice, kind, velocity, pitch, record);
}

void AM_GateEventChain::forwardGate(AM_GateRecord& gate, AM_ProcessRecord* record)
{
    if (nextGateLink) nextGateLink->processGate(gate, record);
}

void AM_GateEventChain::forwardGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity,
                                          float& pitch, AM_ProcessRecord* record)
{
    if (nextGateLink) nextGateLink->processGateFields(voice, kind, velocity, pitch, record);
}
