#pragma once

// One voice of "NSE: Noise": six noise colours from one white stream, cross-faded by Mix.
//
// The colours run at an internal rate near 48 kHz (the engine rate times a power of two), so
// every filter constant means the same at any engine rate and high engine rates cost no more;
// the framework's oversampler converts the result to the engine rate. A colour whose weight
// and ramp are both zero costs nothing; with Volume 0 the voice writes zeros. So does a slice
// the mixer will not read (SarvoPro_NoiseSlice::unheard): the colours then keep their state
// for when the mixer's level comes up again, and the white stream moves on as far as the
// render would have taken it.
//
// The white stream's state is one word shared by every noise voice of every engine in the
// process. Each render loads it once and stores it once (relaxed atomics): engines on
// different audio threads may interleave their updates, which only changes which values a
// voice draws, never the stream's distribution, and there is no data race.
//
// A trigger source splits the slice at its rising edges, so the weight ramps of the parts
// before and after an edge finish there.

#include <atomic>
#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_SimpleAudioObject.h"
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"

// The parameter value block of the noise module.
struct SarvoPro_NoiseParameters
{
    std::uint32_t kvsc[4]; // key curve (positions, levels), velocity curve (positions, levels)
    float mix;
    float volume;
    std::int32_t keySource;
    std::int32_t trigger;
};
static_assert(sizeof(SarvoPro_NoiseParameters) == 32);

// The slice as a noise voice sees it.
struct SarvoPro_NoiseSlice
{
    float* output = nullptr; // voice channel 3 at the slice start
    const float* trigger =
        nullptr; // the trigger source's control values from the slice start (one per 4 samples)
    bool triggerBipolar = false;
    bool triggerIsGate = false;
    std::int32_t key = 60;
    std::int32_t velocity = 100;
    float sampleRate = 48000.0f;
    // Nothing reads channel 3 in this slice: the voice writes zeros (see above).
    bool unheard = false;
};

class SarvoPro_Noise_Voice : public AM_SimpleAudioObject::Voice
{
public:
    static constexpr int kMaxInternal = 512;
    static constexpr int kNumColours = 6;

    // One colour's filter chain and rate set-up (generators 1..6 in Mix order).
    struct Generator
    {
        float rate = 0.0f;
        float c1 = 0.0f, c2 = 0.0f; // 10 Hz one-pole
        float pitchOffset = 0.0f;
        // rumble
        float hpIn = 0.0f, hpOut = 0.0f;
        float hpGain = 0.0f, hpPole = 0.0f;
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        double b1 = 0.0, b2 = 0.0, b3 = 0.0;
        double svf1[2] = {0.0, 0.0};
        double svf2[2] = {0.0, 0.0};
        // static
        float staticP = 0.0f, staticO = 0.0f, staticGain = 0.0f;
        float z = 0.0f, zPrev = 0.0f;
        double y = 0.0;
        // red
        float redIn = 0.0f, redOut = 0.0f;
        // violet
        float violetPrev = 0.0f;
        // pink
        std::uint8_t ruler[256] = {};
        std::uint32_t counter = 0;
        float rows[11] = {}; // 0 the running sum, 1 the previous input, 2..10 the rows

        Generator();
        void resetFilters();
        void setRate(float internalRate);
    };

    SarvoPro_Noise_Voice();
    ~SarvoPro_Noise_Voice() override = default;

    void reset() override;
    void gate(std::int32_t action, float value, float second) override;
    void firstRun() override;
    void process(std::int32_t* sliceStart, std::int32_t* sliceLength, void* unused,
                 AM_ProcessRecord* record) override;
    virtual void render(std::int32_t count, float* output);

    // One slice of `blocks` sub-blocks with the trigger follower; `p` is the slice's
    // parameter block and `gateSource` whether the trigger source is "Gate".
    void processSlice(std::int32_t blocks, const SarvoPro_NoiseParameters& p, const SarvoPro_NoiseSlice& io);

    // Internal samples per engine sample: 2^round(log2(48000 / rate)), kept within 1/4..8.
    static float rateFactor(float engineRate);
    // One value of a key or velocity curve (positions word, levels word) at x (0..127).
    static float curveValue(std::uint32_t positions, std::uint32_t levels, std::uint32_t x);
    // The process-wide white stream: `count` samples into out (eight states to an AVX
    // register on the wide paths; the same values on every path).
    static void generateWhite(float* out, std::int32_t count);
    // The register kernels of one path (SarvoPro_Noise_Voice.cpp).
    struct Kernels;
    // The white generator's step, s -> kWhiteMultiplier * s + kWhiteIncrement modulo 2^32
    // (it subtracts 483207709), and that step taken `steps` times at once: the jump gives
    // the very states the single steps give. The jump is built by squaring (the steps
    // commute), so a long one costs a few products.
    static constexpr std::uint32_t kWhiteMultiplier = 1645983751u;
    static constexpr std::uint32_t kWhiteIncrement = 0u - 483207709u;
    struct WhiteJump
    {
        std::uint32_t multiplier = 1u;
        std::uint32_t increment = 0u;
    };
    static constexpr WhiteJump whiteJump(std::uint32_t steps)
    {
        WhiteJump total, power{kWhiteMultiplier, kWhiteIncrement};
        for (; steps != 0; steps >>= 1)
        {
            if (steps & 1u)
                total = {total.multiplier * power.multiplier,
                         total.increment * power.multiplier + power.increment};
            power = {power.multiplier * power.multiplier,
                     power.increment * power.multiplier + power.increment};
        }
        return total;
    }
    // Moves the process-wide white stream on by `count` values without drawing them.
    static void skipWhite(std::int32_t count);
    // NoiseLanes::white and NoiseLanes::addScaled on AVX2 registers (count >= 8 for the
    // first). In SarvoPro_NoiseAvx2.cpp, built on x86-64 only.
    static void generateWhite(float* out, std::int32_t count, const Kernels& kernels);
    static std::int32_t whiteLanesAvx2(float* out, std::int32_t count, std::uint32_t& s);
    static void addScaledAvx2(float* accumulator, const float* x, float w, std::int32_t count);
    static std::atomic<std::uint32_t>& whiteState();

    Generator generators[kNumColours];
    OversamplingFilter oversampler;
    float weights[kNumColours] = {};
    float zoneGain = 1.0f;
    bool restartRender = true;
    const float* triggerValues = nullptr;
    float onThreshold = 0.0f;
    float offThreshold = -0.1f;
    bool rising = false;
    bool open = false;
    bool falling = false;
    bool firstSlice = true;
    bool unheardSlice = false; // the mixer will not read this slice
    // What the current render reads.
    const SarvoPro_NoiseParameters* params = nullptr;
    float engineRate = 48000.0f;
    std::int32_t noteKey = 60;
    std::int32_t noteVelocity = 100;
    // The note of the voice's last start (gate pitch and velocity 0..127).
    std::int32_t gateKey = 60;
    std::int32_t gateVelocity = 100;
    alignas(16) float accumulator[kMaxInternal];
    alignas(16) float white[kMaxInternal];
    alignas(16) float pairs[2 * kMaxInternal];
};
