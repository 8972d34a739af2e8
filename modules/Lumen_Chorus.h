#pragma once

// "Chrs: Chorus": the stereo chorus of the main circuit, with three characters.
//
// One call per slice, audio thread: the stereo input is up-sampled by 4 and written into two
// short lines; modulated taps are read with linear interpolation ("Classic" and "Dramatic":
// one tap per side through a low-pass biquad; "Ensemble": three taps per side, unfiltered)
// and mixed with the input; the result is down-sampled by 4. Each character is a kernel of
// its own; the circuit fetches the kernel again when `Type` changes, and the new one goes on
// with the current lines, phases and taps.
//
// The LFOs and tap targets move once per 16-sample sub-block; the taps ramp linearly towards
// their targets across the sub-block's 64 oversampled samples. The LFO advances by a fixed
// amount per sub-block, so its rate is the same whatever the host's block size.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"
#include "modules/SarvoPro_DelayLine.h"

struct AM_Name32;

class Lumen_Chorus : public AM_AudioObject
{
public:
    static constexpr std::int32_t kLineSize = 16384;
    static constexpr std::int32_t kSharedBytes = 131072;
    static constexpr std::int32_t kFactor = 4;
    static constexpr std::int32_t kMaxFrames = kFactor * 64;

    enum Type : std::int32_t
    {
        kClassic = 0,
        kDramatic = 1,
        kEnsemble = 2,
    };

    struct Parameters
    {
        std::int32_t type;
        float rate;
        float depth;
        float wet;
        std::int32_t unused[3];
    };
    static_assert(sizeof(Parameters) == 7 * 4);

    // The wet low-pass: one set of running coefficients for both channels.
    struct WetFilter
    {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float db0 = 0, db1 = 0, db2 = 0, da1 = 0, da2 = 0;
        float t0 = 0, t1 = 0, t2 = 0, ta1 = 0, ta2 = 0; // the last design
        float s1[2] = {0, 0};
        float s2[2] = {0, 0};

        void design(float note, float q, float inverseRate, float rampRate, bool reset);
        void advance()
        {
            b0 += db0;
            b1 += db1;
            b2 += db2;
            a1 += da1;
            a2 += da2;
        }
        float step(int channel, float x);
    };

    struct State
    {
        OversamplingFilter oversampler; // two 2x stages each way
        float* shared = nullptr;
        SarvoPro_DelayLine lineL;
        SarvoPro_DelayLine lineR;
        WetFilter filter;
        float phase[3] = {0, 0, 0};
        float tap[6] = {0, 0, 0, 0, 0, 0}; // L1, R1, L2, R2, L3, R3
        float tapIncrement[6] = {0, 0, 0, 0, 0, 0};
        float wetGain = 0.0f;
        float depth = 0.0f;
        float depthIncrement = 0.0f;
        float depthTarget = 0.0f;
        std::int32_t resetPending = 0;
        std::int32_t linesBuilt = 0;
        alignas(16) float work[2 * kMaxFrames];
    };

    Lumen_Chorus(AM_IAudioObjectEngine* engine, const char* name);

    std::int32_t getStateSize() override;
    std::int32_t getParameterBlockSize() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    // The rate in hertz, for the type set ("Ensemble" runs at a quarter of the others).
    AM_ValueToString::ValueString valueToString(std::int32_t localIndex, float value,
                                                std::int32_t option) override;
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;
    void reset() override; // prepare
    void memoryAssigned(AM_ProcessRecord* record) override;

    static void processSlice(Type type, State& state, const Parameters& p, std::int32_t numSubBlocks,
                             const SarvoPro_EffectSlice& io);
    // The LFO rate value of a `Rate` setting (cycles per second of "Classic").
    static float rateValue(float rate);
    static float triangle(float x);

    State* stateAt(std::int32_t instance) { return static_cast<State*>(getStateMemory(instance)); }

private:
    template <Type T>
    static void kernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                       AM_ProcessRecord* record);
};
