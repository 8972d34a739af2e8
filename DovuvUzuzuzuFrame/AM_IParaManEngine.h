#pragma once

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_IAudioObjectEngine.h"
#include "ObjectLibrary/AM_PluginNames.h"

class AM_PreferencesAudio;
class AM_InterComObject;
#include "ObjectLibrary/AM_MidiAssign.h"

// An object of the engine that takes InterCom messages addressed to it by name.
class AM_IInterComReceiver
{
public:
    virtual void receiveInterCom(const char* subject, const char* body) = 0;

protected:
    ~AM_IInterComReceiver() = default;
};

// Storage of the core parameters that lives in the engine's per-instance process
// record. The engine embeds one of these in its record; the manager binds the core
// parameters' cells to its fields.
struct AM_CoreProcessCells
{
    std::int32_t programNumber = 0;
    float modUsage[2] = {1.0f, 1.0f}; // "ModU1", "ModU2": 1.0 plus a 23-bit mantissa of bits
    std::int32_t swingBase = 4;
    float swing = 0.0f;
    float swingLight = 0.0f;
    std::int32_t swingTrigger = 1;
    std::int32_t channelLayout = 0;
    std::int32_t surroundOptions = 1;
    std::int32_t monoInput = 0;
    std::uint8_t slice[4] = {};
    std::int32_t channelOutCount = 2;
    std::int32_t lfeAvailable = 0;
    std::int32_t centerAvailable = 0;
    std::int32_t bypassLfe = 1;
    std::int32_t bypassCenter = 0;
    float stateChannel[8] = {};
    std::int32_t readOnlySurround = 0;
};

// Storage of the core parameters that the engine keeps itself.
struct AM_CoreEngineCells
{
    float midiActivity = 0.0f;
    // The meters in dB read silence until the first block measures the sound.
    float inVU = -100.0f;
    float inPeak = -100.0f;
    float outVU = -100.0f;
    float outPeak = -100.0f;
    char moduleGroups[512] = {};
    std::int32_t editorWidth = 2048;
    std::int32_t editorHeight = 1024;
};

// What the engine tells the manager about the plug-in (its information record).
struct AM_ParaManPluginInfo
{
    AM_PluginNames names;
    std::int32_t version = 0;
    std::int32_t numOutputChannels = 2;
    bool hasModSources = false;
    bool defaultControllers = false;    // flag A: the four default-controller preferences exist
    bool noLatencyCompensation = false; // flag B: "RT Latency Compensation" does not exist
    bool keepChannelLayout = false;     // set-up leaves "ChLay" at 0
};

// Where the manager puts the modulation-source layout that the engine's modulation
// buffers follow (offsets and sizes per source, the two 23-bit source masks, the VCA
// sources and the cells of the VCA-source selectors). The arrays belong to the manager
// and stay valid until it is destroyed.
struct AM_ModSourceLayout
{
    const std::int32_t* offsets = nullptr;
    const std::int32_t* sizes = nullptr;
    std::int32_t count = 0;
    std::uint32_t masks[2] = {0, 0};
    std::int32_t vcaCount = 0;
    const std::int32_t* vcaSourceIndex = nullptr; // VCA index to source index
    std::int32_t* const* vcaSelectorCells = nullptr;
    std::int32_t vcaSelectorCount = 0;
};

// The engine as the parameter manager, the message queue and the published table see
// it. AM_AudioMan implements it; tests use a fake.
class AM_IParaManEngine : public AM_IAudioObjectEngine
{
public:
    virtual AM_CoreProcessCells* getCoreProcessCells() = 0;
    virtual AM_CoreEngineCells* getCoreEngineCells() = 0;
    virtual const AM_ParaManPluginInfo& getPluginInfo() = 0;
    virtual const char* getHostName() = 0;
    virtual const char* getApiName() = 0;

    // The module directory.
    virtual std::int32_t getNumModules() = 0;
    virtual AM_AudioObject* getModule(std::int32_t moduleIndex) = 0;
    virtual const AM_ModuleTableEntry* getModuleDescriptor(std::int32_t moduleIndex) = 0;
    // Logs its own alert when the parameter does not exist.
    virtual const AM_ParamInfo* findParameter(const char* moduleShortName, const char* parameterName) = 0;
    virtual void* getParameterValueComplex(std::int32_t id) = 0;
    // The host-visible parameters, in host-index order.
    virtual std::int32_t getNumHostParameters() = 0;
    virtual const AM_ParamInfo* getHostParamInfo(std::int32_t hostIndex) = 0;

    virtual std::int32_t getNumModSources() = 0;
    virtual void modulationSourcesLaidOut(const AM_ModSourceLayout& layout) = 0;
    virtual void finishParameterSetup() = 0;

    virtual void notifyHost(std::int32_t code, std::int32_t value) = 0;
    // True on a thread other than the audio thread while host blocks run and it does not
    // hold the engine off: a set whose hook changes module state is handed to the audio
    // thread instead of running its hook here.
    virtual bool mustHandToAudioThread() const noexcept { return false; }
    // A set that runs the modules' hooks on this thread, not the audio thread, marks itself
    // for its length: a block that starts meanwhile stays out of the engine. False when a
    // block is already inside; the set is then handed over instead.
    virtual bool beginDirectSet() noexcept { return true; }
    virtual void endDirectSet() noexcept {}
    // Stores the row's target in the process record and marks the matrix changed.
    virtual void setMatrixTarget(std::int32_t row, std::int32_t target) = 0;
    virtual void startMidiLearn(std::int32_t id) = 0;
    virtual void addMidiLearnParameter(std::int32_t id) = 0;
    virtual void forgetMidiAssignment(std::int32_t id) = 0;
    virtual void clearMidiAssignments() = 0;
    // The engine's own notifyBoss: the message reaches every registered object but the engine.
    virtual void postToBoss(std::uint32_t message, std::int32_t argument) = 0;

    // The two per-channel level arrays (16 channels each); reading them restarts the
    // engine's meter-request countdown.
    virtual const float* getLevels(std::int32_t which) = 0;
    virtual void requestMeters() = 0;

    virtual std::int32_t getOverride(std::int32_t number) = 0;
    virtual void setOverride(std::int32_t number, std::int32_t value) = 0;
    virtual AM_PreferencesAudio* getAudioPreferences() = 0;
    // The engine's setPreference (AM_PreferencesAudio::applyPreference plus its own reaction).
    virtual void setPreference(const char* key, const char* label) = 0;
    virtual void messageToInterCom(const char* addressee, const char* subject, const char* body) = 0;
    virtual AM_IInterComReceiver* findInterComReceiver(const char* name) = 0;
    // Names of parameters for MIDI-assignment lines.
    virtual const AM_MIDIAssign::Provider* getMidiAssignProvider() = 0;
};
