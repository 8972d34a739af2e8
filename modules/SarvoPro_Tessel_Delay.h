#pragma once

// "Dly: Delay": the tempo-synchronised stereo delay of the main circuit.
//
// One call per slice, audio thread: the stereo input is up-sampled by 2, every oversampled
// frame reads two long lines (with a slow "wow" movement of the read positions), runs each
// line's output through four all-pass diffusers, mixes the wet pair into the dry one and
// feeds the filtered routing sum back into the lines; the result is down-sampled by 2.
//
//   in --+--> dry ----------------------------------------------+--> out
//        |                                                       |
//        +--> route --> LP --> HP --> line L/R --> diffusers --> pan/width --> wet
//               ^                                     |
//               +---------- feedback (mode) ----------+
//
// Every coefficient is computed once per call and ramped linearly across the call's
// oversampled frames. The two long lines live in the framework's shared block; the eight
// diffuser lines are taken once, at prepare time.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"
#include "modules/SarvoPro_DelayLine.h"

struct AM_Name32;

class Tessel_Delay : public AM_AudioObject
{
public:
    static constexpr std::int32_t kLineSize = 524288;
    static constexpr std::int32_t kAllpassSize = 2048;
    static constexpr std::int32_t kSharedBytes = 4202496;
    static constexpr std::int32_t kNumSync = 14;
    static constexpr std::int32_t kMaxFrames = 2 * 64; // oversampled frames of one slice

    enum Mode : std::int32_t
    {
        kStereo = 0,
        kPingPong = 1,
        kPongPing = 2,
    };

    // One 32-bit cell per parameter, in table order.
    struct Parameters
    {
        std::int32_t mode;
        std::int32_t leftDelay;
        std::int32_t rightDelay;
        float timeScale;
        float width;
        float mix;
        float feedback;
        float highPass;
        float lowPass;
        float wow;
        float diffuse;
        float pan;
        std::int32_t link;     // subclass only
        std::int32_t midDelay; // subclass only
    };
    static_assert(sizeof(Parameters) == 14 * 4);

    enum Coefficient
    {
        kDry,
        kInToL,
        kInToR,
        kLToL,
        kRToR,
        kRToL,
        kLToR,
        kLowPass,
        kTimeScale,
        kChainLToLeft,
        kChainLToRight,
        kChainRToLeft,
        kChainRToRight,
        kNumCoefficients
    };

    struct State
    {
        OversamplingFilter oversampler; // the 2x up and down stages
        float* shared = nullptr;
        SarvoPro_DelayLine lineL;
        SarvoPro_DelayLine lineR;
        SarvoPro_DelayLine allpass[8]; // chain L 0..3, chain R 4..7, in processing order
        std::int32_t resetPending = 0;
        std::int32_t linesBuilt = 0;
        float wowPhase = 0.0f;
        float lowPassL = 0.0f, lowPassR = 0.0f;
        float highInL = 0.0f, highInR = 0.0f;
        float highOutL = 0.0f, highOutR = 0.0f;
        float coefficient[kNumCoefficients] = {};
        float increment[kNumCoefficients] = {};
        alignas(16) float work[2 * kMaxFrames];
    };

    Tessel_Delay(AM_IAudioObjectEngine* engine, const char* name);
    ~Tessel_Delay() override;

    std::int32_t getStateSize() override;
    std::int32_t getParameterBlockSize() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    // The low-pass corner in hertz.
    AM_ValueToString::ValueString valueToString(std::int32_t localIndex, float value,
                                                std::int32_t option) override;
    // The corner frequency the low-pass is set to for an `LP` setting.
    static double lowPassHertz(float lowPass);
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;
    void reset() override; // prepare: arms the reset and builds the lines once
    void memoryAssigned(AM_ProcessRecord* record) override;
    // The one index both lines follow when the delay is linked.
    virtual bool getLinkedDelay(std::int32_t& index);

    // One slice of `numSubBlocks` 16-sample sub-blocks on the slice view.
    static void processSlice(Tessel_Delay& module, State& state, const Parameters& p,
                             std::int32_t numSubBlocks, const SarvoPro_EffectSlice& io);

    // Note fraction of a whole note of a sync index (clamped to the list).
    static float syncFraction(std::int32_t index);
    // The modulation shape of the wow phase.
    static float wowShape(float phase);
    // Oversampled samples per whole note; a missing host tempo counts as 120 BPM.
    static float wholeNote(float sampleRate, double tempo);

    State* stateAt(std::int32_t instance) { return static_cast<State*>(getStateMemory(instance)); }

protected:
    static void kernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                       AM_ProcessRecord* record);
};

class SarvoPro_Tessel_Delay : public Tessel_Delay
{
public:
    SarvoPro_Tessel_Delay(AM_IAudioObjectEngine* engine, const char* name);

    std::int32_t getParameterBlockSize() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    void parameterChanged(AM_ParameterUpdate& change) override;
    std::vector<std::string> getParameterShortNames() override;
    bool getLinkedDelay(std::int32_t& index) override;
};
