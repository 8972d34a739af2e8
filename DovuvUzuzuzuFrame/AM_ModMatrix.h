#pragma once

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_ParameterProcessor.h"

struct AM_Name32;

// What "BakeModulation" needs of the engine beyond the module base's engine services. The
// engine implements it beside AM_IAudioObjectEngine; without it the command does nothing.
class AM_IModMatrixBakeHost
{
public:
    virtual ~AM_IModMatrixBakeHost() = default;
    // Index of a modulation source by name or alias; 0 for a name that is no source.
    virtual std::int32_t findModSourceIndex(const char* name) = 0;
    // Number of engine-wide parameter ids (records are read through getParamInfo).
    virtual std::int32_t getNumParameters() = 0;
    // Engine-wide id of a parameter of the MIDI module ("mCA", "rCA", ...), -1 when none.
    virtual std::int32_t findMidiModuleParameter(const char* shortName) = 0;
    // Engine-wide id of a module's parameter by short name, -1 when none.
    virtual std::int32_t findModuleParameter(std::int32_t moduleIndex, const char* shortName) = 0;
    // The parameter manager's polarity of Control A..D (0..3).
    virtual bool isControlBipolar(std::int32_t control) = 0;
    // Hands an event of the type (channel 0, value 0) to the process record's event sink;
    // false when there is none.
    virtual bool sendControlEvent(std::int32_t type) = 0;
};

// One modulation source, optionally scaled by a via source, sent to up to four target
// parameters, each with its own depth, curve, quantiser, rectifier, sample and hold and
// slew limiter.
//
// Per-voice state (held values, trigger state, slew state, random draws) is kept per slot
// and state row (the voice, 0..15); a voice start marks its rows for a restart.
class AM_ModMatrix : public AM_ParameterProcessor
{
public:
    using AM_ModMatrixSlotInfo = ::AM_ModMatrixSlotInfo;

    static constexpr std::int32_t kRows = 16;
    static constexpr std::int32_t kSlotParameters = 7;
    static constexpr std::int32_t kGlobalParameters = 4;
    static constexpr std::int32_t kOvertones = 1000;
    static constexpr std::int32_t kSlewSpeeds = 5;

    struct TriggerState
    {
        float upperThreshold;
        float lowerThreshold;
        std::uint8_t fired;
        std::uint8_t high;
        std::uint8_t released;
        std::uint8_t everFired;
    };
    struct SlewState
    {
        float state;
        const float* smoothing;
    };

    AM_ModMatrix(AM_IAudioObjectEngine* engine, const char* name, AM_ParameterProcessor* previous,
                 std::int32_t numSlots);
    ~AM_ModMatrix() override;

    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    void parameterChanged(AM_ParameterUpdate& change) override;
    void executeCommand(const char* command, const char* argument) override;
    void receiveGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                           AM_ProcessRecord* record) override;

    void prepareSlots(AM_ProcessRecord* record) override;
    std::int32_t getSlotTarget(std::int32_t slot) override;
    std::int32_t getNumSlots() override;
    float computeModulation(AM_AudioObject* target, std::int32_t stateIndex, std::int32_t slot,
                            std::int32_t sourcePosition, AM_ProcessRecord* sources, float* targetValue,
                            const Block& ownBlock) override;

    // The modulation amount of one slot for a source value x and a via value g, in the
    // target's units, as "BakeModulation" adds it to the stored value: no sample and
    // hold, no random source, no slew. `info` may be null (the range scale is then 1).
    static float bakeValue(float x, float g, float base, const AM_ModMatrixSlotInfo& slot,
                           const AM_ParamInfo* info);
    // Semitone distance of the i-th harmonic (entry 0 is 0).
    static float overtone(std::int32_t i);

    float getSlewCoefficient(std::int32_t j) const { return slewCoefficients[j]; }
    bool isSourceStatic() const { return sourceIsStatic != 0; }
    bool isSourceRandom() const { return sourceIsRandom != 0; }
    const TriggerState& triggerAt(std::int32_t slot, std::int32_t row) const
    {
        return triggerState[slot][row];
    }
    bool isResetPending(std::int32_t slot, std::int32_t row) const { return resetPending[slot][row] != 0; }

private:
    float sourceValue(const AM_ProcessRecord* record, std::int32_t index, std::int32_t position) const;
    float controlValue(AM_IModMatrixBakeHost* host, std::int32_t index);

    std::uint8_t resetPending[kMaxSlots][kRows];
    float heldValue[kMaxSlots][kRows] = {};
    TriggerState triggerState[kMaxSlots][kRows] = {};
    float heldRandom[kMaxSlots][kRows] = {};
    SlewState slewState[kMaxSlots][kRows];
    float slewCoefficients[kSlewSpeeds];
    float lastSampleRate = 0.0f;
    std::uint8_t sourceIsStatic = 0;
    std::uint8_t sourceIsRandom = 0;
    std::uint64_t randomState = 0;
    float randomScale = 0x1p-64f;
    AM_ParamInfo slotParameterInfo{};
    std::int32_t numSlots = 1;
};

// Start of a channel's 64-sample buffer in floats for a module entry: kind 0 input, 1 aux,
// 2 output. A channel beyond the entry's count is logged and the last channel used.
std::int32_t GetBufferChannelOffset(const CircuitModule* entry, std::int32_t channel, std::int32_t kind);
