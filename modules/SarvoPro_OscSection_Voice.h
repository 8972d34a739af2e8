#pragma once

// The per-voice signal path of "VCO: Oscillator".
//
// Data flow of one slice (up to 64 samples in 16-sample sub-blocks), audio thread:
//
//   parameter block --ramps--+--> pitch 1 --> osc1 (sync master) --------------> channel 0
//   modulation rows ---------+                 |  \-- x XMDpt: FM pitch or PWM width
//   (key follow, tune mods,  +--> pitch 2 --> osc2 (slave, user's sync mode) ---> channel 1
//    LFO1, stack voice, PWM) +--> f1 / 2^|subOct| --> sub (slave, "Divide") ---> channel 2
//
// Oscillator 1 is always processed before its slaves within a sample, so its wrap reaches
// them in the same sample. With FM, oscillators 1 and 2 run at N times the engine rate
// (N = 8, 4, 2 or 1 so that N x rate reaches about 176.4 kHz) and a half-band decimator
// brings them back; the sub-oscillator always runs at the engine rate. An oscillator sounds
// its phase a look-ahead of its own samples late, so oscillator 1 then sounds earlier than
// the sub would: the sub's phase leads its divided wraps by the difference (less the
// decimator's delay), which keeps its phase against oscillator 1 the same at every rate.
//
// Parameters are read once per slice and ramped linearly across it; a note start jumps
// every ramp to its target. Modulation values arrive once per 4 samples.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_SimpleAudioObject.h"
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"
#include "modules/SarvoPro_OscBlep.h"
#include "modules/SarvoPro_OscSection.h"
#include "simd/Ramp.h"

class SarvoPro_OscSection_Voice : public AM_SimpleAudioObject::Voice
{
public:
    using Data = SarvoPro_OscSection::Data;
    using Slice = SarvoPro_OscSection::Slice;
    static constexpr int kSubBlock = AM_AudioObject::kSubBlock;
    static constexpr int kMaxSubBlocks = 4;
    static constexpr int kMaxSlice = kSubBlock * kMaxSubBlocks;
    static constexpr int kMaxFactor = 8;
    static constexpr int kModStep = 4; // samples per modulation value
    static constexpr float kMaxFrequencyHz = 18000.0f;
    // The fixed ceiling passes Nyquist below 36 kHz; below 40 kHz the ceiling is this share
    // of the rate the oscillator runs at instead.
    static constexpr float kMaxFrequencyShare = 0.45f;
    static float maxFrequency(float rate)
    {
        const float share = kMaxFrequencyShare * rate;
        return share < kMaxFrequencyHz ? share : kMaxFrequencyHz;
    }

    // The parameters' ramps across a slice, and the waveform weights' four lanes side by side.
    using Ramp = Simd::LinearRamp<float, Simd::RampSettle::AtCurrent>;
    using Ramp4 = Simd::LinearRamp<Simd::F4, Simd::RampSettle::AtCurrent>;
    struct PitchRecord
    {
        float lastModPitch = 0.0f;
        const float* keyFollow = nullptr;
        const float* tuneMod = nullptr;
        float tuneModDepth = 0.0f;
    };

    SarvoPro_OscSection_Voice();
    ~SarvoPro_OscSection_Voice() override = default;

    void attach(AM_ProcessRecord* record) override;
    void setSampleRate(float rate) override;
    void reset() override;
    void gate(std::int32_t action, float value, float second) override;
    void firstRun() override;
    // Renders the slice from the parameter block of the circuit entry (or the module's)
    // into the buffers of `binding`.
    void process(std::int32_t* sliceStart, std::int32_t* sliceLength, void* unused,
                 AM_ProcessRecord* record) override;

    // Renders numSubBlocks sub-blocks from sub-block firstSubBlock of the slice buffers.
    void render(const Data& p, std::int32_t firstSubBlock, std::int32_t numSubBlocks, const Slice& io);

    // The oversampling factor of oscillators 1 and 2 for an XMod mode and engine rate.
    static int oversamplingFactor(std::int32_t xmMode, float sampleRate);
    // 2^x by the cubic used for pitches, and by the quartic used for gains.
    static float exp2Cubic(float x);
    static float exp2Quartic(float x);
    // exp2Cubic of each of `count` values, four at a time, bit for bit as the single calls.
    static void exp2CubicRow(const float* x, float* out, int count);
    // The phase increment (cycles per sample at 1 / invRate samples per second) of each of
    // `count` semitone pitches (a multiple of 4), bit for bit as one conversion per value.
    static void pitchesToIncrements(const float* semitones, float* out, int count, float invRate);

    // --- state, in the order the voice keeps it -------------------------------------
    SarvoPro_OscBlep osc1;
    SarvoPro_OscBlep osc2;
    SarvoPro_OscBlep sub;
    std::uint8_t restart = 1;
    std::uint8_t retunePending = 0;
    PitchRecord pitch[2];
    std::uint8_t reprimeRequest[2] = {0, 0};
    OversamplingFilter decimator; // its 2x down stages carry the oscillator 1/2 stream
    std::uint8_t factor = 1;
    std::uint8_t lastXMode = 0;
    Ramp tune1, tune2, tmDpt1, tmDpt2, fine1, fine2, sync, pwDpt, detune, xmDpt, vibDpt;
    Ramp4 weights1, weights2, weightsSub;
    float subGain;
    float oscGain;

    // Where process() finds the voice's buffers; whoever owns the voice buffers sets it.
    Slice binding;

private:
    template <int N>
    void kernel(const Data& p, std::int32_t firstSubBlock, std::int32_t numSubBlocks, const Slice& io);

    // The steps of kernel(), in the order it takes them; each is inlined into it.
    struct SliceFrame;
    [[gnu::always_inline]] inline void setRampTargets(const Data& p, const SliceFrame& f);
    template <int N>
    [[gnu::always_inline]] inline void setClocks();
    [[gnu::always_inline]] inline void readSourceRows(const Data& p, const Slice& io,
                                                      std::int32_t firstSubBlock, SliceFrame& f);
    [[gnu::always_inline]] inline void restartOscillators(const Data& p, const SliceFrame& f);
    [[gnu::always_inline]] inline void setWaveformTargets(const Data& p, const SliceFrame& f);
    template <int N>
    [[gnu::always_inline]] inline void setLimits(const Data& p, float fs, SliceFrame& f);
    [[gnu::always_inline]] inline void setSubDivisor(const Data& p, SliceFrame& f);
    [[gnu::always_inline]] inline void setPhases(const Data& p);
    [[gnu::always_inline]] inline void recordStartPitches(const SliceFrame& f);
    [[gnu::always_inline]] inline void modulationRows(const SliceFrame& f);
    template <int N>
    [[gnu::always_inline]] inline void pitchRows(const SliceFrame& f);
    [[gnu::always_inline]] inline void holdRestingRamps(SliceFrame& f);
    template <int N>
    [[gnu::always_inline]] inline float runOscillator1(const SliceFrame& f, SarvoPro_OscBlep::WrapLog& log,
                                                       float* y1);
    template <int N>
    [[gnu::always_inline]] inline bool runOscillator2(const SliceFrame& f, SarvoPro_OscBlep::WrapLog& log,
                                                      const float* pw2, float* y2);
    template <int N>
    [[gnu::always_inline]] inline void runSub(const SliceFrame& f, SarvoPro_OscBlep::WrapLog& log,
                                              float* outS);
    template <int N>
    [[gnu::always_inline]] inline void writeChannels(const SliceFrame& f, const float* y1, float gain1,
                                                     const float* y2, bool y2Ungained, float* out0,
                                                     float* out1, float* stream);
};
