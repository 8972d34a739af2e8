#pragma once
// Note expression: per-note controller values that travel as events (noteId-addressed) and
// the controller interface through which the host learns which expressions a bus offers.

#include "sdk/vst3/funknown.h"

namespace Steinberg
{
namespace Vst
{

enum NoteExpressionTypeIDs
{
    kVolumeTypeID = 0,
    kPanTypeID,
    kTuningTypeID,
    kVibratoTypeID,
    kExpressionTypeID,
    kBrightnessTypeID,
    kTextTypeID,
    kPhonemeTypeID,

    kCustomStart = 100000,
    kCustomEnd = 200000,

    kInvalidTypeID = 0xFFFFFFFF
};

struct NoteExpressionValueDescription
{
    NoteExpressionValue defaultValue;
    NoteExpressionValue minimum;
    NoteExpressionValue maximum;
    int32 stepCount;
};

// Event payload: the new normalised value of expression typeId for the note noteId.
struct NoteExpressionValueEvent
{
    NoteExpressionTypeID typeId;
    int32 noteId;
    NoteExpressionValue value;
};

// Event payload: a text expression (kTextTypeID, kPhonemeTypeID); text is host memory,
// valid during the process call only.
struct NoteExpressionTextEvent
{
    NoteExpressionTypeID typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};

struct NoteExpressionTypeInfo
{
    enum NoteExpressionTypeFlags
    {
        kIsBipolar = 1 << 0,
        kIsOneShot = 1 << 1,
        kIsAbsolute = 1 << 2,
        kAssociatedParameterIDValid = 1 << 3
    };

    NoteExpressionTypeID typeId;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 unitId;
    NoteExpressionValueDescription valueDesc;
    ParamID associatedParameterId;
    int32 flags;
};

// Asked on the edit controller, per event bus and MIDI channel.
class INoteExpressionController : public FUnknown
{
public:
    virtual int32 getNoteExpressionCount(int32 busIndex, int16 channel) = 0;
    virtual tresult getNoteExpressionInfo(int32 busIndex, int16 channel, int32 noteExpressionIndex,
                                          NoteExpressionTypeInfo& info) = 0;
    virtual tresult getNoteExpressionStringByValue(int32 busIndex, int16 channel, NoteExpressionTypeID id,
                                                   NoteExpressionValue valueNormalized, String128 string) = 0;
    virtual tresult getNoteExpressionValueByString(int32 busIndex, int16 channel, NoteExpressionTypeID id,
                                                   const TChar* string,
                                                   NoteExpressionValue& valueNormalized) = 0;

    SARVO_VST3_INTERFACE_ID(0xB7F8F859, 0x41234872, 0x91169581, 0x4F3721A3);
};

enum KeyswitchTypeIDs
{
    kNoteOnKeyswitchTypeID = 0,
    kOnTheFlyKeyswitchTypeID,
    kOnReleaseKeyswitchTypeID,
    kKeyRangeTypeID
};

struct KeyswitchInfo
{
    KeyswitchTypeID typeId;
    String128 title;
    String128 shortTitle;
    int32 keyswitchMin;
    int32 keyswitchMax;
    int32 keyRemapped;
    int32 unitId;
    int32 flags;
};

// Key switches an instrument offers per event bus and channel (asked on the edit controller).
class IKeyswitchController : public FUnknown
{
public:
    virtual int32 getKeyswitchCount(int32 busIndex, int16 channel) = 0;
    virtual tresult getKeyswitchInfo(int32 busIndex, int16 channel, int32 keySwitchIndex,
                                     KeyswitchInfo& info) = 0;

    SARVO_VST3_INTERFACE_ID(0x1F2F76D3, 0xBFFB4B96, 0xB99527A5, 0x5EBCCEF4);
};

} // namespace Vst
} // namespace Steinberg
