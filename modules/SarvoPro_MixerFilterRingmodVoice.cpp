#include "modules/SarvoPro_MixerFilterRingmodVoice.h"

#include <algorithm>
#include <cmath>

#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_MixerFilterRingmodImpl.h"
#include "modules/SvfMath.h"

using SvfMath::dbToGain;

namespace
{
inline float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The ring modulator's dead-zone square law, signed.
inline float diodeBranch(float v, float threshold)
{
    const float over = std::fabs(v) - threshold;
    const float q = over > 0.0f ? 2.0f * over : 0.0f;
    return (v > 0.0f ? 1.0f : -1.0f) * q * q;
}

struct ModeConstants
{
    float curveK;
    float cutoffOffset;
    float bendThreshold;
    float bendSpan;
    float bendAmount;
};

constexpr ModeConstants kModes[3] = {
    {1.0f, 0.0f, 0.789f, 0.211000025f, 1.76f},
    {2.0f, 0.25f, 0.91809994f, 0.08190006f, 8.2f},
    {2.0f, -6.49f, 0.8806f, 0.119400024f, -0.5f},
};

inline float modValue(const SarvoPro_MixerFilterRingmodSlice& io, std::int32_t source, int index)
{
    if (!io.modulation || source < 0 || source >= io.numModSources) return 0.0f;
    return io.modulation[source * 16 + index];
}
} // namespace

float SarvoPro_MixerFilterRingmodVoice::mixerGain(float v)
{
    return v > 0.0f ? dbToGain(v * 0.5f) : 1.0f + v * 0.01f;
}

float SarvoPro_MixerFilterRingmodVoice::resonanceCurve(float percent, float k)
{
    const float r = percent * 0.01f;
    const float e = SvfMath::exp2Cubic(-k * 1.44269502f);
    return r / ((1.0f - r) * e + r);
}

float SarvoPro_MixerFilterRingmodVoice::ringDiode(float a, float b, float driveSquared)
{
    return (24.0f * driveSquared + 1.0f) * kRingCurvature *
           (diodeBranch(a + 2.0f * b, kRingThreshold) + diodeBranch(a - 2.0f * b, kRingThreshold));
}

float SarvoPro_MixerFilterRingmodVoice::ringAnalog(float a, float b, float drive)
{
    const float x = ringDiode(a, b, drive * drive);
    const float u = std::fabs(x) < 1.2471f ? std::fabs(x) : 1.2471f;
    const float u2 = u * u;
    const float shaped = u - 0.24f * u2 + 0.18f * u2 * u - 0.16f * u2 * u2;
    return shaped * (x < 0.0f ? -1.0f : 1.0f) * (1.0f - 0.25f * drive);
}

std::uint32_t SarvoPro_MixerFilterRingmodVoice::claimUnheardChannels(const Data& p)
{
    constexpr std::uint32_t kOsc1Bit = 1u, kOsc2Bit = 2u, kSubBit = 4u;
    // A level held at silence for the whole slice: its ramp starts there or the note jumps.
    const auto held = [this](int k, float level)
    { return mixerGain(level) == 0.0f && (smoothers[k].current == 0.0f || jump || resetRequest); };
    std::uint32_t read = 0;
    if (!held(kOsc1, p.osc1Gain)) read |= kOsc1Bit;
    if (!held(kOsc2, p.osc2Gain)) read |= kOsc2Bit;
    if (!held(kSub, p.subOscGain)) read |= kSubBit;
    if (!held(kRing, p.ringmodGain))
    {
        constexpr std::uint32_t kIn1[6] = {kOsc1Bit, kOsc2Bit, kSubBit, kOsc1Bit | kOsc2Bit, kOsc1Bit | kSubBit, 0};
        read |= p.ringModIn1 >= 0 && p.ringModIn1 <= 5 ? kIn1[p.ringModIn1] : kOsc1Bit;
        read |= p.ringModIn2 == 1 ? kOsc2Bit : (p.ringModIn2 == 2 ? kSubBit : kOsc1Bit);
    }
    if (p.filterFmDepth != 0.0f)
    {
        constexpr std::uint32_t kFm[9] = {kOsc1Bit, 0, 0, kOsc2Bit, kSubBit, kOsc1Bit | kOsc2Bit,
                                          kOsc1Bit | kSubBit, kOsc2Bit | kSubBit, kOsc1Bit | kOsc2Bit | kSubBit};
        if (p.filterFmSource >= 0 && p.filterFmSource <= 8) read |= kFm[p.filterFmSource];
    }
    claimedUnheard = ~read & (kOsc1Bit | kOsc2Bit | kSubBit);
    return claimedUnheard;
}

void SarvoPro_MixerFilterRingmodVoice::attach(AM_ProcessRecord*)
{
    const float rate = owner && owner->getEngine() ? owner->getEngine()->getSampleRate() : 0.0f;
    AM_STD::logPrintf("SarvoPro_MixerFilterRingmod::SarvoPro_MixerFilterRingmodVoice::initialize () %f",
                      static_cast<double>(rate));
    jump = 1;
    clipMain.reset();
    clipFeedback.reset();
}

void SarvoPro_MixerFilterRingmodVoice::reset()
{
    for (auto& s : smoothers)
    {
        s.current = 0.0f;
        s.increment = 0.0f;
    }
    cascade.clearState();
    spread.clearState();
    travellerD.clearState();
    travellerF.clearState();
    for (auto& lp : feedbackLowpass)
        lp.clear();
    for (float& v : prevF)
        v = 0.0f;
    prevD[0] = prevD[1] = 0.0;
    overA.reset();
    overB.reset();
    prevFilterOut = 0.0f;
    filteredFeedback = 0.0f;
    tapMixerFeedback = 0.0f;
    tapMixer = 0.0f;
    clipMain.reset();
    clipFeedback.reset();
    jump = 1;
}

void SarvoPro_MixerFilterRingmodVoice::gate(std::int32_t action, float, float)
{
    if (action == kGate_Started) resetRequest = 1;
}

void SarvoPro_MixerFilterRingmodVoice::firstRun()
{
    resetRequest = 1;
}

void SarvoPro_MixerFilterRingmodVoice::process(std::int32_t* sliceStart, std::int32_t* sliceLength, void*,
                                               AM_ProcessRecord* record)
{
    if (!record || !entry || !entry->parameters || !record->scratch || !sliceStart || !sliceLength) return;
    kept.pending = false;
    if (owner && owner->isRecordingVoices() &&
        keepSlice(AM_SharedCell::snapshot(*static_cast<const Data*>(entry->parameters)), *sliceStart, *sliceLength,
                  record))
        return;
    SarvoPro_MixerFilterRingmodSlice io;
    for (int c = 0; c < 4; ++c)
        io.input[c] = record->scratch + GetBufferChannelOffset(entry, c, 0);
    io.output = record->scratch + GetBufferChannelOffset(entry, 0, 2);
    io.modulation = record->modSourceBuffer;
    io.numModSources = record->modSourceValueCount;
    // The voice belongs to the filter module (a static cast: this runs every slice).
    if (const auto* module = static_cast<const SarvoPro_MixerFilterRingmodImpl*>(owner))
    {
        io.envelopeSource[0] = module->envelopeSource[0];
        io.envelopeSource[1] = module->envelopeSource[1];
    }
    io.sampleRate = record->sampleRate;
    render(AM_SharedCell::snapshot(*static_cast<const Data*>(entry->parameters)), *sliceStart, *sliceLength,
           io);
}

void SarvoPro_MixerFilterRingmodVoice::setupRate(float fs)
{
    cascade.rate = 0.0f; // a rate change always starts the banks from cleared states
    spread.rate = 0.0f;
    cascade.setup(fs);
    spread.setup(fs);
    travellerD.setup(fs);
    travellerF.setup(fs);
    for (auto& lp : feedbackLowpass)
    {
        lp.setSampleRate(fs);
        float note = 125.0f, quality = 0.7f, gain = 0.0f;
        WaveScriptFilter::process(lp, WaveScriptFilter::kLowpass, note, quality, gain);
        lp.clear();
    }
    for (float& v : prevF)
        v = 0.0f;
    prevD[0] = prevD[1] = 0.0;
    prevFilterOut = filteredFeedback = tapMixer = tapMixerFeedback = 0.0f;
    filterRate = fs;
}

// One voice's slice between its set-up and the down-sampling of its output: render and
// renderGroup keep it on their stack.
struct SarvoPro_MixerFilterRingmodVoice::SliceRun
{
    using NetF = TravellerNetwork<float, 4>;
    using NetD = TravellerNetwork<double, 2>;

    const Data* p = nullptr;
    float* out = nullptr;
    int N = 0;
    int F = 1;
    int mode = 0;
    int stages = 0;
    const ModeConstants* mc = nullptr;
    bool ringSilent = false;
    bool stabilized = false;
    bool analogRing = false;
    float fmDepth = 0.0f;
    float drive = 0.0f;
    float inGain = 1.0f;
    float outGain = 1.0f;
    const SarvoPro_MixerFilterRingmodSlice* io = nullptr;
    std::int32_t envSource = 0;
    int modBase = 0;
    // Modulation of the present group of kModStep host samples.
    float m1 = 0.0f, m2 = 0.0f, env = 0.0f, key = 0.0f;
    // Of the present oversampled sample: cutoff note, curved resonance, spread.
    float n = 0.0f, rr = 0.0f, spreadValue = 0.0f;
    NetF::Vec fNotes, fQ, fBlend, fOffset, fGain, fTilt;
    NetD::Vec dNotes, dQ, dBlend, dOffset, dGain, dTilt;
    alignas(16) float upA[2 * kMaxFactor * kMaxSlice];
    alignas(16) float upB[2 * kMaxFactor * kMaxSlice];
    alignas(16) float down[2 * kMaxFactor * kMaxSlice];
};

bool SarvoPro_MixerFilterRingmodVoice::beginSlice(const Data& p, std::int32_t firstSubBlock,
                                                  std::int32_t numSubBlocks,
                                                  const SarvoPro_MixerFilterRingmodSlice& io, SliceRun& run)
{
    iterationSum = 0;
    iterationMax = 0;
    solveCount = 0;
    if (numSubBlocks < 1 || firstSubBlock < 0 || firstSubBlock + numSubBlocks > kMaxSubBlocks) return false;
    const int N = kSubBlock * numSubBlocks;
    const int first = kSubBlock * firstSubBlock;
    float* out = io.output + first;
    const int mode = p.vcfMode;
    if (mode < 0 || mode > 2)
    {
        // The mode list has room for two more filters that do not exist; they are silent.
        for (int i = 0; i < N; ++i)
            out[i] = 0.0f;
        return false;
    }
    run.p = &p;
    run.io = &io;
    run.out = out;
    run.N = N;
    run.mode = mode;

    // 1-3: factor, pending reset, up-sampling.
    const int F = oversamplingFactor(io.sampleRate);
    run.F = F;
    if (resetRequest) reset();
    overA.upsample_Interleave(run.upA, io.input[0] + first, io.input[1] + first, N, F);

    // 4: filter objects for the oversampled rate.
    const float fs = static_cast<float>(F) * io.sampleRate;
    if (fs != filterRate) setupRate(fs);

    // 5: stage bookkeeping.
    const int stages = p.stages < 0 ? 0 : (p.stages > 2 ? 2 : p.stages);
    run.stages = stages;
    spread.setStages(stages);
    cascade.setStages(stages);

    // 6: ramps over the slice at the oversampled rate.
    const ModeConstants& mc = kModes[mode];
    run.mc = &mc;
    const int L = jump ? 0 : F * N;
    // A channel promised unread holds zeros for this slice: should its level have moved
    // since the promise, the ramp starts a slice later.
    const std::uint32_t unheard = claimedUnheard;
    claimedUnheard = 0;
    smoothers[kOsc1].setTarget((unheard & 1u) ? 0.0f : mixerGain(p.osc1Gain), L);
    smoothers[kOsc2].setTarget((unheard & 2u) ? 0.0f : mixerGain(p.osc2Gain), L);
    smoothers[kSub].setTarget((unheard & 4u) ? 0.0f : mixerGain(p.subOscGain), L);
    smoothers[kNoise].setTarget(mixerGain(p.noiseGain), L);
    smoothers[kRing].setTarget(mixerGain(p.ringmodGain), L);
    smoothers[kFeedback].setTarget(mixerGain(p.feedbackGain), L);
    smoothers[kCutoff].setTarget(p.cutoff, L);
    smoothers[kKeyFollow].setTarget(p.keyFollow * 0.64f, L);
    smoothers[kSpread].setTarget(p.mixSpread * 0.01f, L);
    smoothers[kResonance].setTarget(resonanceCurve(p.res, mc.curveK), L);

    // Sources the slice cannot hear are not up-sampled: a mixer level held at 0 multiplies
    // them away, so zeros in their place give the same mix. The ring modulator and the
    // filter FM may still read the sub oscillator and the noise.
    const auto silent = [this](int k) { return smoothers[k].current == 0.0f && smoothers[k].increment == 0.0f; };
    run.ringSilent = silent(kRing);
    const bool ringReadsSub = p.ringModIn1 == 2 || p.ringModIn1 == 4 || p.ringModIn2 == 2;
    const bool fmReadsSubOrNoise =
        p.filterFmDepth != 0.0f && (p.filterFmSource == 2 || p.filterFmSource == 4 ||
                                    (p.filterFmSource >= 6 && p.filterFmSource <= 8));
    if (silent(kSub) && silent(kNoise) && (run.ringSilent || !ringReadsSub) && !fmReadsSubOrNoise)
        std::fill_n(run.upB, 2 * F * N, 0.0f);
    else
        overB.upsample_Interleave(run.upB, io.input[2] + first, io.input[3] + first, N, F);

    // 7: per-slice constants.
    run.fmDepth = p.filterFmDepth * 0.36f * 0.5f;
    run.drive = p.ringModDrive * 0.01f;
    run.inGain = mode == SarvoPro_MixerFilterRingmod::kModeLpPlusHp ? dbToGain(-3.0f) : dbToGain(p.signalAtt);
    run.outGain = 1.0f / run.inGain;
    if (mode == SarvoPro_MixerFilterRingmod::kModeLpHp)
        cascade.core.setShape(p.dampBias + 1.42f, clampf(dbToGain(p.sinhScale), 1e-6f, 1e30f),
                              clampf(dbToGain(p.tanhScale + 6.0f), 1e-6f, 1e30f));
    else if (mode == SarvoPro_MixerFilterRingmod::kModeBp)
        spread.core.setShape(p.dampBias + 1.06f, clampf(dbToGain(p.sinhScale + 8.5f), 1e-6f, 1e30f),
                             clampf(dbToGain(p.tanhScale), 1e-6f, 1e30f));
    run.stabilized = p.behavior == 0;
    run.analogRing = p.ringModMode == 1;
    const float blend = p.kBlend * 0.01f;

    // 8: modulation sources.
    run.envSource = io.envelopeSource[p.envSource == 0 ? 0 : 1];
    run.modBase = 4 * firstSubBlock;
    for (int l = 0; l < 4; ++l)
    {
        run.fBlend[l] = blend;
        run.fOffset[l] = -0.04f;
        run.fGain[l] = -6.0f;
        run.fTilt[l] = p.signalTilt;
    }
    for (int l = 0; l < 2; ++l)
    {
        run.dBlend[l] = blend;
        run.dOffset[l] = -0.04;
        run.dGain[l] = -6.0;
        run.dTilt[l] = p.signalTilt;
    }
    return true;
}

void SarvoPro_MixerFilterRingmodVoice::loadModulation(SliceRun& run, int g)
{
    const SarvoPro_MixerFilterRingmodSlice& io = *run.io;
    run.m1 = modValue(io, run.p->fm1Source, run.modBase + g);
    run.m2 = modValue(io, run.p->fm2Source, run.modBase + g);
    run.env = modValue(io, run.envSource, run.modBase + g);
    run.key = modValue(io, run.p->keySource, run.modBase + g);
}

float SarvoPro_MixerFilterRingmodVoice::mixSample(SliceRun& run, int os)
{
    const Data& p = *run.p;
    const ModeConstants& mc = *run.mc;
    const float osc1 = run.upA[2 * os], osc2 = run.upA[2 * os + 1];
    const float sub = run.upB[2 * os], noise = run.upB[2 * os + 1];

    // 1: ramps.
    for (auto& s : smoothers)
        s.advance();
    const float rr = smoothers[kResonance].current;
    run.rr = rr;
    run.spreadValue = smoothers[kSpread].current;

    // 2: feedback low-pass of the previous filter output.
    filteredFeedback = feedbackLowpass[2].step(feedbackLowpass[1].step(feedbackLowpass[0].step(prevFilterOut)));

    // 10 (of the slice set-up): filter FM input.
    float fm = 0.0f;
    switch (p.filterFmSource)
    {
    case 0:
        fm = osc1;
        break;
    case 1:
        fm = filteredFeedback;
        break;
    case 2:
        fm = noise;
        break;
    case 3:
        fm = osc2;
        break;
    case 4:
        fm = sub;
        break;
    case 5:
        fm = osc1 + osc2;
        break;
    case 6:
        fm = osc1 + sub;
        break;
    case 7:
        fm = osc2 + sub;
        break;
    case 8:
        fm = osc1 + osc2 + sub;
        break;
    case 9:
        fm = tapMixer;
        break;
    case 10:
        fm = tapMixerFeedback;
        break;
    default:
        break;
    }
    const float fmScale = p.filterFmSource == 1 ? run.fmDepth * (2.0f - rr) : run.fmDepth;

    // 3-4: cutoff note.
    float n = p.fm1Depth * run.m1 + (smoothers[kCutoff].current - 12.0f) + p.fm2Depth * run.m2 +
              (run.key + 1.0f - 0.9375f) * smoothers[kKeyFollow].current + p.envDepth * run.env + fm * fmScale +
              mc.cutoffOffset;
    if (run.stabilized && rr >= mc.bendThreshold) n += (rr - mc.bendThreshold) / mc.bendSpan * mc.bendAmount;
    run.n = clampf(n, 10.0f, 160.0f);

    // 5: ring modulation of input 2 (a) by input 1 (b).
    float b;
    switch (p.ringModIn1)
    {
    case 1:
        b = osc2;
        break;
    case 2:
        b = sub;
        break;
    case 3:
        b = osc1 + osc2;
        break;
    case 4:
        b = osc1 + sub;
        break;
    case 5:
        b = filteredFeedback + 1.0f;
        break;
    default:
        b = osc1;
        break;
    }
    const float a = p.ringModIn2 == 1 ? osc2 : (p.ringModIn2 == 2 ? sub : osc1);
    // A ring level held at 0 makes the product inaudible; its inputs are finite.
    const float ring = run.ringSilent ? 0.0f : (run.analogRing ? ringAnalog(a, b, run.drive) : b * a);

    // 6: mix.
    return smoothers[kOsc1].current * osc1 + smoothers[kOsc2].current * osc2 + smoothers[kSub].current * sub +
           smoothers[kNoise].current * noise + smoothers[kRing].current * ring;
}

float SarvoPro_MixerFilterRingmodVoice::stateVariableInput(float mix)
{
    const float fb = clipFeedback.scaledClip(smoothers[kFeedback].current * filteredFeedback, 1.0f, 0.5f);
    const float m = clipMain.scaledClip(mix, 2.0f, 0.75f);
    tapMixerFeedback = m;
    tapMixer = m + fb;
    return m + fb;
}

void SarvoPro_MixerFilterRingmodVoice::countSolve(int iterations)
{
    iterationSum += iterations;
    iterationMax = iterations > iterationMax ? iterations : iterationMax;
    ++solveCount;
}

float SarvoPro_MixerFilterRingmodVoice::newtonSample(SliceRun& run, float mix, int j)
{
    using NetF = SliceRun::NetF;
    using NetD = SliceRun::NetD;
    const int stages = run.stages;
    const float n = run.n, rr = run.rr;
    const float g6 = smoothers[kFeedback].current;
    const float fbIn = 0.707f * g6 * SvfMath::fastTanhNet(2.0f * filteredFeedback);
    const float fb = clipFeedback.scaledClip(fbIn, 1.0f, 0.5f);
    tapMixerFeedback = mix;
    tapMixer = mix + fb;
    const float x = (mix + fb) * run.inGain;

    const bool update = run.fmDepth != 0.0f || (j & 3) == 0;
    const float h = 18.0f + (n - 30.0f) * run.spreadValue;
    const float qH = 0.5f * rr + 0.1875f;
    const float qL = 0.75f * rr;
    float y = 0.0f;
    if (stages == 1 || stages == 2)
    {
        NetF::Vec& fNotes = run.fNotes;
        NetF::Vec& fQ = run.fQ;
        if (update)
        {
            if (stages == 1)
            {
                fNotes[0] = fNotes[1] = h;
                fNotes[2] = fNotes[3] = n;
                fQ[0] = 0.1875f;
                fQ[1] = qH;
                fQ[2] = 0.375f;
                fQ[3] = qL;
            }
            else
            {
                fNotes[0] = fNotes[1] = fNotes[2] = h;
                fNotes[3] = n;
                fQ[0] = fQ[1] = 0.1875f;
                fQ[2] = qH;
                fQ[3] = 0.375f;
            }
            travellerF.coefficients(fNotes, fQ, run.fBlend, run.fOffset, run.fGain, run.fTilt);
        }
        NetF::Vec v, m;
        // High-pass sections take their input at the middle node, low-pass ones at both ends.
        const float in[4] = {x, prevF[0], prevF[1], prevF[2]};
        for (int l = 0; l < 4; ++l)
        {
            const bool hp = stages == 1 ? l < 2 : l < 3;
            v[l] = hp ? 0.0f : in[l];
            m[l] = hp ? in[l] : 0.0f;
        }
        const NetF::Vec o = travellerF.solve(v, m);
        countSolve(travellerF.iterations);
        for (int l = 0; l < 4; ++l)
            prevF[l] = o[l];
        y = o[3];
    }
    if (stages == 0 || stages == 2)
    {
        NetD::Vec& dNotes = run.dNotes;
        NetD::Vec& dQ = run.dQ;
        if (update)
        {
            if (stages == 0)
            {
                dNotes[0] = h;
                dQ[0] = qH;
            }
            else
            {
                dNotes[0] = n;
                dQ[0] = 0.375;
            }
            dNotes[1] = n;
            dQ[1] = qL;
            travellerD.coefficients(dNotes, dQ, run.dBlend, run.dOffset, run.dGain, run.dTilt);
        }
        NetD::Vec v, m;
        if (stages == 0)
        {
            v[0] = 0.0;
            m[0] = x;
        }
        else
        {
            v[0] = prevF[3];
            m[0] = 0.0;
        }
        v[1] = prevD[0];
        m[1] = 0.0;
        const NetD::Vec o = travellerD.solve(v, m);
        countSolve(travellerD.iterations);
        prevD[0] = o[0];
        prevD[1] = o[1];
        y = static_cast<float>(o[1]);
    }
    return y * run.outGain;
}

void SarvoPro_MixerFilterRingmodVoice::endSample(SliceRun& run, int os, float y, float result)
{
    prevFilterOut = y;
    run.down[2 * os] = result;
    run.down[2 * os + 1] = 0.0f;
}

void SarvoPro_MixerFilterRingmodVoice::endSlice(SliceRun& run)
{
    alignas(16) float spare[kMaxSlice];
    overA.downsample_DeInterleave(run.out, spare, run.down, run.N, run.F);
    jump = 0;
    resetRequest = 0;
}

void SarvoPro_MixerFilterRingmodVoice::render(const Data& p, std::int32_t firstSubBlock,
                                              std::int32_t numSubBlocks,
                                              const SarvoPro_MixerFilterRingmodSlice& io)
{
    SliceRun run;
    if (!beginSlice(p, firstSubBlock, numSubBlocks, io, run)) return;
    const int mode = run.mode;
    int os = 0; // oversampled sample index within the slice
    for (int g = 0; g < run.N / kModStep; ++g)
    {
        loadModulation(run, g);
        for (int j = 0; j < kModStep * run.F; ++j, ++os)
        {
            const float mix = mixSample(run, os);
            // 7-10: feedback, filter input, filter, output.
            float y, result;
            if (mode == SarvoPro_MixerFilterRingmod::kModeLpHp)
            {
                const float x = stateVariableInput(mix);
                cascade.coefficients(run.n, run.rr, run.spreadValue);
                y = cascade.step(x * run.inGain) * run.outGain;
                countSolve(cascade.core.lastIterations);
                result = 0.6f * y;
            }
            else if (mode == SarvoPro_MixerFilterRingmod::kModeBp)
            {
                const float x = stateVariableInput(mix);
                y = spread.process(run.n, run.rr, run.spreadValue, x, run.inGain);
                countSolve(spread.core.lastIterations);
                result = 0.6f * y;
            }
            else
            {
                y = newtonSample(run, mix, j);
                result = 0.6f * clipMain.scaledClip(y, 2.0f, 0.75f);
            }
            endSample(run, os, y, result);
        }
    }
    endSlice(run);
}

bool SarvoPro_MixerFilterRingmodVoice::sharesCore(const Data& p, const SarvoPro_MixerFilterRingmodSlice& io,
                                                  const Data& first,
                                                  const SarvoPro_MixerFilterRingmodSlice& firstIo)
{
    return p.vcfMode == SarvoPro_MixerFilterRingmod::kModeLpHp && p.stages <= 0 &&
           first.vcfMode == SarvoPro_MixerFilterRingmod::kModeLpHp && first.stages <= 0 &&
           io.sampleRate == firstIo.sampleRate;
}

void SarvoPro_MixerFilterRingmodVoice::renderGroup(SarvoPro_MixerFilterRingmodVoice* const* voices,
                                                   const Data* const* params,
                                                   const SarvoPro_MixerFilterRingmodSlice* const* io,
                                                   std::int32_t count, std::int32_t firstSubBlock,
                                                   std::int32_t numSubBlocks)
{
    // Voices that cannot share a core with the first one waiting render alone.
    for (std::int32_t base = 0; base < count; base += kMaxGroup)
    {
        const int chunk = count - base < kMaxGroup ? count - base : kMaxGroup;
        bool done[kMaxGroup] = {};
        for (int lead = 0; lead < chunk; ++lead)
        {
            if (done[lead]) continue;
            int members[kGroupLanes];
            int size = 0;
            for (int v = lead; v < chunk && size < kGroupLanes; ++v)
                if (!done[v] && sharesCore(*params[base + v], *io[base + v], *params[base + lead], *io[base + lead]))
                    members[size++] = base + v;
            if (size < 2)
            {
                voices[base + lead]->render(*params[base + lead], firstSubBlock, numSubBlocks, *io[base + lead]);
                done[lead] = true;
                continue;
            }
            for (int k = 0; k < size; ++k)
                done[members[k] - base] = true;
            renderSharedCore(voices, params, io, members, size, firstSubBlock, numSubBlocks);
        }
    }
}

void SarvoPro_MixerFilterRingmodVoice::renderSharedCore(SarvoPro_MixerFilterRingmodVoice* const* voices,
                                                        const Data* const* params,
                                                        const SarvoPro_MixerFilterRingmodSlice* const* io,
                                                        const int* members, int size, std::int32_t firstSubBlock,
                                                        std::int32_t numSubBlocks)
{
    constexpr int kOut = CascadeBank::kOutputLane;
    SarvoPro_MixerFilterRingmodVoice* group[kGroupLanes];
    SliceRun runs[kGroupLanes];
    int lanes = 0;
    for (int k = 0; k < size; ++k)
    {
        SarvoPro_MixerFilterRingmodVoice* voice = voices[members[k]];
        if (!voice->beginSlice(*params[members[k]], firstSubBlock, numSubBlocks, *io[members[k]], runs[lanes]))
            continue;
        group[lanes++] = voice;
    }
    if (lanes == 0) return;

    // Lane l of the shared core is the output lane of voice l's own core, moved in for the
    // slice and back after it; lanes without a voice stay at rest.
    SvfCore core;
    for (int l = 0; l < lanes; ++l)
        SvfCore::copyLane(group[l]->cascade.core, kOut, core, l);
    for (int l = lanes; l < SvfCore::kLanes; ++l)
        SvfCore::copyLane(group[0]->cascade.core, kOut, core, l);
    for (int l = lanes; l < SvfCore::kLanes; ++l)
        core.clearLane(l);

    using SvfSimd::F4;
    alignas(16) float wL[SvfCore::kLanes] = {}, wH[SvfCore::kLanes] = {};
    const int N = runs[0].N, F = runs[0].F;
    int os = 0;
    for (int g = 0; g < N / kModStep; ++g)
    {
        for (int l = 0; l < lanes; ++l)
            group[l]->loadModulation(runs[l], g);
        for (int j = 0; j < kModStep * F; ++j, ++os)
        {
            SvfCore::Vec in{};
            for (int l = 0; l < lanes; ++l)
            {
                SarvoPro_MixerFilterRingmodVoice& voice = *group[l];
                SliceRun& run = runs[l];
                const float x = voice.stateVariableInput(voice.mixSample(run, os));
                CascadeBank& bank = voice.cascade;
                bank.coefficients(run.n, run.rr, run.spreadValue);
                core.G[l] = bank.core.G[kOut];
                core.c[l] = bank.core.c[kOut];
                core.A[l] = bank.core.A[kOut];
                wL[l] = bank.wL;
                wH[l] = bank.wH;
                in[l] = x * run.inGain;
            }
            core.solve(in);
            const F4 hL = dcStep4(core.dc[0], F4::load(core.LP.v));
            const F4 hH = dcStep4(core.dc[2], F4::load(core.HP.v));
            alignas(16) float out[SvfCore::kLanes];
            (F4::load(wH) * hH + F4::load(wL) * hL).store(out);
            for (int l = 0; l < lanes; ++l)
            {
                SarvoPro_MixerFilterRingmodVoice& voice = *group[l];
                voice.countSolve(core.lastIterations);
                if (core.lastResetLanes & (1u << l)) ++voice.cascade.core.laneResets;
                const float y = out[l] * runs[l].outGain;
                voice.endSample(runs[l], os, y, 0.6f * y);
            }
        }
    }
    for (int l = 0; l < lanes; ++l)
    {
        CascadeBank& bank = group[l]->cascade;
        SvfCore::copyLane(core, l, bank.core, kOut);
        group[l]->endSlice(runs[l]);
    }
}
