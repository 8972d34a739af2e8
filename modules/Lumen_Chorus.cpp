/*
 * Turns a stereo slice into a chorus by reading modulated delay taps at four times the host rate.
 * The host takes a kernel chosen from the Type parameter; the kernel snapshots the parameters and
 * hands the slice to processSlice, which upsamples into a work buffer, modifies it in place and
 * downsamples to the outputs. Slow oscillators set tap targets once per 64-frame sub-block, and
 * the taps glide linearly between them. Classic and Dramatic use one low-passed tap per channel,
 * Ensemble three unfiltered ones. Everything that must survive between calls (lines, phases, taps,
 * gains, filter) lives in State, and processing does nothing until reset has attached the delay
 * lines.
 */
#include "modules/Lumen_Chorus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_Name32.h"
#include "modules/SarvoPro_EffectLifeCycle.h"
#include "simd/Simd.h"

namespace
{
constexpr float kPi = 3.1415927f;

const AM_Name32 kTypeNames[3] = {AM_Name32("Classic"), AM_Name32("Dramatic"), AM_Name32("Ensemble")};

std::int32_t typeNames(std::int32_t, const AM_Name32** table)
{
    *table = kTypeNames;
    return 3;
}

const AM_ParamInfo* table()
{
    // Built on the first call and kept for the program's life, so the row pointers handed out stay
    // valid.
    static const struct Table
    {
        AM_ParamInfo rows[4];
        Table()
        {
            constexpr std::uint32_t kCont =
                kParam_Continuous | kParam_Smoothed | kParam_Automatable | kParam_ModTarget;
            AM_ParamInfo::init(rows[0], "Type", "Type", kParamKind_Int, 0, 2, 0, kUnit_Generic);
            rows[0].flags = kParam_Automatable | kParam_NotifyModule; // a change re-fetches the kernel
            rows[0].valueNames = &typeNames;
            AM_ParamInfo::init(rows[1], "Rate", "Rate", kParamKind_Float, 0, 100, 50, kUnit_Generic);
            AM_ParamInfo::init(rows[2], "Depth", "Depth", kParamKind_Float, 0, 100, 50, kUnit_Percent);
            AM_ParamInfo::init(rows[3], "Wet", "Wet", kParamKind_Float, 0, 100, 100, kUnit_Percent);
            for (int i = 0; i < 4; ++i)
            {
                // Row 0 keeps the flags set above: Type is neither smoothed nor a modulation
                // target.
                if (i > 0) rows[i].flags = kCont;
                rows[i].localIndex = i;
                rows[i].storageKind = kParamStorage_ParameterBlock;
                rows[i].storageOffset = 4 * i;
            }
        }
    } t;
    return t.rows;
}

// Linear interpolation between two neighbouring slots: d = 2.25 gives i = 2 and a quarter of the
// way from x0 to x1, the slot one further back. d must not be negative, since the cast truncates
// towards zero. Adding m before masking keeps the index from going negative, and the mask wraps
// it, which needs a power-of-two line length.
inline float readTap(const SarvoPro_DelayLine& line, float d)
{
    const auto i = static_cast<std::int32_t>(d);
    const std::int32_t m = line.mask;
    const float x0 = line.data[(m + line.writePos - i) & m];
    const float x1 = line.data[(m + line.writePos - i - 1) & m];
    return x0 + (x1 - x0) * (d - static_cast<float>(i));
}

// Folds only the upper side. Phases minus an offset may stay negative; triangle() adds the missing
// cycle and the sine needs none.
inline float wrapped(float x)
{
    return x >= 1.0f ? x - 1.0f : x;
}
} // namespace

// --- wet filter ------------------------------------------------------------------------------

void Lumen_Chorus::WetFilter::design(float note, float q, float inverseRate, float rampRate, bool resetState)
{
    // Note 69 gives 110, a quarter of 440 Hz: the filter runs at four times the rate inverseRate
    // stands for, so the frequency is divided here instead.
    const float f = 110.0f * Simd::exp2Cubic((note - 69.0f) / 12.0f);
    const double omega = static_cast<double>(f * inverseRate * 2.0f * kPi);
    const double u = omega * omega;
    // Short polynomials in omega squared for sine and cosine, accurate for the small angles of an
    // oversampled cutoff.
    const double sn =
        ((((u * 2.7557318844628753e-6 - 0.00019841270113829523) * u + 0.008333333767950535) * u -
          0.1666666716337204) *
             u +
         1.0) *
        omega;
    const double cs =
        ((((u * -2.605e-7 + 2.47609e-5) * u - 0.0013888397) * u + 0.0416666418) * u - 0.4999999963) * u + 1.0;
    // This takes the place of sin / (2Q), so q = 0.71 means Q of about 0.71, close to a
    // Butterworth response.
    const double alpha = static_cast<double>(static_cast<float>(1.0 / (q + 0.707))) * sn;
    const double h = 1.0 / (1.0 + alpha);
    // Low-pass biquad normalised by 1 + alpha; b2 equals b0, so n0 serves both.
    const auto n0 = static_cast<float>((1.0 - cs) * 0.5 * h);
    const auto n1 = static_cast<float>((1.0 - cs) * h);
    const auto d1 = static_cast<float>(-2.0 * cs * h);
    const auto d2 = static_cast<float>((1.0 - alpha) * h);

    // Jumps straight to the new coefficients on a reset or when there are no frames to ramp over
    // (rampRate 0). The negated test also sends a NaN rate here. Filter memory is cleared only on
    // a reset.
    if (resetState || !(rampRate > 0.00001f))
    {
        b0 = n0;
        b1 = n1;
        b2 = n0;
        a1 = d1;
        a2 = d2;
        db0 = db1 = db2 = da1 = da2 = 0.0f;
        if (resetState) s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
    }
    else
    {
        // The ramp starts from the previous call's exact targets, not from the stepped
        // coefficients, so rounding from the last ramp does not accumulate.
        b0 = t0;
        b1 = t1;
        b2 = t2;
        a1 = ta1;
        a2 = ta2;
        db0 = (n0 - t0) * rampRate;
        db1 = (n1 - t1) * rampRate;
        db2 = (n0 - t2) * rampRate;
        da1 = (d1 - ta1) * rampRate;
        da2 = (d2 - ta2) * rampRate;
    }
    // Stored on both paths, because the next ramp starts from these.
    t0 = n0;
    t1 = n1;
    t2 = n0;
    ta1 = d1;
    ta2 = d2;
    for (float* v : {&b0, &b1, &b2, &a1, &a2, &db0, &db1, &db2, &da1, &da2, &s1[0], &s1[1], &s2[0], &s2[1]})
        *v = SarvoPro_Effects::sanitize(*v);
}

// One sample of a transposed direct form II biquad for channel c (0 left, 1 right). The factor
// just below one makes the state leak slightly.
float Lumen_Chorus::WetFilter::step(int c, float x)
{
    float y = b0 * x + 0.99999f * s1[c];
    // Written as a negated range test so that NaN, which fails every comparison, is caught too.
    if (!(y > -65536.0f && y < 65536.0f))
    {
        // A runaway state (or a bad input) restarts the channel instead of ringing on.
        s1[c] = 0.0f;
        s2[c] = 0.0f;
        y = b0 * x;
    }
    // s1 must be updated first: it needs s2 from the previous sample.
    s1[c] = b1 * x - a1 * y + s2[c];
    s2[c] = b2 * x - a2 * y;
    return y;
}

// --- module ----------------------------------------------------------------------------------

Lumen_Chorus::Lumen_Chorus(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : AM_AudioObject(owningEngine, moduleName)
{
    numParameters = 4;
    numChannels = 2;
}

std::int32_t Lumen_Chorus::getStateSize()
{
    return static_cast<std::int32_t>(sizeof(State));
}

std::int32_t Lumen_Chorus::getParameterBlockSize()
{
    return 7 * 4;
}

const AM_ParamInfo* Lumen_Chorus::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex >= 0 && localIndex < 4 ? &table()[localIndex] : nullptr;
}

std::int32_t Lumen_Chorus::getValueNames(std::int32_t localIndex, const AM_Name32** names)
{
    if (localIndex == 0) return typeNames(0, names);
    if (names) *names = nullptr;
    return 0;
}

void* Lumen_Chorus::getParameterPointer(std::int32_t localIndex)
{
    // The offset must agree with storageOffset in table(), which places Wet at 12.
    if (!parameterBlock || localIndex < 0 || localIndex > 3) return nullptr;
    return parameterBlock + 4 * localIndex;
}

AM_ProcessKernel Lumen_Chorus::getProcessFunction(AM_ProcessRecord*)
{
    // The type is fixed into the kernel here and processSlice does not look at the parameter
    // again. A missing block or an unknown value falls back to Classic.
    const std::int32_t type = parameterBlock ? reinterpret_cast<const Parameters*>(parameterBlock)->type : 0;
    if (type == kDramatic) return &Lumen_Chorus::kernel<kDramatic>;
    if (type == kEnsemble) return &Lumen_Chorus::kernel<kEnsemble>;
    return &Lumen_Chorus::kernel<kClassic>;
}

void Lumen_Chorus::memoryAssigned(AM_ProcessRecord*)
{
    SarvoPro_EffectLifeCycle::constructStates<State>(*this, kSharedBytes);
}

void Lumen_Chorus::reset()
{
    SarvoPro_EffectLifeCycle::resetStates<State>(
        *this,
        [](State& s)
        {
            s.depth = 0.0f;
            s.depthIncrement = 0.0f;
        },
        [](State& s, float* shared)
        {
            // The shared block holds both lines back to back, left first. Setting linesBuilt is
            // what lets processSlice run.
            s.lineL.attach(shared, kLineSize);
            s.lineR.attach(shared + kLineSize, kLineSize);
            s.lineL.clear();
            s.lineR.clear();
            s.linesBuilt = 1;
        });
}

AM_ValueToString::ValueString Lumen_Chorus::valueToString(std::int32_t localIndex, float value,
                                                          std::int32_t option)
{
    if (localIndex != 1 || !std::isfinite(value))
        return AM_AudioObject::valueToString(localIndex, value, option);
    const auto* type = static_cast<const std::int32_t*>(getParameterPointer(0));
    // Ensemble's main oscillator advances at a quarter of the speed for the same Rate, so the
    // displayed frequency is scaled to match.
    const double cyclesPerValue = type && *type == kEnsemble ? 0.25 : 1.0;
    return AM_ValueToString::convertFloat(AM_ValueToString::HertzConverter(),
                                          rateValue(std::clamp(value, 0.0f, 100.0f)) * cyclesPerValue,
                                          static_cast<std::uint32_t>(option));
}

// Maps 0..100 to cycles per second along a curve: about 0.4 at 0, 1.55 at 50 and 5 at 100.
float Lumen_Chorus::rateValue(float rate)
{
    const float c = rate * 0.005f + 0.5f;
    return Simd::exp2Cubic((8.407278f - c * 1.1185706f) * c) * 0.033333335f - c * 0.21192744f;
}

float Lumen_Chorus::triangle(float x)
{
    if (x < 0.0f) x += 1.0f;
    x *= 2.0f;
    return x >= 1.0f ? 2.0f - x : x;
}

template <Lumen_Chorus::Type T>
void Lumen_Chorus::kernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                          AM_ProcessRecord* record)
{
    if (!entry || !entry->state || !entry->parameters || !record || !record->scratch) return;
    const SarvoPro_EffectSlice io = SarvoPro_Effects::sliceOf(*record, *entry, *sliceStart);
    processSlice(T, *static_cast<State*>(entry->state),
                 AM_SharedCell::snapshot(*static_cast<const Parameters*>(entry->parameters)), *sliceLength,
                 io);
}

void Lumen_Chorus::processSlice(Type type, State& s, const Parameters& p, std::int32_t n,
                                const SarvoPro_EffectSlice& io)
{
    if (!s.linesBuilt) return;
    // n counts sub-blocks of 16 input frames, at most four per call.
    n = std::min(n, 4);
    const float isr = io.inverseRate;
    // Milliseconds to oversampled frames: at 48 kHz the factor is 192, so 1.7 ms is 326.4 frames.
    const float msToSamples = io.sampleRate * 4.0f / 1000.0f;
    const std::int32_t frames = 64 * (n > 0 ? n : 0);
    const bool reset = s.resetPending != 0;

    const float g = rateValue(p.rate);

    const float depthTarget = p.depth * 0.01f;
    s.depthTarget = depthTarget;
    if (reset || n == 0 || depthTarget == s.depth)
    {
        s.depthIncrement = 0.0f;
        s.depth = depthTarget;
    }
    else
    {
        s.depthIncrement = (depthTarget - s.depth) / static_cast<float>(n);
        // A step too small to change the target in float precision ends the ramp at once.
        if (depthTarget + s.depthIncrement == depthTarget)
        {
            s.depthIncrement = 0.0f;
            s.depth = depthTarget;
        }
    }

    const float wetTarget = p.wet * 0.01f;
    if (reset) s.wetGain = wetTarget;
    // Wet ramps per frame, 1/256 each for a full swing over four sub-blocks. With no frames the
    // gain stays put and the change ramps in on the next call.
    const float wetIncrement = frames > 0 ? (wetTarget - s.wetGain) / static_cast<float>(frames) : 0.0f;

    if (type != kEnsemble)
        s.filter.design(type == kClassic ? 122.0f : 140.0f, 0.71f, isr,
                        frames > 0 ? 1.0f / static_cast<float>(frames) : 0.0f, reset);

    if (reset)
    {
        // Phases and tap positions are left alone, so the taps glide on from where they were.
        if (s.shared) std::memset(s.shared, 0, static_cast<std::size_t>(kSharedBytes));
        s.oversampler.reset();
        s.wetGain = wetTarget;
        s.resetPending = 0;
    }
    // An empty call has still settled depth and filter and served a pending reset.
    if (n <= 0) return;

    float* buf = s.work;
    s.oversampler.upsample_Interleave(buf, io.inL, io.inR, 16 * n, kFactor);

    // A full slice's worth of phase per sub-block: the rate of a 64-sample slice, for any
    // number of sub-blocks in the call.
    const float baseIncrement = g * (isr * 0.25f) * 16.0f;
    // At 48 kHz and g = 5 this is 5 * 16 / 48000, about 0.0017 cycles per sub-block, or a quarter
    // of that for Ensemble.
    const float increment = type == kEnsemble ? baseIncrement : baseIncrement * 4.0f;
    const int usedTaps = type == kEnsemble ? 6 : 2;

    for (std::int32_t b = 0; b < n; ++b)
    {
        s.depth += s.depthIncrement;
        const float d = s.depth;
        float target[6] = {};

        s.phase[0] += increment;
        if (s.phase[0] > 1.0f) s.phase[0] -= 1.0f;
        const float ph = s.phase[0];
        if (type == kClassic)
        {
            // The channels sit half a cycle apart, so one delay rises as the other falls. At full
            // depth they span 1.7 to 9.7 ms, and the squared term holds them longer near the short
            // end.
            const float tl = triangle(wrapped(ph - 0.25f));
            const float tr = triangle(wrapped(ph + 0.25f));
            target[0] = 1.7f + 8.0f * d * tl * (0.9f * tl + 0.1f);
            target[1] = 1.7f + 8.0f * d * tr * (0.9f * tr + 0.1f);
        }
        else if (type == kDramatic)
        {
            // A quarter cycle between channels, sweeping 5 to 20 ms at full depth.
            const float sl = std::sin(wrapped(ph - 0.125f) * 2.0f * kPi);
            const float sr = std::sin(wrapped(ph + 0.125f) * 2.0f * kPi);
            target[0] = 5.0f + 15.0f * d * (0.5f + 0.5f * sl);
            target[1] = 5.0f + 15.0f * d * (0.5f + 0.5f * sr);
        }
        else
        {
            // Two further oscillators at unrelated speeds keep the voices from moving together.
            // Depth scales the whole delay here, base included: at full depth the first four taps
            // span 1 to 7 ms and the last two 7 to 9 ms, while at zero depth all shrink to no
            // delay.
            s.phase[1] += increment * 5.1f;
            if (s.phase[1] > 1.0f) s.phase[1] -= 1.0f;
            s.phase[2] += increment * 3.33f;
            if (s.phase[2] > 1.0f) s.phase[2] -= 1.0f;
            target[0] = d + 6.0f * d * triangle(wrapped(s.phase[0] - 0.25f));
            target[1] = d + 6.0f * d * triangle(wrapped(s.phase[0] + 0.25f));
            target[2] = d + 6.0f * d * triangle(wrapped(s.phase[1] - 0.25f));
            target[3] = d + 6.0f * d * triangle(wrapped(s.phase[1] + 0.25f));
            target[4] = 7.0f * d + 2.0f * d * triangle(wrapped(s.phase[2] - 0.25f));
            target[5] = 7.0f * d + 2.0f * d * triangle(wrapped(s.phase[2] + 0.25f));
        }
        // The factor is -1/64, so each tap reaches its target on the sub-block's last frame.
        // Starting from the tap's actual position keeps rounding from building up.
        for (int k = 0; k < usedTaps; ++k)
            s.tapIncrement[k] = (s.tap[k] - target[k] * msToSamples) * -0.015625f;

        float* frame = buf + 2 * 64 * b;
        for (int i = 0; i < 64; ++i)
        {
            for (int k = 0; k < usedTaps; ++k)
                s.tap[k] += s.tapIncrement[k];
            s.wetGain += wetIncrement;
            const float wet = s.wetGain;
            const float inL = frame[2 * i];
            const float inR = frame[2 * i + 1];
            // Written before the taps are read, since Ensemble taps can shrink to zero delay.
            s.lineL.write(inL);
            s.lineR.write(inR);
            float outL, outR;
            if (type == kEnsemble)
            {
                // Even taps read the left line, odd ones the right.
                const float yl =
                    readTap(s.lineL, s.tap[0]) + readTap(s.lineL, s.tap[2]) + readTap(s.lineL, s.tap[4]);
                const float yr =
                    readTap(s.lineR, s.tap[1]) + readTap(s.lineR, s.tap[3]) + readTap(s.lineR, s.tap[5]);
                // Dry falls from 1 to 0.6 as wet rises, making room for three voices at 0.7 each.
                outL = (1.0f - 0.4f * wet) * inL + 0.7f * wet * yl;
                outR = (1.0f - 0.4f * wet) * inR + 0.7f * wet * yr;
            }
            else
            {
                // Once per frame, before both channels, so left and right share the same
                // coefficients.
                s.filter.advance();
                const float yl = s.filter.step(0, readTap(s.lineL, s.tap[0]));
                const float yr = s.filter.step(1, readTap(s.lineR, s.tap[1]));
                const float wetScale = type == kClassic ? 1.007f : 0.707f;
                // Dry stays at 0.707 here whatever the wet amount.
                outL = 0.707f * inL + wetScale * wet * yl;
                outR = 0.707f * inR + wetScale * wet * yr;
            }
            frame[2 * i] = outL;
            frame[2 * i + 1] = outR;
        }
    }
    s.oversampler.downsample_DeInterleave(io.outL, io.outR, buf, 16 * n, kFactor);
}
