#pragma once

// "Rev: Reverb": the plate reverb of the main circuit.
//
// Figure-of-eight plate topology at twice the host rate, one call per slice, audio thread:
//
//   in --> pre-delay --> band-width LP --> 4 input diffusers --+--> branch A --+
//                                                              |    ^          |
//                                                              +--> branch B --+ (cross-coupled)
//   branch: modulated all-pass (DC blocker, level limiter) --> delay 1 --> damping x decay
//           --> all-pass --> delay 2 --> (x decay) into the other branch
//
// Fourteen taps on the branch lines make the stereo output. All lengths scale with `Size`;
// the modulated all-passes move their read position once per call and cross-fade from the
// old to the new position over the call, so no delay is recomputed per sample. The level
// limiter divides a modulated line's write gain by its smoothed RMS level whenever that
// exceeds 1, so the tank cannot run away. Every line lives in the framework's shared block.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"
#include "modules/SarvoPro_DelayLine.h"
#include "simd/Ramp.h"

class Lumen_Plate : public AM_AudioObject
{
public:
    static constexpr std::int32_t kSharedBytes = 4620288;
    static constexpr std::int32_t kPreDelaySize = 262144;
    static constexpr std::int32_t kModulatedSize = 65536;
    static constexpr std::int32_t kMaxFrames = 2 * 64;
    static constexpr std::int32_t kNumFixed = 10;

    enum Fixed
    {
        kDiffuser1,
        kDiffuser2,
        kDiffuser3,
        kDiffuser4,
        kA1,
        kB1,
        kAAllpass,
        kBAllpass,
        kA2,
        kB2,
    };

    // Cells 5 and 6 hold the dry and wet levels; the product class keeps its Mix in cell 7.
    struct Parameters
    {
        float preDelay;
        float diffusion;
        float damp;
        float decay;
        float size;
        float dry;
        float wet;
        float mix;
    };
    static_assert(sizeof(Parameters) == 8 * 4);

    // The controls' ramps across a slice.
    using Ramp = Simd::LinearRamp<float, Simd::RampSettle::AtTarget>;

    struct ModulatedAllpass
    {
        float* line = nullptr;
        std::int32_t mask = kModulatedSize - 1;
        std::int32_t writeIndex = 0;
        std::int32_t readIndex = 0;    // the old position
        std::int32_t newReadIndex = 0; // the position the call fades to
        float prevIn = 0, prevOut = 0, coefficient = 0;
        float newPrevIn = 0, newPrevOut = 0, newCoefficient = 0;
        float dcIn = 0, dcOut = 0;
        float gain = 1.0f, gainTarget = 1.0f;
        float level = 1.0f;
        float levelSum = 0.0f;
        float fade = 0.0f;
        float lastRequest = -1.0f;
        float lastDelay = -1.0f;
        std::int32_t upper = 65533;
        std::int32_t lower = 2;

        void prepare(float seconds, float sampleRate, bool reset);
        void finish(std::int32_t frames);
        void sanitizeState();
    };

    struct State
    {
        OversamplingFilter oversampler;
        float* shared = nullptr;
        SarvoPro_DelayLine preDelay;
        SarvoPro_DelayLine fixed[kNumFixed];
        ModulatedAllpass modA;
        ModulatedAllpass modB;
        float bandwidthOut = 0.0f;
        float dampA = 0.0f, dampB = 0.0f;
        Ramp dry, wet, decay, diffusion, damping;
        float lfoPhase = 0.0f;
        std::int32_t resetPending = 0;
        std::int32_t linesBuilt = 0;
        alignas(16) float work[2 * kMaxFrames];
    };

    Lumen_Plate(AM_IAudioObjectEngine* engine, const char* name);

    std::int32_t getStateSize() override;
    std::int32_t getParameterBlockSize() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    std::vector<std::string> getParameterShortNames() override;
    std::map<std::string, std::string> getParameterLabels() override;
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;
    void reset() override; // prepare
    void memoryAssigned(AM_ProcessRecord* record) override;

    static void processSlice(State& state, const Parameters& p, std::int32_t numSubBlocks,
                             const SarvoPro_EffectSlice& io);

    State* stateAt(std::int32_t instance) { return static_cast<State*>(getStateMemory(instance)); }

protected:
    static void kernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                       AM_ProcessRecord* record);
};

class SarvoPro_Lumen_Plate : public Lumen_Plate
{
public:
    SarvoPro_Lumen_Plate(AM_IAudioObjectEngine* engine, const char* name);

    std::int32_t getParameterBlockSize() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    void parameterChanged(AM_ParameterUpdate& change) override;
    std::vector<std::string> getParameterShortNames() override;
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;

    // The dry and wet levels (0..100) of a Mix setting.
    static void mixLevels(float mix, float& dry, float& wet);
    // Clamps cell 7 and derives cells 5 and 6 from it.
    static void applyMix(Parameters& p);

private:
    static void productKernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                              AM_ProcessRecord* record);
};
