/*
 * Turns one noise voice's slice into samples: white noise is drawn, shaped by the colours that
 * carry weight, summed in a work buffer and converted to the engine's rate. process gathers the
 * parameters and the slice view, processSlice follows the trigger and cuts the slice into parts,
 * and render produces each part. Weights, filter memories and the oversampler carry over between
 * renders until a restart flag makes the next one begin afresh. Order matters inside render
 * because buffers are reused: the rumble overwrites the white row that the other colours read, so
 * it comes last.
 */
#include "modules/SarvoPro_Noise_Voice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "modules/NoiseLanes.h"
#include "modules/SarvoPro_NoiseImpl.h"
#include "simd/Simd.h"
#include "simd/SimdKernels.h"

namespace
{
// Weight scale of each colour: equal loudness across the Mix range.
constexpr float kColourScale[SarvoPro_Noise_Voice::kNumColours] = {6.4f, 3.2f, 1.6f, 1.6f, 1.6f, 2.986819f};
} // namespace

// --- generators ----------------------------------------------------------------------------------

SarvoPro_Noise_Voice::Generator::Generator()
{
    // Entry k is 2 plus the number of trailing zero bits of k + 1, so entries 0 to 3 are 2, 3, 2,
    // 4. The largest, at k = 255, is 10, the last index of rows.
    for (int k = 0; k < 256; ++k)
        ruler[k] = static_cast<std::uint8_t>(2 + std::countr_zero(static_cast<unsigned>(k + 1)));
}

// Clears the signal memories but keeps the coefficients. The pink rows, running value and counter
// are left alone, as they depend on one another, so pink carries on across a restart.
void SarvoPro_Noise_Voice::Generator::resetFilters()
{
    hpIn = hpOut = 0.0f;
    svf1[0] = svf1[1] = svf2[0] = svf2[1] = 0.0;
    z = zPrev = 0.0f;
    y = 0.0;
    redIn = redOut = 0.0f;
    violetPrev = 0.0f;
}

// Derives all coefficients from the internal rate a. Each generator gets the full set, whichever
// colour it serves. rate starts at 0, so the first render gets here before any filter runs.
void SarvoPro_Noise_Voice::Generator::setRate(float a)
{
    rate = a;
    // The argument is pi * 10 / a, the bilinear form of the 10 Hz pole. At 48000 this gives c1
    // near 0.00065 and c2 near -0.9987; the gain at 0 Hz is 1.
    const float g = std::tan(31.415928f / a);
    c1 = g / (g + 1.0f);
    c2 = (g - 1.0f) / (g + 1.0f);
    // Reduces to 12 * log2(88200 / a), a distance in semitones: 0 at 88200, 12 at 44100 and about
    // 10.5 at 48000.
    pitchOffset =
        69.0f - (12.0f * (std::log(a * 440.0f / 88200.0f) - std::log(440.0f)) / std::log(2.0f) + 69.0f);

    // Static: a one-pole low-pass near 21 kHz after the inverse transform.
    const float w = 132541.40625f / a;
    // Solves for the pole that puts the -3 dB point at w. q is at least 1, so the square root
    // below stays real; at 48000 the pole is about 0.18.
    const float q = 2.0f - std::cos(w);
    staticP = q - std::sqrt(q * q - 1.0f);
    staticO = 1.0f - staticP;
    staticGain = 1.0f / std::sqrt(staticO);

    // Rumble: an 8.18 Hz high-pass, a 30 Hz state-variable stage and a 14.6 Hz high-pass.
    constexpr float kOmega0 = 51.37358f;
    hpGain = 2.0f * a / (2.0f * a + kOmega0);
    hpPole = (2.0f * a - kOmega0) / (2.0f * a + kOmega0);
    const float g1 = std::tan(94.24778f / a);
    a1 = 1.0f / (1.0f + g1 * (g1 + 2.5f));
    a2 = a1 * g1;
    a3 = a2 * g1;
    // g2 comes from a rational function of the pitch offset instead of a tangent. At 48000 yv is
    // about 0.205 and g2 about 0.00095, which matches tan(pi * 14.6 / 48000).
    const double yv = (static_cast<double>(pitchOffset) + 10.0) * 0.01;
    const double y2 = yv * yv;
    const double g2 =
        ((0.2226353671 * yv + y2 + 0.671130368) * 0.04281190807 * (0.8280682254 * yv + y2 + 0.2399075636)) /
        ((y2 - 2.694492594 * yv + 2.276450852) * (yv - 6.812407585) * (yv - 1.52631795));
    // The 2.0 is the damping, which makes the denominator (1 + g2) squared. The rumble's output
    // line uses the same 2.0, so the two must change together.
    b1 = 1.0 / (1.0 + g2 * (g2 + 2.0));
    b2 = b1 * g2;
    b3 = b2 * g2;
    // Memories built up at the old rate do not fit the new coefficients, so a rate change restarts
    // the filters.
    resetFilters();
}

// --- white stream --------------------------------------------------------------------------------

std::atomic<std::uint32_t>& SarvoPro_Noise_Voice::whiteState()
{
    static std::atomic<std::uint32_t> state{0};
    return state;
}

namespace
{
// The low 23 bits become the mantissa of a float in [2, 4), and subtracting 3 gives [-1, 1). Bits
// 0 give -1, 0x400000 gives exactly 0 and 0x7FFFFF falls just short of 1.
inline float whiteValue(std::uint32_t s)
{
    return std::bit_cast<float>((s & 0x7FFFFFu) | 0x40000000u) - 3.0f;
}
} // namespace

// Leaves the stream where drawing count values would have left it. The guard matters for negative
// counts, which would turn into huge unsigned step numbers.
void SarvoPro_Noise_Voice::skipWhite(std::int32_t count)
{
    if (count <= 0) return;
    std::atomic<std::uint32_t>& shared = whiteState();
    const WhiteJump j = whiteJump(static_cast<std::uint32_t>(count));
    shared.store(j.multiplier * shared.load(std::memory_order_relaxed) + j.increment,
                 std::memory_order_relaxed);
}

// The register kernels of the white stream and of the colours' weighted sums, for each path.
struct SarvoPro_Noise_Voice::Kernels
{
    // Draws the stream's first values of out in lanes (none where count is too short for a
    // register) and returns how many.
    std::int32_t (*whiteLanes)(float* out, std::int32_t count, std::uint32_t& s);
    // accumulator[i] += w * x[i].
    void (*addScaled)(float* accumulator, const float* x, float w, std::int32_t count);

    // Below four samples it draws nothing and leaves s alone; generateWhite then makes all the
    // values one by one.
    static std::int32_t whiteLanesSse2(float* out, std::int32_t count, std::uint32_t& s)
    {
        return count >= 4 ? NoiseLanes::white<Simd::I4>(out, count, s) : 0;
    }
    // Counts of 4 to 7 are too short for eight lanes and fall through to four. A non-zero result
    // is returned as it is, and generateWhite completes the tail.
    static std::int32_t whiteLanesWide(float* out, std::int32_t count, std::uint32_t& s)
    {
        const std::int32_t i = count >= 8 ? whiteLanesAvx2(out, count, s) : 0;
        return i == 0 ? whiteLanesSse2(out, count, s) : i;
    }
    static void addScaledSse2(float* accumulator, const float* x, float w, std::int32_t count)
    {
        NoiseLanes::addScaled<Simd::F4>(accumulator, x, w, count);
    }
};

namespace
{
using NoiseKernels = SarvoPro_Noise_Voice::Kernels;
constexpr Simd::Kernels<NoiseKernels> kNoiseKernels{
    NoiseKernels{&NoiseKernels::whiteLanesSse2, &NoiseKernels::addScaledSse2}, [] {
        return NoiseKernels{&NoiseKernels::whiteLanesWide, &SarvoPro_Noise_Voice::addScaledAvx2};
    }};
} // namespace

void SarvoPro_Noise_Voice::generateWhite(float* out, std::int32_t count)
{
    generateWhite(out, count, kNoiseKernels.inUse());
}

// The lanes must hand back s as the state of their last value, because the single-step loop
// continues from it. render passes its own kernels here, so one register path serves the whole
// render.
void SarvoPro_Noise_Voice::generateWhite(float* out, std::int32_t count, const Kernels& k)
{
    std::atomic<std::uint32_t>& shared = whiteState();
    std::uint32_t s = shared.load(std::memory_order_relaxed);
    std::int32_t i = k.whiteLanes(out, count, s);
    for (; i < count; ++i)
    {
        s = s * kWhiteMultiplier + kWhiteIncrement;
        out[i] = whiteValue(s);
    }
    shared.store(s, std::memory_order_relaxed);
}

// --- voice ---------------------------------------------------------------------------------------

SarvoPro_Noise_Voice::SarvoPro_Noise_Voice()
{
    std::memset(accumulator, 0, sizeof accumulator);
    std::memset(white, 0, sizeof white);
    std::memset(pairs, 0, sizeof pairs);
}

// Makes the next render a restart: weights jump to their targets, the oversampler is cleared and
// the key and velocity curves are read again.
void SarvoPro_Noise_Voice::reset()
{
    restartRender = true;
    for (auto& g : generators)
        g.resetFilters();
}

// Values of zero or less leave the voice untouched, so the sound is not restarted on release. A
// positive value is scaled to 0..127 and rounded: 0.5 gives 63.5, stored as 64.
void SarvoPro_Noise_Voice::gate(std::int32_t, float value, float pitch)
{
    if (value <= 0.0f) return;
    reset();
    gateKey = static_cast<std::int32_t>(std::lround(std::clamp(pitch, 0.0f, 127.0f)));
    gateVelocity = static_cast<std::int32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 127.0f));
}

// Acts in the next processSlice, which forces a restart and sets up the trigger follower.
void SarvoPro_Noise_Voice::firstRun()
{
    firstSlice = true;
}

float SarvoPro_Noise_Voice::rateFactor(float engineRate)
{
    // Written as a negation so that NaN is caught along with zero and negative rates. Examples of
    // the result: 44100 gives 1, 96000 gives 0.5, 22050 gives 2, and 384000 is held at 0.25.
    if (!(engineRate > 0.0f)) return 1.0f;
    const float e = std::round(std::log2(48000.0f / engineRate));
    return std::exp2(std::clamp(e, -2.0f, 3.0f));
}

// Each word packs four points, the first in the top byte. Positions 0x0040607F are 0, 64, 96 and
// 127; with levels 0 and 127 at the first two, x = 32 gives 0.5. Outside the points the curve
// stays flat.
float SarvoPro_Noise_Voice::curveValue(std::uint32_t positions, std::uint32_t levels, std::uint32_t x)
{
    const std::uint32_t P[4] = {positions >> 24, (positions >> 16) & 0x7F, (positions >> 8) & 0x7F,
                                positions & 0x7F};
    const std::uint32_t L[4] = {levels >> 24, (levels >> 16) & 0x7F, (levels >> 8) & 0x7F, levels & 0x7F};
    auto level = [](std::uint32_t l) { return static_cast<float>(l) / 127.0f; };
    if (x <= P[0]) return level(L[0]);
    for (int k = 1; k < 4; ++k)
        if (x <= P[k])
        {
            // x is above P[k - 1] here, since the earlier tests failed, and no higher than P[k].
            // The unsigned differences therefore cannot wrap and the divisor is not zero, even
            // where points coincide.
            const float t = static_cast<float>(x - P[k - 1]) / static_cast<float>(P[k] - P[k - 1]);
            return level(L[k - 1]) + (level(L[k]) - level(L[k - 1])) * t;
        }
    return level(L[3]);
}

// Each early return leaves the output unwritten. A parameter block on the entry takes precedence
// over the module's own.
void SarvoPro_Noise_Voice::process(std::int32_t* sliceStart, std::int32_t* sliceLength, void*,
                                   AM_ProcessRecord* record)
{
    auto* module = static_cast<SarvoPro_NoiseImpl*>(owner);
    SarvoPro_NoiseSliceBinder bind = SarvoPro_NoiseImpl::sliceBinder();
    if (!module || !bind || !entry) return;
    const void* block = entry->parameters ? entry->parameters : module->parameterBlock;
    if (!block) return;
    // A local copy, so the split parts of one slice all work from the same values.
    const SarvoPro_NoiseParameters p =
        AM_SharedCell::snapshot(*static_cast<const SarvoPro_NoiseParameters*>(block));
    SarvoPro_NoiseSlice io;
    if (!bind(record, entry, p.trigger, *sliceStart, io)) return;
    // Set after the binder has run, so these two fields override whatever it put there. The
    // listener is asked only when one is set and skipUnheard is on; otherwise the slice counts as
    // heard.
    io.triggerIsGate = p.trigger == module->getGateSource();
    io.unheard =
        module->listener && module->skipUnheard &&
        (module->listener->claimUnheardChannels(entry->voice) & SarvoPro_OscSection::kNoiseChannel) != 0;
    processSlice(*sliceLength, p, io);
}

void SarvoPro_Noise_Voice::processSlice(std::int32_t blocks, const SarvoPro_NoiseParameters& p,
                                        const SarvoPro_NoiseSlice& io)
{
    if (blocks <= 0 || !io.output) return;
    // A sub-block is 16 samples and at most four are taken. The resulting 64 samples, at the
    // largest rate factor of 8, make 512 internal samples, exactly kMaxInternal.
    const std::int32_t n = 16 * std::min(blocks, 4);
    // Borrowed from the caller, so it is good for the renders made within this call.
    params = &p;
    engineRate = io.sampleRate;
    noteKey = io.key;
    noteVelocity = io.velocity;
    unheardSlice = io.unheard;
    triggerValues = io.trigger;
    // Separate thresholds give hysteresis: a one-sided source that opened at 0.6 stays open at
    // 0.45 and closes below 0.4. Exactly 0.5 does not open it.
    if (io.triggerBipolar)
    {
        onThreshold = 0.0f;
        offThreshold = -0.1f;
    }
    else
    {
        onThreshold = 0.5f;
        offThreshold = 0.4f;
    }
    if (firstSlice)
    {
        restartRender = true;
        // With another source the follower starts closed, so a value that is already high counts
        // as a rising edge. The "Gate" source keeps its state.
        if (!io.triggerIsGate) rising = open = falling = false;
    }
    std::int32_t last = 0;
    if (triggerValues)
        for (std::int32_t j = 0; j < n; j += 4)
        {
            const float v = triggerValues[j / 4];
            rising = falling = false;
            if (v > onThreshold && !open) rising = open = true;
            if (v < offThreshold && open)
            {
                open = false;
                falling = true;
            }
            if (rising)
            {
                // An edge at j = 20 of 64 renders 20 samples, then 44 from output + 20. It does
                // not restart the sound; it only makes the current ramp end at the edge. An edge
                // at j = 0 splits nothing.
                if (j > last) render(j - last, io.output + last);
                last = j;
            }
        }
    // last is at most n - 4, so samples remain here. Without trigger values this renders the whole
    // slice.
    render(n - last, io.output + last);
    firstSlice = false;
}

void SarvoPro_Noise_Voice::render(std::int32_t count, float* output)
{
    if (count <= 0) return;
    // The register path, once for the render: its kernels and the oversampler's.
    const Simd::Path registers = Simd::path();
    const Kernels& kernels = kNoiseKernels[registers];
    const SarvoPro_NoiseParameters& p = *params;
    // The curves are read only at a restart, so a new key, velocity or curve takes effect at the
    // next one, while volume and mix act on every render.
    if (restartRender)
    {
        oversampler.reset();
        const auto key = static_cast<std::uint32_t>(std::clamp(noteKey, 0, 127));
        const auto velocity = static_cast<std::uint32_t>(std::clamp(noteVelocity, 0, 127));
        zoneGain = curveValue(p.kvsc[0], p.kvsc[1], key) * curveValue(p.kvsc[2], p.kvsc[3], velocity);
    }
    const float b = p.volume * 0.01f * zoneGain;
    const float d = rateFactor(engineRate);
    const float a = engineRate * d;
    // processSlice cuts at multiples of 4 and d is at least 1/4, so its parts give a whole H of at
    // least 1: 64 samples at 96000 become 32.
    const auto H = std::min(static_cast<std::int32_t>(static_cast<float>(count) * d + 0.5f), kMaxInternal);

    for (auto& g : generators)
        if (g.rate != a) g.setRate(a);

    float target[kNumColours];
    float sum = 0.0f;
    for (int k = 0; k < kNumColours; ++k)
    {
        // A triangle around each colour's Mix position. Mix 3.25 gives pink (index 2) 0.75 and
        // white (index 3) 0.25, each times b; the others get 0.
        target[k] = std::max(0.0f, 1.0f - std::fabs(p.mix - static_cast<float>(k + 1))) * b;
        // The old weights count too, so a fade to silence is still rendered before the shortcut
        // below applies.
        sum += target[k] + weights[k];
    }
    if (!(sum > 0.0f) || H <= 0)
    {
        std::memset(output, 0, static_cast<std::size_t>(count) * sizeof(float));
        for (float& w : weights)
            w = 0.0f;
        // Sound that comes back after silence ramps up from zero weights rather than jumping,
        // unless a new restart is requested.
        restartRender = false;
        return;
    }
    float increment[kNumColours];
    for (int k = 0; k < kNumColours; ++k)
    {
        if (restartRender)
        {
            weights[k] = target[k];
            increment[k] = 0.0f;
        }
        else
            increment[k] = (target[k] - weights[k]) / static_cast<float>(H);
    }
    if (unheardSlice)
    {
        // The render's draws of the white stream (the rumble takes a second row) without
        // the colours, which keep their state; the weights end where the ramps would.
        const bool rumble = weights[0] > 0.0f || increment[0] > 0.0f;
        // The rumble test has to agree with the one guarding the rumble block further down, which
        // draws the second row. With H = 64 the stream moves on by 128 or 64.
        skipWhite(rumble ? 2 * H : H);
        std::memset(output, 0, static_cast<std::size_t>(count) * sizeof(float));
        restartRender = false;
        for (int k = 0; k < kNumColours; ++k)
            weights[k] = target[k];
        return;
    }
    std::memset(accumulator, 0, static_cast<std::size_t>(H) * sizeof(float));
    generateWhite(white, H, kernels);

    // The increment is tested as well because a colour fading in starts from weight 0.
    auto active = [&](int k) { return weights[k] != 0.0f || increment[k] != 0.0f; };

    if (active(1)) // red: integrated noise
    {
        Generator& g = generators[1];
        float w = weights[1] * kColourScale[1];
        const float dw = increment[1] * kColourScale[1];
        for (std::int32_t i = 0; i < H; ++i)
        {
            // The step comes before the use, so the last of the H samples gets the target weight:
            // from 0 to 1 over 64 samples, the first gets 1/64 and the last 1.
            w += dw;
            const float x = white[i];
            const float y = (g.redIn + x) * g.c1 - g.redOut * g.c2;
            g.redIn = x;
            g.redOut = y;
            accumulator[i] -= 16.0f * w * y;
        }
    }
    if (active(2)) // pink: rows updated at halving rates
    {
        // For each sample P gains the new input and loses the previous one and the value held in
        // the row the ruler picks; that row then takes the new input. Row 2 changes every 2nd
        // sample, row 3 every 4th, row 4 every 8th. The factor 0.99, applied after the output is
        // taken, keeps P bounded.
        Generator& g = generators[2];
        float w = weights[2] * kColourScale[2];
        const float dw = increment[2] * kColourScale[2];
        float P = g.rows[0], Q = g.rows[1];
        if (dw == 0.0f)
        {
            // A weight at rest (see white below): its product with the scale is the same
            // for every sample, so the recursion only records its values (in `pairs`, free
            // until the rate conversion) and one pass adds their products afterwards.
            w += dw;
            const float scaled = 0.125f * w;
            std::uint32_t counter = g.counter;
            std::int32_t i = 0;
            // An odd counter, such as after a part with H = 1, sends the whole render through the
            // one-sample loop below.
            if ((counter & 1u) == 0)
            {
                // Two samples a step from an even count: the ruler gives the first of them
                // row 2 (and the second a higher row), so row 2 stays in a register. From a
                // count that four divides, four samples a step take rows 2, 3, 2 and one
                // above 3, so row 3 stays in a register too.
                float row2 = g.rows[2];
                const auto twoSamples = [&]
                {
                    const float x0 = white[i];
                    P = P - Q + x0;
                    P = P - row2;
                    row2 = x0;
                    pairs[i] = P;
                    P = 0.99f * P;
                    const float x1 = white[i + 1];
                    P = P - x0 + x1;
                    const std::uint8_t r = g.ruler[(counter + 1u) & 255u];
                    counter += 2u;
                    P = P - g.rows[r];
                    g.rows[r] = x1;
                    pairs[i + 1] = P;
                    P = 0.99f * P;
                    Q = x1;
                    i += 2;
                };
                // Brings the counter to a multiple of four. It must run before row 3 is loaded,
                // since its second sample updates row 3 in memory when the counter is odd times
                // two plus a multiple of eight.
                if ((counter & 2u) != 0 && i + 2 <= H) twoSamples();
                float row3 = g.rows[3];
                for (; i + 4 <= H; i += 4)
                {
                    const float x0 = white[i];
                    P = P - Q + x0;
                    P = P - row2;
                    pairs[i] = P;
                    P = 0.99f * P;
                    const float x1 = white[i + 1];
                    P = P - x0 + x1;
                    P = P - row3;
                    row3 = x1;
                    pairs[i + 1] = P;
                    P = 0.99f * P;
                    const float x2 = white[i + 2];
                    P = P - x1 + x2;
                    // Row 2 was given x0 two samples earlier in this step, so x0 is the value to
                    // take out.
                    P = P - x0;
                    row2 = x2;
                    pairs[i + 2] = P;
                    P = 0.99f * P;
                    const float x3 = white[i + 3];
                    P = P - x2 + x3;
                    // counter + 3 selects row 4 or higher (from counter 0 it is entry 3, row 4),
                    // so it cannot touch the two rows held in registers.
                    const std::uint8_t r = g.ruler[(counter + 3u) & 255u];
                    counter += 4u;
                    P = P - g.rows[r];
                    g.rows[r] = x3;
                    pairs[i + 3] = P;
                    P = 0.99f * P;
                    Q = x3;
                }
                // Written back before the last pair, which reads and writes row 3 through g.rows.
                g.rows[3] = row3;
                while (i + 2 <= H)
                    twoSamples();
                g.rows[2] = row2;
            }
            for (; i < H; ++i)
            {
                const float x = white[i];
                P = P - Q + x;
                const std::uint8_t r = g.ruler[counter & 255u];
                ++counter;
                P = P - g.rows[r];
                g.rows[r] = x;
                pairs[i] = P;
                P = 0.99f * P;
                Q = x;
            }
            g.counter = counter;
            kernels.addScaled(accumulator, pairs, scaled, H);
        }
        else
            for (std::int32_t i = 0; i < H; ++i)
            {
                w += dw;
                const float x = white[i];
                P = P - Q + x;
                const std::uint8_t r = g.ruler[g.counter & 255u];
                ++g.counter;
                P = P - g.rows[r];
                g.rows[r] = x;
                accumulator[i] += 0.125f * w * P;
                P = 0.99f * P;
                Q = x;
            }
        g.rows[0] = P;
        g.rows[1] = Q;
    }
    if (active(3)) // white
    {
        float w = weights[3] * kColourScale[3];
        const float dw = increment[3] * kColourScale[3];
        if (dw == 0.0f)
        {
            // A weight at rest: after one addition of the zero step, further additions leave
            // the weight as it is (+0 stays +0, and -0 only stays when the step is -0 too).
            w += dw;
            kernels.addScaled(accumulator, white, w, H);
        }
        else
            for (std::int32_t i = 0; i < H; ++i)
            {
                w += dw;
                accumulator[i] += w * white[i];
            }
    }
    if (active(4)) // violet: differentiated noise
    {
        Generator& g = generators[4];
        float w = weights[4] * kColourScale[4];
        const float dw = increment[4] * kColourScale[4];
        std::int32_t i = 0;
        if (dw == 0.0f)
        {
            // A weight at rest (see white above): four samples a register, each lane's
            // product less the product before it (the last of the previous register, or
            // the state) added to its accumulator.
            w += dw;
            using Simd::F4;
            const F4 weight(w);
            F4 previous(g.violetPrev);
            for (; i + 4 <= H; i += 4)
            {
                const F4 r = weight * F4::loadUnaligned(white + i);
                (F4::loadUnaligned(accumulator + i) + (r - Simd::shiftedIn(r, previous)))
                    .storeUnaligned(accumulator + i);
                // The last product of this register is what the first lane of the next one
                // subtracts.
                previous = Simd::broadcast<3>(r);
            }
            // The one-sample loop and the next render continue from this value. It is a weighted
            // product, not a raw sample, so weight changes pass through the difference too.
            g.violetPrev = Simd::firstLane(previous);
        }
        for (; i < H; ++i)
        {
            w += dw;
            const float r = w * white[i];
            accumulator[i] += r - g.violetPrev;
            g.violetPrev = r;
        }
    }
    if (active(5)) // static: sparse crackle from the inverse of the white value
    {
        Generator& g = generators[5];
        float w = weights[5] * kColourScale[5];
        const float dw = increment[5] * kColourScale[5];
        for (std::int32_t i = 0; i < H; ++i)
        {
            w += dw;
            const float x = white[i];
            // An input of exactly 0 counts as negative. The small offset in the divisor keeps the
            // result finite: |x| = 1 gives about 0.00013, 0.001 about 0.125 and 0 about 3.6, so
            // only values near zero crackle.
            const double sign = x > 0.0f ? 1.0 : -1.0;
            const auto v =
                static_cast<float>(0.00012989804963581264 /
                                   ((static_cast<double>(std::fabs(x)) * 0.999964 + 3.600002e-5) * sign));
            g.z = v * g.staticO + g.staticP * g.z;
            // The difference followed by the leaky sum blocks any constant offset in the crackle.
            const float e = g.z - g.zPrev;
            g.zPrev = g.z;
            g.y = static_cast<double>(e) + 0.999 * g.y;
            accumulator[i] += static_cast<float>(g.y) * w * g.staticGain;
        }
    }
    if (weights[0] > 0.0f || increment[0] > 0.0f) // rumble: sub-audio band from a fresh stream
    {
        Generator& g = generators[0];
        // Replaces the white row, which the colours above have finished reading.
        generateWhite(white, H, kernels);
        float w = weights[0] * kColourScale[0];
        const float dw = increment[0] * kColourScale[0];
        for (std::int32_t i = 0; i < H; ++i)
        {
            w += dw;
            const float x = white[i];
            const float h = (x - g.hpIn) * g.hpGain + g.hpPole * g.hpOut;
            g.hpIn = x;
            g.hpOut = h;
            // The weight goes in ahead of the two state-variable stages, so their memories hold
            // the weighted signal and smooth its ramp.
            const double u = static_cast<double>(h * w);
            const double diff = u - g.svf1[1];
            const double band = g.a1 * g.svf1[0] + g.a2 * diff;
            const double low = g.svf1[1] + g.a2 * g.svf1[0] + g.a3 * diff;
            g.svf1[0] = 2.0 * band - g.svf1[0];
            g.svf1[1] = 2.0 * low - g.svf1[1];
            const double o1 = -band + 10.0 * low;
            const double diff2 = o1 - g.svf2[1];
            const double band2 = g.b1 * g.svf2[0] + g.b2 * diff2;
            const double low2 = g.svf2[1] + g.b2 * g.svf2[0] + g.b3 * diff2;
            g.svf2[0] = 2.0 * band2 - g.svf2[0];
            g.svf2[1] = 2.0 * low2 - g.svf2[1];
            // Input less twice the band less the low output is the second stage's high-pass
            // output.
            accumulator[i] += static_cast<float>(o1 - 2.0 * band2 - low2);
        }
    }

    if (d > 1.0f)
    {
        // The oversampler works on two channels, so the sound goes into the first and silence into
        // the second. At H = 512 this fills pairs completely; white is free by now and receives
        // the silent channel.
        for (std::int32_t i = 0; i < H; ++i)
        {
            pairs[2 * i] = accumulator[i];
            pairs[2 * i + 1] = 0.0f;
        }
        oversampler.downsample_DeInterleave(output, white, pairs, count, static_cast<int>(d), registers);
    }
    else if (d < 1.0f)
    {
        // white serves as the silent second channel. The factor is 2 or 4, and the even entries of
        // pairs hold the sound.
        std::memset(white, 0, static_cast<std::size_t>(H) * sizeof(float));
        oversampler.upsample_Interleave(pairs, accumulator, white, H, static_cast<int>(1.0f / d + 0.5f));
        for (std::int32_t i = 0; i < count; ++i)
            output[i] = pairs[2 * i];
    }
    else
        std::memcpy(output, accumulator, static_cast<std::size_t>(count) * sizeof(float));

    restartRender = false;
    // Storing the exact targets, not the summed ramps, leaves no rounding residue, so an unchanged
    // mix gives zero increments next time and takes the faster loops.
    for (int k = 0; k < kNumColours; ++k)
        weights[k] = target[k];
}
