#pragma once
// What the host's context object offers, and the message channel between components.
//
// The context passed to IPluginBase::initialize answers IHostApplication (the host's name and
// a factory for host-side objects such as messages and attribute lists). IConnectionPoint
// links a component to its separate controller; a single-object plug-in has no peer.

#include "sdk/vst3/funknown.h"

namespace Steinberg
{
namespace Vst
{

// Keyed values; keys are 8-bit identifier strings, strings are UTF-16.
class IAttributeList : public FUnknown
{
public:
    using AttrID = const char*;

    virtual tresult setInt(AttrID id, int64 value) = 0;
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    // sizeInBytes is the size of the caller's buffer in bytes, not in characters.
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;

    SARVO_VST3_INTERFACE_ID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
};

// Optional face of a state stream: which file it comes from and what kind of state it is.
class IStreamAttributes : public FUnknown
{
public:
    virtual tresult getFileName(String128 name) = 0;
    virtual IAttributeList* getAttributes() = 0;

    SARVO_VST3_INTERFACE_ID(0xD6CE2FFC, 0xEFAF4B8C, 0x9E74F1BB, 0x12DA44B4);
};

// Keys of the stream attribute list.
namespace PresetAttributes
{
inline constexpr CString kPlugInName = "PlugInName";
inline constexpr CString kPlugInCategory = "PlugInCategory";
inline constexpr CString kInstrument = "MusicalInstrument";
inline constexpr CString kStyle = "MusicalStyle";
inline constexpr CString kCharacter = "MusicalCharacter";
inline constexpr CString kStateType = "StateType";
inline constexpr CString kFilePathStringType = "FilePathString";
inline constexpr CString kName = "Name";
inline constexpr CString kFileName = "FileName";
} // namespace PresetAttributes

// Values of PresetAttributes::kStateType.
namespace StateType
{
inline constexpr CString kProject = "Project";
inline constexpr CString kDefault = "Default";
inline constexpr CString kTrackPreset = "TrackPreset";
} // namespace StateType

class IMessage : public FUnknown
{
public:
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;

    SARVO_VST3_INTERFACE_ID(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
};

class IConnectionPoint : public FUnknown
{
public:
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;

    SARVO_VST3_INTERFACE_ID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

class IHostApplication : public FUnknown
{
public:
    virtual tresult getName(String128 name) = 0;
    // Creates a host object (e.g. an IMessage or IAttributeList) of class cid, answering _iid.
    virtual tresult createInstance(TUID cid, TUID _iid, void** obj) = 0;

    SARVO_VST3_INTERFACE_ID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

} // namespace Vst
} // namespace Steinberg
