/*
 * Renders a stereo plate reverb on audio at twice the host rate, as a base module with dry and wet
 * controls and as a product variant with a single mix. Memory assignment constructs the states,
 * reset lays the lines out in the shared block and arms resetPending, and the next rendered slice
 * carries that reset out before its first sample. Each slice sets ramps, line lengths and the two
 * modulated all-passes, runs the frame loop, then ends the cross-fades with finish. Both kernels
 * feed the same processSlice; the product's first derives dry and wet from the mix.
 */
#include "modules/SarvoPro_Lumen_Plate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "modules/SarvoPro_EffectLifeCycle.h"

namespace
{
constexpr float kDesignRate = 29761.0f;

struct FixedLine
{
    std::int32_t capacity;
    std::int32_t nominal;
};
// Rows follow the order of the Fixed enum, and capacities must be powers of two for the masks.
// They add up to 761856 samples; with the pre-delay's 262144 and two modulated lines of 65536 that
// makes 1155072 floats, exactly kSharedBytes, so enlarging a line means raising that constant too.
constexpr FixedLine kFixedLines[Lumen_Plate::kNumFixed] = {
    {8192, 142},    {8192, 107},   {16384, 379},   {8192, 277},    {131072, 4453},
    {131072, 4217}, {65536, 1800}, {131072, 2656}, {131072, 3720}, {131072, 3163},
};

void fillRows(AM_ParamInfo* rows, bool product)
{
    struct Row
    {
        const char* shortName;
        const char* longName;
        float lo, hi, def;
        std::int32_t unit = kUnit_Generic;
    };
    const Row base[7] = {{"Pre", "PreDelay", 0, 250, 0, kUnit_Milliseconds},
                         {"Diff", "Diffusion", 0, 100, 100, kUnit_Percent},
                         {"Damp", "Damp", 0, 100, 80, kUnit_Percent},
                         {"Decay", "Decay", 0, 100, 50, kUnit_Percent},
                         // The plate's size against the published design's.
                         {"Size", "Size", 1, 200, 150, kUnit_Percent},
                         {"Dry", "Dry", 0, 100, 90, kUnit_Percent},
                         {"Wet", "Wet", 0, 100, 40, kUnit_Percent}};
    const Row mix = {"Mix", "Mix", 0, 100, 40, kUnit_Percent};
    const int count = product ? 6 : 7;
    for (int i = 0; i < count; ++i)
    {
        const Row& r = product && i == 5 ? mix : base[i];
        AM_ParamInfo::init(rows[i], r.shortName, r.longName, kParamKind_Float, r.lo, r.hi, r.def, r.unit);
        rows[i].flags = kParam_Continuous | kParam_Smoothed | kParam_Automatable | kParam_ModTarget;
        rows[i].localIndex = i;
        rows[i].storageKind = kParamStorage_ParameterBlock;
        // The product's Mix has local index 5 but lives in cell 7, byte 28, because bytes 20 and
        // 24 hold the dry and wet levels derived from it.
        rows[i].storageOffset = product && i == 5 ? 4 * 7 : 4 * i;
    }
    if (product) rows[5].flags |= kParam_AlwaysCallHook;
}

struct Tables
{
    AM_ParamInfo base[7];
    AM_ParamInfo product[6];
};

// Built once on the first call; being static, the rows handed out by pointer stay valid
// afterwards.
const Tables& tables()
{
    static const Tables t = []
    {
        Tables x{};
        fillRows(x.base, false);
        fillRows(x.product, true);
        return x;
    }();
    return t;
}

// The line stores the input minus g times its own output, and the result adds g times the stored
// value back. With an empty line, x = 1 and g = 0.625, it stores 1 and returns 0.625.
inline float allpassStage(SarvoPro_DelayLine& line, float x, float g)
{
    const float z = line.read();
    const float v = x - g * z;
    line.write(v);
    return g * v + z;
}

inline std::int32_t scaled(std::int32_t nominal, float factor)
{
    return static_cast<std::int32_t>(static_cast<float>(nominal) * factor);
}
} // namespace

// --- modulated all-pass ------------------------------------------------------------------------

void Lumen_Plate::ModulatedAllpass::prepare(float seconds, float sampleRate, bool reset)
{
    float d = seconds * sampleRate;
    d = std::clamp(d, static_cast<float>(lower), static_cast<float>(upper));
    const float f = d - 0.3f;
    fade = 0.0f;
    levelSum = 0.0f;
    if (f == lastDelay && seconds == lastRequest && !reset)
    {
        // With the delay unchanged both interpolators start equal, so the cross-fade blends two
        // identical signals and has no effect.
        newReadIndex = readIndex;
        newPrevIn = prevIn;
        newPrevOut = prevOut;
        newCoefficient = coefficient;
        return;
    }
    lastRequest = seconds;
    lastDelay = f;
    const auto k = static_cast<std::int32_t>(f);
    const float q = f - static_cast<float>(k - 1) - 0.7f;
    const float c = (1.0f - q) / (1.0f + q);
    if (reset)
    {
        writeIndex = k;
        readIndex = 0;
        newReadIndex = 0;
        coefficient = c;
        newCoefficient = c;
        prevIn = prevOut = newPrevIn = newPrevOut = 0.0f;
        dcIn = dcOut = 0.0f;
        gain = 1.0f;
        gainTarget = 1.0f;
        level = 1.0f;
        // The read position passes slots 0 to k - 1 before anything has been written there, so at
        // least those must be silent.
        const std::int32_t clearCount = std::min(k * 3 / 2, mask - 1);
        if (line && clearCount > 0)
            std::memset(line, 0, static_cast<std::size_t>(clearCount) * sizeof(float));
        return;
    }
    newReadIndex = (writeIndex - k) & mask;
    newCoefficient = c;
    // Run the new interpolator over the samples just before its start, so the fade begins
    // from a settled state instead of a click.
    newPrevIn = line[(newReadIndex - 9) & mask];
    // The sample one further back stands in for the unknown previous output. Its error shrinks by
    // |c|, at most about 0.54, per step, so the eight steps below leave less than one percent of
    // it.
    newPrevOut = line[(newReadIndex - 10) & mask];
    for (std::int32_t j = 8; j >= 1; --j)
    {
        const float x = line[(newReadIndex - j) & mask];
        const float y = (x - newPrevOut) * c + newPrevIn;
        newPrevIn = x;
        newPrevOut = y;
    }
}

void Lumen_Plate::ModulatedAllpass::sanitizeState()
{
    using SarvoPro_Effects::sanitize;
    // NaN compares unequal to zero, so it passes the test and gets replaced. levelSum and fade are
    // not in the list; prepare zeroes both on every call.
    for (float* v : {&prevIn, &prevOut, &coefficient, &newPrevIn, &newPrevOut, &newCoefficient, &dcIn, &dcOut,
                     &gain, &gainTarget, &level, &lastRequest, &lastDelay})
        if (*v != 0.0f) *v = sanitize(*v);
}

// Must follow the frame loop: the position faded to becomes the old one for the next slice, and
// the gain settles on its target.
void Lumen_Plate::ModulatedAllpass::finish(std::int32_t frames)
{
    sanitizeState();
    readIndex = newReadIndex;
    prevIn = newPrevIn;
    prevOut = newPrevOut;
    coefficient = newCoefficient;
    gain = gainTarget;
    const float mean = frames > 0 ? levelSum / static_cast<float>(frames) : 0.0f;
    // With zero as the first argument, std::max also yields zero for a NaN mean, because 0 < NaN
    // is false.
    const float rms = std::sqrt(std::max(0.0f, mean));
    // Moves one percent towards the slice's RMS, then leaks slightly. From level 1 an RMS of 2
    // gives 1.01 * 0.999 = 1.009, so the next slice's gain target is about 0.991.
    level = ((rms - level) * 0.01f + level) * 0.999f;
    sanitizeState();
}

// --- Lumen_Plate -------------------------------------------------------------------------------

Lumen_Plate::Lumen_Plate(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : AM_AudioObject(owningEngine, moduleName)
{
    numParameters = 7;
    numChannels = 2;
}

std::int32_t Lumen_Plate::getStateSize()
{
    return static_cast<std::int32_t>(sizeof(State));
}

std::int32_t Lumen_Plate::getParameterBlockSize()
{
    return 7 * 4;
}

const AM_ParamInfo* Lumen_Plate::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex >= 0 && localIndex < 7 ? &tables().base[localIndex] : nullptr;
}

void* Lumen_Plate::getParameterPointer(std::int32_t localIndex)
{
    if (!parameterBlock || localIndex < 0 || localIndex > 6) return nullptr;
    return parameterBlock + 4 * localIndex;
}

std::vector<std::string> Lumen_Plate::getParameterShortNames()
{
    return {"Pre", "Diff", "Damp", "Decay", "Size", "Dry", "Wet"};
}

std::map<std::string, std::string> Lumen_Plate::getParameterLabels()
{
    return {{"Diff", "Diffuse"}};
}

AM_ProcessKernel Lumen_Plate::getProcessFunction(AM_ProcessRecord*)
{
    return &Lumen_Plate::kernel;
}

void Lumen_Plate::memoryAssigned(AM_ProcessRecord*)
{
    SarvoPro_EffectLifeCycle::constructStates<State>(*this, kSharedBytes);
}

void Lumen_Plate::reset()
{
    SarvoPro_EffectLifeCycle::resetStates<State>(
        *this,
        [](State& s)
        {
            for (Ramp* r : {&s.dry, &s.wet, &s.decay, &s.diffusion, &s.damping})
                *r = Ramp{};
        },
        [](State& s, float* shared)
        {
            // Block layout: pre-delay, modulated line A, modulated line B, then the fixed lines in
            // table order.
            float* modulated = shared + kPreDelaySize;
            float* cursor = modulated + 2 * kModulatedSize;
            for (int i = 0; i < kNumFixed; ++i)
            {
                s.fixed[i].attach(cursor, kFixedLines[i].capacity);
                s.fixed[i].clear();
                cursor += kFixedLines[i].capacity;
            }
            // The fresh objects have a null line, so the pointers must be set after these
            // assignments.
            s.modA = ModulatedAllpass{};
            s.modB = ModulatedAllpass{};
            s.modA.line = modulated;
            s.modB.line = modulated + kModulatedSize;
            std::memset(modulated, 0, 2 * kModulatedSize * sizeof(float));
            s.preDelay.attach(shared, kPreDelaySize);
            s.preDelay.clear();
            s.linesBuilt = 1;
        });
}

void Lumen_Plate::kernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                         AM_ProcessRecord* record)
{
    if (!entry || !entry->state || !entry->parameters || !record || !record->scratch) return;
    const SarvoPro_EffectSlice io = SarvoPro_Effects::sliceOf(*record, *entry, *sliceStart);
    processSlice(*static_cast<State*>(entry->state),
                 AM_SharedCell::snapshot(*static_cast<const Parameters*>(entry->parameters)), *sliceLength,
                 io);
}

void Lumen_Plate::processSlice(State& s, const Parameters& p, std::int32_t n, const SarvoPro_EffectSlice& io)
{
    if (!s.linesBuilt || n <= 0) return;
    // Four sub-blocks are 64 host frames or 128 doubled frames, which as interleaved stereo fill
    // the 256 floats of work exactly.
    n = std::min(n, 4);
    const std::int32_t hostFrames = 16 * n;
    const std::int32_t frames = 2 * hostFrames;
    const float sr = io.sampleRate;
    const float isr = io.inverseRate;
    const bool reset = s.resetPending != 0;

    // A reset jumps every ramp to its target.
    const std::int32_t rampFrames = reset ? 0 : frames;
    s.dry.setTarget(p.dry * 0.01f, rampFrames);
    s.wet.setTarget(p.wet * 0.006f, rampFrames);
    s.decay.setTarget(p.decay * 0.01f, rampFrames);
    s.diffusion.setTarget(p.diffusion * 0.01f, rampFrames);
    // The factor just under 0.01 keeps the coefficient at 0.999 for full damping, so the one-pole
    // filter still lets some signal through.
    s.damping.setTarget(p.damp * 0.00999f, rampFrames);

    const float bw = 1.0f - p.damp * 0.00998f;

    // The sum doubles the size because the lines run at twice the host rate. At 150 percent and
    // 48000 Hz, size is 3 and lengthScale about 4.84, so a nominal 142 becomes 687 frames.
    const float size = p.size * 0.01f + p.size * 0.01f;
    const float lengthScale = size * sr / kDesignRate;

    // frames is twice the host frame count, so the 0.5 makes this one cycle per second. The fold
    // below turns the phase into a triangle from 0 to 1 and back: 0.75 doubles to 1.5 and folds to
    // 0.5.
    s.lfoPhase += isr * 0.5f * static_cast<float>(frames);
    if (s.lfoPhase > 1.0f) s.lfoPhase -= 1.0f;
    float twice = 2.0f * s.lfoPhase;
    if (twice >= 1.0f) twice = 2.0f - twice;
    const float T = twice;

    const float excursion = sr * size / kDesignRate * 16.0f;
    // The length in doubled-rate frames is divided by the host rate here and multiplied by it
    // again in prepare, so the frame count survives. The triangle only ever lengthens the delay,
    // by up to 16 nominal samples.
    const float requestA = std::max(
        (T * excursion + static_cast<float>(scaled(672, lengthScale))) * 1000.0f * isr * 0.001f, 0.0001f);
    const float requestB = std::max(
        (T * excursion + static_cast<float>(scaled(908, lengthScale))) * 1000.0f * isr * 0.001f, 0.0001f);
    s.modA.prepare(requestA, sr, reset);
    s.modB.prepare(requestB, sr, reset);
    // Has to come after prepare, which on a reset puts level back to 1. A level of 1.25 gives a
    // target of 0.8; levels up to 1 leave the gain alone.
    s.modA.gainTarget = s.modA.level > 1.0f ? 1.0f / s.modA.level : 1.0f;
    s.modB.gainTarget = s.modB.level > 1.0f ? 1.0f / s.modB.level : 1.0f;

    for (int i = 0; i < kNumFixed; ++i)
        s.fixed[i].setLength(scaled(kFixedLines[i].nominal, lengthScale));
    // Milliseconds to doubled-rate frames: 250 ms at 48000 Hz is 24000. A changed length takes
    // effect at once at the slice start, without a fade.
    s.preDelay.setLength(static_cast<std::int32_t>(p.preDelay * 0.001f * 2.0f * sr));

    if (reset)
    {
        s.resetPending = 0;
        // The fixed lines keep their write positions; once all samples are zero, any position
        // serves as a start.
        if (s.shared) std::memset(s.shared, 0, static_cast<std::size_t>(kSharedBytes));
        s.bandwidthOut = 0.0f;
        s.dampA = s.dampB = 0.0f;
        s.oversampler.reset();
    }

    // Pole of the DC blocker in the modulated all-passes, 0.997375 at 48000 Hz. As the loop runs
    // at twice the host rate, the corner stays near 126 / pi, about 40 Hz, whatever the rate.
    const float R = 1.0f - isr * 126.0f;

    // The taps scale by the same factor as the line lengths, so they keep their relative places in
    // the lines when the size changes.
    const std::int32_t tB1a = scaled(266, lengthScale), tB1b = scaled(2974, lengthScale);
    const std::int32_t tBAPa = scaled(1913, lengthScale), tB2a = scaled(1996, lengthScale);
    const std::int32_t tA1c = scaled(1990, lengthScale), tAAPa = scaled(187, lengthScale);
    const std::int32_t tA2a = scaled(1066, lengthScale);
    const std::int32_t tA1a = scaled(353, lengthScale), tA1b = scaled(3627, lengthScale);
    const std::int32_t tAAPb = scaled(1228, lengthScale), tA2b = scaled(2673, lengthScale);
    const std::int32_t tB1c = scaled(2111, lengthScale), tBAPb = scaled(335, lengthScale);
    const std::int32_t tB2b = scaled(121, lengthScale);

    float* buf = s.work;
    s.oversampler.upsample_Interleave(buf, io.inL, io.inR, hostFrames, 2);

    SarvoPro_DelayLine* L = s.fixed;
    const float fadeStep = 1.0f / static_cast<float>(frames);
    auto modulated = [&](ModulatedAllpass& m, float input, float g1)
    {
        const float x = m.line[m.readIndex];
        m.readIndex = (m.readIndex + 1) & m.mask;
        const float yOld = (x - m.prevOut) * m.coefficient + m.prevIn;
        m.prevIn = x;
        m.prevOut = yOld;
        const float xn = m.line[m.newReadIndex];
        m.newReadIndex = (m.newReadIndex + 1) & m.mask;
        const float yNew = (xn - m.newPrevOut) * m.newCoefficient + m.newPrevIn;
        m.newPrevIn = xn;
        m.newPrevOut = yNew;
        const float y = yOld + (yNew - yOld) * m.fade;
        // y uses the fade before this step, so the first frame is purely the old position; the
        // gain uses it after the step and reaches its target on the last frame, where finish
        // leaves it.
        m.fade += fadeStep;
        const float gain = m.gain + (m.gainTarget - m.gain) * m.fade;
        const float v = input + g1 * y;
        const float u = v - m.dcIn + R * m.dcOut;
        m.dcIn = v;
        m.dcOut = u;
        m.line[m.writeIndex] = gain * u;
        m.writeIndex = (m.writeIndex + 1) & m.mask;
        // Measured before the write gain is applied, so the limiter follows the level coming in,
        // not its own reduced output.
        m.levelSum += u * u;
        return y - g1 * v;
    };

    for (std::int32_t f = 0; f < frames; ++f)
    {
        s.dry.advance();
        s.wet.advance();
        s.decay.advance();
        s.diffusion.advance();
        s.damping.advance();
        const float decay = s.decay.current;
        const float diff = s.diffusion.current;
        const float damping = s.damping.current;

        const float inL = buf[2 * f];
        const float inR = buf[2 * f + 1];
        float x = s.preDelay.read();
        // Written after the read, so even a pre-delay of 0 delays the wet path by one frame.
        s.preDelay.write((inL + inR) * 0.5f);

        s.bandwidthOut = x * bw + (1.0f - bw) * s.bandwidthOut;
        x = s.bandwidthOut;

        const float gIn1 = diff * 0.625f;
        const float gIn2 = diff * 0.707f;
        x = allpassStage(L[kDiffuser1], x, gIn1);
        x = allpassStage(L[kDiffuser2], x, gIn1);
        x = allpassStage(L[kDiffuser3], x, gIn2);
        x = allpassStage(L[kDiffuser4], x, gIn2);

        // Each branch takes the other's last delay before this frame's writes, which closes the
        // loop without a delay-free path. Decay applies here and again after damping, so a trip
        // through both branches multiplies by it four times: 0.0625 at 50 percent.
        const float a = x + decay * L[kB2].read();
        const float b = x + decay * L[kA2].read();

        const float g1 = diff * 0.6f;
        const float outA = modulated(s.modA, a, g1);
        const float outB = modulated(s.modB, b, g1);

        float tankA = L[kA1].read();
        L[kA1].write(outA);
        float tankB = L[kB1].read();
        L[kB1].write(outB);

        s.dampA = (1.0f - damping) * tankA + damping * s.dampA;
        s.dampB = (1.0f - damping) * tankB + damping * s.dampB;
        tankA = s.dampA * decay;
        tankB = s.dampB * decay;

        tankA = allpassStage(L[kAAllpass], tankA, gIn2);
        tankB = allpassStage(L[kBAllpass], tankB, gIn2);
        L[kA2].write(tankA);
        L[kB2].write(tankB);

        // tap counts back from the latest write, so the taps must follow all of this frame's line
        // writes. Left adds four taps of branch B and subtracts or adds by sign, with three from
        // branch A subtracted; right mirrors it.
        const float left = L[kB1].tap(tB1a) + L[kB1].tap(tB1b) - L[kBAllpass].tap(tBAPa) + L[kB2].tap(tB2a) -
                           L[kA1].tap(tA1c) - L[kAAllpass].tap(tAAPa) - L[kA2].tap(tA2a);
        const float right = L[kA1].tap(tA1a) + L[kA1].tap(tA1b) - L[kAAllpass].tap(tAAPb) + L[kA2].tap(tA2b) -
                            L[kB1].tap(tB1c) - L[kBAllpass].tap(tBAPb) - L[kB2].tap(tB2b);

        // The dry signal is the upsampled input saved in inL and inR before this overwrite, so it
        // passes the same up and down filters as the wet one.
        buf[2 * f] = left * s.wet.current + inL * s.dry.current;
        buf[2 * f + 1] = right * s.wet.current + inR * s.dry.current;
    }

    s.modA.finish(frames);
    s.modB.finish(frames);
    s.oversampler.downsample_DeInterleave(io.outL, io.outR, buf, hostFrames, 2);
}

// --- SarvoPro_Lumen_Plate ------------------------------------------------------------------------

SarvoPro_Lumen_Plate::SarvoPro_Lumen_Plate(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : Lumen_Plate(owningEngine, moduleName)
{
    numParameters = 6;
}

std::int32_t SarvoPro_Lumen_Plate::getParameterBlockSize()
{
    return 8 * 4;
}

const AM_ParamInfo* SarvoPro_Lumen_Plate::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex >= 0 && localIndex < 6 ? &tables().product[localIndex] : nullptr;
}

void* SarvoPro_Lumen_Plate::getParameterPointer(std::int32_t localIndex)
{
    if (!parameterBlock || localIndex < 0) return nullptr;
    if (localIndex <= 4) return parameterBlock + 4 * localIndex;
    if (localIndex == 5) return parameterBlock + 4 * 7;
    return nullptr;
}

void SarvoPro_Lumen_Plate::mixLevels(float mix, float& dry, float& wet)
{
    // Dry stays full up to 35, then falls by 100 / 65 per point to reach 0 at 100. Wet climbs to
    // 40 at mix 50, where both formulas meet, then faster to 100. A mix of 40 gives dry 92.3 and
    // wet 32.
    dry = mix <= 35.0f ? 100.0f : 100.0f - (mix - 35.0f) * 1.5384616f;
    wet = mix <= 50.0f ? mix * 0.8f : mix * 1.2f - 20.0f;
}

void SarvoPro_Lumen_Plate::applyMix(Parameters& p)
{
    p.mix = std::clamp(p.mix, 0.0f, 100.0f);
    mixLevels(p.mix, p.dry, p.wet);
}

void SarvoPro_Lumen_Plate::parameterChanged(AM_ParameterUpdate& change)
{
    if (change.localIndex != 5 || !parameterBlock) return;
    // The clamped value goes back into the update, so its holder sees the same number that is
    // stored in the block.
    change.value = std::clamp(change.value, 0.0f, 100.0f);
    auto& p = *reinterpret_cast<Parameters*>(parameterBlock);
    float dry = 0.0f, wet = 0.0f;
    mixLevels(change.value, dry, wet);
    AM_SharedCell::store(p.dry, dry);
    AM_SharedCell::store(p.wet, wet);
    AM_SharedCell::store(p.mix, change.value);
}

std::vector<std::string> SarvoPro_Lumen_Plate::getParameterShortNames()
{
    return {"Pre", "Diff", "Damp", "Decay", "Size", "Mix"};
}

AM_ProcessKernel SarvoPro_Lumen_Plate::getProcessFunction(AM_ProcessRecord*)
{
    return &SarvoPro_Lumen_Plate::productKernel;
}

void SarvoPro_Lumen_Plate::productKernel(std::int32_t* sliceStart, std::int32_t* sliceLength,
                                         CircuitModule* entry, AM_ProcessRecord* record)
{
    if (!entry || !entry->state || !entry->parameters || !record || !record->scratch) return;
    // The levels follow the mix in the slice's own copy: the editor writes the block itself.
    Parameters p = AM_SharedCell::snapshot(*static_cast<const Parameters*>(entry->parameters));
    applyMix(p);
    processSlice(*static_cast<State*>(entry->state), p, *sliceLength,
                 SarvoPro_Effects::sliceOf(*record, *entry, *sliceStart));
}
