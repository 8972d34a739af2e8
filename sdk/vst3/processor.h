#pragma once
// The audio processor: speaker arrangements, processing set-up and the per-block call.
//
// The host negotiates arrangements with setBusArrangements (the plug-in may answer
// kResultFalse after adapting its buses, and the host then reads them back), calls
// setupProcessing while processing is off, and from then on calls process on its audio
// thread with one ProcessData per block. Everything reachable from ProcessData belongs to the
// host and is only valid during the call.

#include "sdk/vst3/events.h"
#include "sdk/vst3/params.h"
#include "sdk/vst3/processcontext.h"
#include "sdk/vst3/speaker.h"

namespace Steinberg
{
namespace Vst
{

enum SymbolicSampleSizes
{
    kSample32 = 0,
    kSample64
};

enum ProcessModes
{
    kRealtime = 0,
    kPrefetch,
    kOffline
};

// getTailSamples answers.
inline constexpr uint32 kNoTail = 0;
inline constexpr uint32 kInfiniteTail = kMaxInt32u;

struct ProcessSetup
{
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

// One bus of audio: numChannels buffers of numSamples samples each, 32- or 64-bit as set up.
struct AudioBusBuffers
{
    int32 numChannels;
    // Bit n set: channel n is silent (inputs from the host, outputs as a hint to it).
    uint64 silenceFlags;
    union
    {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct ProcessData
{
    int32 processMode;
    int32 symbolicSampleSize;
    // May be 0: then only parameters and events are delivered (a flush call).
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    // Any of the following may be null.
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown
{
public:
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples() = 0;

    SARVO_VST3_INTERFACE_ID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

// Tells the host which ProcessContext fields the plug-in reads, so it may skip the others.
class IProcessContextRequirements : public FUnknown
{
public:
    enum Flags
    {
        kNeedSystemTime = 1 << 0,
        kNeedContinousTimeSamples = 1 << 1,
        kNeedProjectTimeMusic = 1 << 2,
        kNeedBarPositionMusic = 1 << 3,
        kNeedCycleMusic = 1 << 4,
        kNeedSamplesToNextClock = 1 << 5,
        kNeedTempo = 1 << 6,
        kNeedTimeSignature = 1 << 7,
        kNeedChord = 1 << 8,
        kNeedFrameRate = 1 << 9,
        kNeedTransportState = 1 << 10
    };

    virtual uint32 getProcessContextRequirements() = 0;

    SARVO_VST3_INTERFACE_ID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
};

} // namespace Vst
} // namespace Steinberg
