#pragma once

// AM_Lfo: the framework's low-frequency oscillator, one modulation source.
//
// It runs in the voice circuit: the kernel runs once per voice and slice and writes one
// value per 4 samples into its section of the process record's source buffer (16 values
// per 64-sample slice). Each voice has its own oscillator state, except in the restart
// mode "Single", where voice 0's state is the one shared oscillator: the first voice to
// run in a slice computes it and keeps the values, the others copy them.
//
// Everything the kernel does advances per 4-sample step or per 16-sample sub-block, never
// per call, so phase, rate modulation and fade-in come out the same however the host
// slices its blocks. Gate events of the voices (the gate chain) restart the oscillators;
// the course of the cycle is reported to the owner as gate-on (81) and gate-off (82).
//
// Kernel, gate handler and receiveMessage run on the audio thread: no allocation, no
// lock. The engine's random words are shared with the other modules without a lock.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

class AM_Lfo : public AM_AudioObject
{
public:
    static constexpr std::int32_t kNumParameters = 13;

    enum Parameter : std::int32_t
    {
        kSync = 0,
        kRestart,
        kWaveform,
        kPhase,
        kValueMeter,
        kPolarity,
        kSwing,
        kDelay,
        kDepthModSource,
        kDepthModDepth,
        kRate,
        kFreqModSource,
        kFreqModDepth,
    };
    enum RestartMode : std::int32_t
    {
        kRestartSync = 0,
        kRestartGate = 1,
        kRestartSingle = 2,
        kRestartRandom = 3,
    };
    enum Waveform : std::int32_t
    {
        kSine = 0,
        kTriangle,
        kSawUp,
        kSawDown,
        kSquareHiLo,
        kSquareLoHi,
        kRandomHold,
        kRandomGlide,
    };

    // The settings block, filled by the parameter manager; the kernel reads only this.
    struct Settings
    {
        std::int32_t syncIndex;
        std::int32_t restartMode;
        std::int32_t waveform;
        float phaseOffset;
        std::int32_t outputRow;
        std::int32_t polarity;
        float delay;
        float depthModDepth;
        std::int32_t depthModSource;
        float rate;
        float freqModDepth;
        std::int32_t freqModSource;
        float swing;
    };

    struct VoiceState
    {
        double phase;
        float fade;
        std::uint32_t gateCount;
        float prevRandom;
        float nextRandom;
        std::int32_t randomHalf;
        std::int32_t resyncPending;
        double shiftedPhase;
        float cache[16];
        bool gateOut;
    };

    AM_Lfo(AM_IAudioObjectEngine* engine, const char* name);
    ~AM_Lfo() override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    std::int32_t getStateSize() override;
    std::int32_t getParameterBlockSize() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    // The rate's own text is its frequency as well: a bare octave offset tells a player nothing.
    AM_ValueToString::ValueString valueToString(std::int32_t localIndex, float value,
                                                std::int32_t option) override;
    AM_ValueToString::ValueString valueToUnitString(std::int32_t localIndex, float value,
                                                    std::int32_t option) override;
    AM_ValueToString::ValueString valueToHostUnitString(std::int32_t localIndex, float value,
                                                        std::int32_t option) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    bool hasFixedParameterCells() override { return true; }
    std::vector<std::string> getParameterShortNames() override;
    std::map<std::string, std::string> getParameterLabels() override;
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;
    void reset() override;
    void getModulationSourceName(std::int32_t source, AM_ModSourceName* out) override;
    void memoryAssigned(AM_ProcessRecord* record) override;
    void receiveGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                           AM_ProcessRecord* record) override;

    virtual void setKernelVariant(std::int32_t variant);
    virtual void setGateOutput(bool high, std::int32_t voice, bool force);

    // Cycles per second of a "Sync" value before the octave offset; free rates ignore the
    // tempo.
    static double baseFrequency(std::int32_t syncIndex, double tempo);

    std::int32_t getKernelVariant() const { return kernelVariant; }
    float getLastValue() const { return lastValue; }
    Settings* settings() { return reinterpret_cast<Settings*>(getParameterBlock()); }
    // State of voice copy k, null when there is none.
    VoiceState* voiceState(std::int32_t k);

private:
    // The rate's cycles per second at the current sync and tempo.
    double rateHz(float value);
    // The rate's frequency with `digits` significant digits, in the unit the editor shows.
    AM_ValueToString::ValueString rateText(std::int32_t localIndex, float value, std::int32_t option,
                                           std::int32_t digits);
    static void kernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                       AM_ProcessRecord* record);
    void render(std::int32_t first, std::int32_t count, CircuitModule* entry, AM_ProcessRecord* record);
    float bipolarRandom();
    float unitRandom();
    void restartState(VoiceState& state);
    void restartOneVoice(std::int32_t voice);
    void report(bool high, std::int32_t voice);
    std::uint64_t now(const AM_ProcessRecord* record) const;

    std::int32_t kernelVariant = 0;
    float lastValue = 0.0f;
    std::uint64_t computedStart = 0;
    std::uint64_t computedEnd = 0;
    std::uint64_t lastRiseTime = 0;
    std::int32_t restartVoice = -1;
    std::int32_t lastRestartVoice = 0;
    std::int32_t singleArmed = 0;
    std::int32_t fallbackRandom[2] = {0x2545F491, 0x1B873593};
    AM_ParamInfo answer{};
};
