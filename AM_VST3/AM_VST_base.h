#pragma once

// AM_VST_base: the render step of a VST2-style effect object that holds an engine.
//
// The library has no VST2 entry point; a VST2 shell around the engine derives from this
// class, answers the two host queries and keeps the members below up to date, and calls
// processReplacing23941 from its audio callback. The function maps the host's pins onto
// the engine's process record (side chain and surround handled), hands the host's time
// information to the engine's intake as the block's transport (so a start resets the
// engine as in every other format) and renders one block.

#include <cstdint>

#include "sdk/vst3/entry.h"

class AM_AudioMan;

// The host's transport as a VST2 host reports it.
struct AM_VST_TimeInfo
{
    enum Flags : std::int32_t
    {
        kTransportChanged = 1,
        kTransportPlaying = 2,
        kTransportCycleActive = 4,
    };
    double samplePos = 0.0;
    double sampleRate = 0.0;
    double ppqPos = 0.0;
    double tempo = 0.0;
    double barStartPos = 0.0;
    double cycleStartPos = 0.0;
    double cycleEndPos = 0.0;
    std::int32_t timeSigNumerator = 4;
    std::int32_t timeSigDenominator = 4;
    std::int32_t samplesToNextClock = 0;
    std::int32_t flags = 0;
};

class SARVO_VST3_EXPORT AM_VST_base
{
public:
    static constexpr std::int32_t kTimeInfoMask = 0xAE06;

    virtual ~AM_VST_base() = default;

    SARVO_VST3_EXPORT void processReplacing23941(float** inputs, float** outputs,
                                                 std::int32_t sampleFrames) noexcept;

    // The host's current process level (1..3 real time, 4 offline).
    virtual std::int32_t getCurrentProcessLevel() = 0;
    // The host's time information for the request mask, or null when it has none.
    virtual const AM_VST_TimeInfo* getTimeInfo(std::int32_t mask) = 0;

    AM_AudioMan* engine = nullptr;
    std::int64_t callCount = 0;
    std::int32_t processLevelCheck = 0;
    bool noInputs = false;
    bool surroundAware = false;
    std::int32_t numInputPins = 0;  // channels of the input arrangement
    std::int32_t numOutputPins = 2; // channels of the output arrangement
    // The engine's largest channel count of one bus.
    std::int32_t maxChannelsPerBus = 2;

    // Copies of the host's last time information.
    double samplePos = 0.0;
    double ppqPos = 0.0;
    double tempo = 120.0;
    double barStartPos = 0.0;
    double cycleStartPos = 0.0;
    std::int32_t timeSigNumerator = 4;
    std::int32_t timeSigDenominator = 4;
    std::int32_t samplesToNextClock = 0;

    // The loop of the last block as the host reported it.
    bool cycleActive = false;
    double cycleEndPos = 0.0;
};
