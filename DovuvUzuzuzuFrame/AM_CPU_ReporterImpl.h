#pragma once

// AM_CPU_ReporterImpl "CPU Rep: CPU Reporter": read-only meters and texts for the
// editor's performance page. "Status" switches the per-module timing of the circuits on
// and off; while it is on, every engine tick (50 ms, main thread) lists the nine busiest
// modules with their average and peak loads, the total, the voice count, the sample
// rate, the instruction set and suggestions. It renders nothing.
//
// Threads: the circuits write the timing fields of every module on the audio thread;
// updateReport reads them on the timer thread without locks, so a report may mix two
// measurement windows. Only the timer thread allocates (the module list, the texts).

#include <cstdint>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_SimpleAudioObject.h"

class AM_StopWatch;

class CPU_ReporterVoice : public AM_SimpleAudioObject::Voice
{
public:
    void process(std::int32_t* sliceStart, std::int32_t* sliceLength, void* unused,
                 AM_ProcessRecord* record) override;

    std::uint64_t subBlockCounter = 0; // the engine clock at the last slice
};

struct CPU_ReporterParameters
{
    std::int32_t status;
    std::int32_t reserved[3];
};

struct CPU_ReporterData
{
    std::int32_t unused;
};

class AM_CPU_ReporterImpl : public AM_AudioObjectTmpl<AM_SimpleAudioObject, CPU_ReporterVoice,
                                                      CPU_ReporterParameters, CPU_ReporterData>
{
public:
    static constexpr std::int32_t kNumParameters = 41;
    static constexpr std::int32_t kLines = 10;
    static constexpr std::int32_t kLineSize = 64;
    static constexpr std::int32_t kMaxSuggestionTexts = 8;

    enum ParameterIndex : std::int32_t
    {
        kStatus = 0,
        kMeter0 = 1,
        kModule0 = 11,
        kVoices = 21,
        kCpuTotal = 22,
        kCpuMake = 23,
        kCores = 24,
        kClock = 25,
        kFeatures = 26,
        kSampleRate = 27,
        kSuggestions = 28,
        kPeak0 = 29,
        kPeakReadout = 39,
        kPeakFactor = 40,
    };

    // What the machine is, read once at construction.
    struct MachineInfo
    {
        std::string cpuName;
        std::int32_t mhz = 0;
        std::uint64_t totalMemory = 0; // bytes
        std::int32_t physicalCores = 0;
        std::int32_t logicalProcessors = 0;
    };

    // The report fields; parameters other than "Status" live here.
    struct Report
    {
        float meters[kLines];
        float peaks[kLines];
        std::int32_t peakReadout;
        std::int32_t peakFactor;
        std::int32_t peakMode; // 0 none, 1 or 2 peaks shown
        std::int32_t lastPeakMode;
        char moduleLines[kLines][kLineSize];
        float voiceCount;
        float cpuTotal;
        char cpuMakeText[256];
        char clockText[64];
        char coresText[64];
        char featuresText[64];
        char sampleRateText[64];
        char suggestionsText[512];
        std::int32_t lastInstructionSet;
        std::int32_t lastSampleRate;
        std::int32_t lastStatus;
    };

    // Sounding notes of the engine; without one the report counts one voice.
    using VoiceCounter = std::int32_t (*)(void* context);

    explicit AM_CPU_ReporterImpl(AM_IAudioObjectEngine* engine);
    ~AM_CPU_ReporterImpl() override;

    std::int32_t getStateSize() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    AM_SimpleAudioObject::Voice* constructVoice(void* address) override;
    std::int32_t getVoiceSize() override;

    // The engine tick's refresh; answers the peak mode.
    std::int32_t updateReport();

    void setVoiceCounter(VoiceCounter counter, void* context);
    // The render stop-watch whose load "CPU total" shows.
    void setStopWatch(AM_StopWatch* watch) { stopWatch = watch; }

    const Report& report() const { return fields; }
    const MachineInfo& machine() const { return machineInfo; }
    std::int32_t getStatus();

    static void setTimingSwitch(AM_AudioObject* subtree, bool on);
    static void collectTimedModules(AM_AudioObject* subtree, std::vector<AM_AudioObject*>& list,
                                    std::uint64_t threshold);
    static MachineInfo readMachineInfo();
    static std::string readCpuName();
    // A 17-byte text into a 60-byte long-name field, the rest zeros.
    static void copyLongName(char* longName, const char* text);

private:
    AM_AudioObject* mainCircuit();
    void reportParameter(std::int32_t localIndex);

    Report fields{};
    MachineInfo machineInfo;
    VoiceCounter voiceCounter = nullptr;
    void* voiceCounterContext = nullptr;
    AM_StopWatch* stopWatch = nullptr;
};
