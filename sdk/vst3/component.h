#pragma once
// The audio component: buses, activation and the component state.
//
// The host creates the component from the factory, initialises it (IPluginBase), asks for
// its buses, activates them, and stores and restores its state through IBStream. A
// single-object plug-in that is its own edit controller answers getControllerClassId with
// kResultFalse, and the host then queries the same object for IEditController.

#include "sdk/vst3/factory.h"
#include "sdk/vst3/stream.h"

// Category of the factory class that is a VST3 audio component (PClassInfo::category).
inline constexpr char kVstAudioEffectClass[] = "Audio Module Class";
// Category of a separate edit-controller class.
inline constexpr char kVstComponentControllerClass[] = "Component Controller Class";

namespace Steinberg
{
namespace Vst
{

// PClassInfo2::classFlags of a component.
enum ComponentFlags
{
    kDistributable = 1 << 0,
    kSimpleModeSupported = 1 << 1
};

inline constexpr int32 kDefaultFactoryFlags = PFactoryInfo::kUnicode;

enum MediaTypes
{
    kAudio = 0,
    kEvent,
    kNumMediaTypes
};

enum BusDirections
{
    kInput = 0,
    kOutput
};

enum BusTypes
{
    kMain = 0,
    kAux
};

enum IoModes
{
    kSimple = 0,
    kAdvanced,
    kOfflineProcessing
};

struct BusInfo
{
    enum BusFlags
    {
        // The host activates the bus by itself after creation.
        kDefaultActive = 1 << 0,
        kIsControlVoltage = 1 << 1
    };

    MediaType mediaType;
    BusDirection direction;
    // Audio: channels of the arrangement; events: MIDI channels.
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo
{
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

class IComponent : public IPluginBase
{
public:
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;

    SARVO_VST3_INTERFACE_ID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

// Sub-category words a host sorts plug-ins by (PClassInfo2::subCategories, joined by '|').
namespace PlugType
{
inline constexpr CString kFx = "Fx";
inline constexpr CString kFxAnalyzer = "Fx|Analyzer";
inline constexpr CString kFxBass = "Fx|Bass";
inline constexpr CString kFxChannelStrip = "Fx|Channel Strip";
inline constexpr CString kFxDelay = "Fx|Delay";
inline constexpr CString kFxDistortion = "Fx|Distortion";
inline constexpr CString kFxDrums = "Fx|Drums";
inline constexpr CString kFxDynamics = "Fx|Dynamics";
inline constexpr CString kFxEQ = "Fx|EQ";
inline constexpr CString kFxFilter = "Fx|Filter";
inline constexpr CString kFxGenerator = "Fx|Generator";
inline constexpr CString kFxGuitar = "Fx|Guitar";
inline constexpr CString kFxInstrument = "Fx|Instrument";
inline constexpr CString kFxInstrumentExternal = "Fx|Instrument|External";
inline constexpr CString kFxMastering = "Fx|Mastering";
inline constexpr CString kFxMicrophone = "Fx|Microphone";
inline constexpr CString kFxModulation = "Fx|Modulation";
inline constexpr CString kFxNetwork = "Fx|Network";
inline constexpr CString kFxPitchShift = "Fx|Pitch Shift";
inline constexpr CString kFxRestoration = "Fx|Restoration";
inline constexpr CString kFxReverb = "Fx|Reverb";
inline constexpr CString kFxSpatial = "Fx|Spatial";
inline constexpr CString kFxSurround = "Fx|Surround";
inline constexpr CString kFxTools = "Fx|Tools";
inline constexpr CString kFxVocals = "Fx|Vocals";
inline constexpr CString kInstrument = "Instrument";
inline constexpr CString kInstrumentDrum = "Instrument|Drum";
inline constexpr CString kInstrumentExternal = "Instrument|External";
inline constexpr CString kInstrumentPiano = "Instrument|Piano";
inline constexpr CString kInstrumentSampler = "Instrument|Sampler";
inline constexpr CString kInstrumentSynth = "Instrument|Synth";
inline constexpr CString kInstrumentSynthSampler = "Instrument|Synth|Sampler";
inline constexpr CString kAmbisonics = "Ambisonics";
inline constexpr CString kAnalyzer = "Analyzer";
inline constexpr CString kNoOfflineProcess = "NoOfflineProcess";
inline constexpr CString kOnlyARA = "OnlyARA";
inline constexpr CString kOnlyOfflineProcess = "OnlyOfflineProcess";
inline constexpr CString kOnlyRealTime = "OnlyRT";
inline constexpr CString kSpatial = "Spatial";
inline constexpr CString kSpatialFx = "Spatial|Fx";
inline constexpr CString kUpDownMix = "Up-Downmix";
inline constexpr CString kMono = "Mono";
inline constexpr CString kStereo = "Stereo";
inline constexpr CString kSurround = "Surround";
} // namespace PlugType

} // namespace Vst
} // namespace Steinberg
