#pragma once
// Note and MIDI-like events the host delivers with each process call.
//
// The host's IEventList holds the block's events; getEvent copies one into the caller's
// Event, whose payload union is selected by Event::type. Positions are sample offsets into
// the block.

#include "sdk/vst3/funknown.h"
#include "sdk/vst3/noteexpression.h"

namespace Steinberg
{
namespace Vst
{

// Note ids a plug-in may use for notes it creates itself.
enum NoteIDUserRange : int32
{
    kNoteIDUserRangeLowerBound = -10000,
    kNoteIDUserRangeUpperBound = -1000
};

struct NoteOnEvent
{
    int16 channel;
    int16 pitch;
    // Cents added to pitch.
    float tuning;
    // 0..1
    float velocity;
    // Optional length in samples (0 when unknown); a note-off follows in any case.
    int32 length;
    // -1 when the host does not address notes by id.
    int32 noteId;
};

struct NoteOffEvent
{
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct DataEvent
{
    enum DataTypes
    {
        kMidiSysEx = 0
    };

    uint32 size;
    uint32 type;
    const uint8* bytes;
};

struct PolyPressureEvent
{
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct ChordEvent
{
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

struct ScaleEvent
{
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

// MIDI controller output a plug-in may send back to hosts that forward it as MIDI.
struct LegacyMIDICCOutEvent
{
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

struct Event
{
    enum EventFlags
    {
        kIsLive = 1 << 0,
        kUserReserved1 = 1 << 14,
        kUserReserved2 = 1 << 15
    };

    enum EventTypes
    {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535
    };

    int32 busIndex;
    // Position inside the block.
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    union
    {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

class IEventList : public FUnknown
{
public:
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;

    SARVO_VST3_INTERFACE_ID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

} // namespace Vst
} // namespace Steinberg
