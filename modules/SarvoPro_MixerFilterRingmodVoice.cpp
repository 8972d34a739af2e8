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

void SarvoPro_MixerFilterRingmodVoice::render(const Data& p, std::int32_t firstSubBlock,
                                              std::int32_t numSubBlocks,
                                              const SarvoPro_MixerFilterRingmodSlice& io)
{
    iterationSum = 0;
    iterationMax = 0;
    solveCount = 0;
    if (numSubBlocks < 1 || firstSubBlock < 0 || firstSubBlock + numSubBlocks > kMaxSubBlocks) return;
    const int N = kSubBlock * numSubBlocks;
    const int first = kSubBlock * firstSubBlock;
    float* out = io.output + first;
    const int mode = p.vcfMode;
    if (mode < 0 || mode > 2)
    {
        // The mode list has room for two more filters that do not exist; they are silent.
        for (int i = 0; i < N; ++i)
            out[i] = 0.0f;
        return;
    }

    // 1-3: factor, pending reset, up-sampling.
    const int F = oversamplingFactor(io.sampleRate);
    if (resetRequest) reset();
    alignas(16) float upA[2 * kMaxFactor * kMaxSlice];
    alignas(16) float upB[2 * kMaxFactor * kMaxSlice];
    alignas(16) float down[2 * kMaxFactor * kMaxSlice];
    alignas(16) float spare[kMaxSlice];
    overA.upsample_Interleave(upA, io.input[0] + first, io.input[1] + first, N, F);

    // 4: filter objects for the oversampled rate.
    const float fs = static_cast<float>(F) * io.sampleRate;
    if (fs != filterRate) setupRate(fs);

    // 5: stage bookkeeping.
    const int stages = p.stages < 0 ? 0 : (p.stages > 2 ? 2 : p.stages);
    spread.setStages(stages);
    cascade.cascadeMode = stages;

    // 6: ramps over the slice at the oversampled rate.
    const ModeConstants& mc = kModes[mode];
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
    const bool ringSilent = silent(kRing);
    const bool ringReadsSub = p.ringModIn1 == 2 || p.ringModIn1 == 4 || p.ringModIn2 == 2;
    const bool fmReadsSubOrNoise =
        p.filterFmDepth != 0.0f && (p.filterFmSource == 2 || p.filterFmSource == 4 ||
                                    (p.filterFmSource >= 6 && p.filterFmSource <= 8));
    if (silent(kSub) && silent(kNoise) && (ringSilent || !ringReadsSub) && !fmReadsSubOrNoise)
        std::fill_n(upB, 2 * F * N, 0.0f);
    else
        overB.upsample_Interleave(upB, io.input[2] + first, io.input[3] + first, N, F);

    // 7: per-slice constants.
    const float fmDepth = p.filterFmDepth * 0.36f * 0.5f;
    const float drive = p.ringModDrive * 0.01f;
    const float inGain =
        mode == SarvoPro_MixerFilterRingmod::kModeLpPlusHp ? dbToGain(-3.0f) : dbToGain(p.signalAtt);
    const float outGain = 1.0f / inGain;
    if (mode == SarvoPro_MixerFilterRingmod::kModeLpHp)
        cascade.core.setShape(p.dampBias + 1.42f, clampf(dbToGain(p.sinhScale), 1e-6f, 1e30f),
                              clampf(dbToGain(p.tanhScale + 6.0f), 1e-6f, 1e30f));
    else if (mode == SarvoPro_MixerFilterRingmod::kModeBp)
        spread.core.setShape(p.dampBias + 1.06f, clampf(dbToGain(p.sinhScale + 8.5f), 1e-6f, 1e30f),
                             clampf(dbToGain(p.tanhScale), 1e-6f, 1e30f));
    const bool stabilized = p.behavior == 0;
    const bool analogRing = p.ringModMode == 1;
    const float blend = p.kBlend * 0.01f;

    // 8: modulation sources.
    const std::int32_t envSource = io.envelopeSource[p.envSource == 0 ? 0 : 1];
    const int modBase = 4 * firstSubBlock;

    using NetF = TravellerNetwork<float, 4>;
    using NetD = TravellerNetwork<double, 2>;
    NetF::Vec fNotes, fQ, fBlend, fOffset, fGain, fTilt;
    NetD::Vec dNotes, dQ, dBlend, dOffset, dGain, dTilt;
    for (int l = 0; l < 4; ++l)
    {
        fBlend[l] = blend;
        fOffset[l] = -0.04f;
        fGain[l] = -6.0f;
        fTilt[l] = p.signalTilt;
    }
    for (int l = 0; l < 2; ++l)
    {
        dBlend[l] = blend;
        dOffset[l] = -0.04;
        dGain[l] = -6.0;
        dTilt[l] = p.signalTilt;
    }

    int os = 0; // oversampled sample index within the slice
    for (int g = 0; g < N / kModStep; ++g)
    {
        const float m1 = modValue(io, p.fm1Source, modBase + g);
        const float m2 = modValue(io, p.fm2Source, modBase + g);
        const float env = modValue(io, envSource, modBase + g);
        const float key = modValue(io, p.keySource, modBase + g);

        for (int j = 0; j < kModStep * F; ++j, ++os)
        {
            const float osc1 = upA[2 * os], osc2 = upA[2 * os + 1];
            const float sub = upB[2 * os], noise = upB[2 * os + 1];

            // 1: ramps.
            for (auto& s : smoothers)
                s.advance();
            const float rr = smoothers[kResonance].current;
            const float spreadValue = smoothers[kSpread].current;

            // 2: feedback low-pass of the previous filter output.
            filteredFeedback =
                feedbackLowpass[2].step(feedbackLowpass[1].step(feedbackLowpass[0].step(prevFilterOut)));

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
            const float fmScale = p.filterFmSource == 1 ? fmDepth * (2.0f - rr) : fmDepth;

            // 3-4: cutoff note.
            float n = p.fm1Depth * m1 + (smoothers[kCutoff].current - 12.0f) + p.fm2Depth * m2 +
                      (key + 1.0f - 0.9375f) * smoothers[kKeyFollow].current + p.envDepth * env +
                      fm * fmScale + mc.cutoffOffset;
            if (stabilized && rr >= mc.bendThreshold)
                n += (rr - mc.bendThreshold) / mc.bendSpan * mc.bendAmount;
            n = clampf(n, 10.0f, 160.0f);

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
            const float ring = ringSilent ? 0.0f : (analogRing ? ringAnalog(a, b, drive) : b * a);

            // 6: mix.
            const float mix = smoothers[kOsc1].current * osc1 + smoothers[kOsc2].current * osc2 +
                              smoothers[kSub].current * sub + smoothers[kNoise].current * noise +
                              smoothers[kRing].current * ring;

            // 7-10: feedback, filter input, filter, output.
            const float g6 = smoothers[kFeedback].current;
            float y = 0.0f, result;
            if (mode != SarvoPro_MixerFilterRingmod::kModeLpPlusHp)
            {
                const float fb = clipFeedback.scaledClip(g6 * filteredFeedback, 1.0f, 0.5f);
                const float m = clipMain.scaledClip(mix, 2.0f, 0.75f);
                tapMixerFeedback = m;
                tapMixer = m + fb;
                const float x = m + fb;
                if (mode == SarvoPro_MixerFilterRingmod::kModeLpHp)
                {
                    cascade.coefficients(n, rr, spreadValue);
                    y = cascade.step(x * inGain) * outGain;
                    iterationSum += cascade.core.lastIterations;
                    iterationMax = cascade.core.lastIterations > iterationMax ? cascade.core.lastIterations
                                                                              : iterationMax;
                }
                else
                {
                    y = spread.process(n, rr, spreadValue, x, inGain);
                    iterationSum += spread.core.lastIterations;
                    iterationMax =
                        spread.core.lastIterations > iterationMax ? spread.core.lastIterations : iterationMax;
                }
                ++solveCount;
                result = 0.6f * y;
            }
            else
            {
                const float fbIn = 0.707f * g6 * SvfMath::fastTanhNet(2.0f * filteredFeedback);
                const float fb = clipFeedback.scaledClip(fbIn, 1.0f, 0.5f);
                tapMixerFeedback = mix;
                tapMixer = mix + fb;
                const float x = (mix + fb) * inGain;

                const bool update = fmDepth != 0.0f || (j & 3) == 0;
                const float h = 18.0f + (n - 30.0f) * spreadValue;
                const float qH = 0.5f * rr + 0.1875f;
                const float qL = 0.75f * rr;
                const auto countSolve = [this](int it)
                {
                    iterationSum += it;
                    iterationMax = it > iterationMax ? it : iterationMax;
                    ++solveCount;
                };
                if (stages == 1 || stages == 2)
                {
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
                        travellerF.coefficients(fNotes, fQ, fBlend, fOffset, fGain, fTilt);
                    }
                    NetF::Vec v, m;
                    // High-pass sections take their input at the middle node, low-pass ones at
                    // both ends.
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
                        travellerD.coefficients(dNotes, dQ, dBlend, dOffset, dGain, dTilt);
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
                y *= outGain;
                result = 0.6f * clipMain.scaledClip(y, 2.0f, 0.75f);
            }
            prevFilterOut = y;
            down[2 * os] = result;
            down[2 * os + 1] = 0.0f;
        }
    }
    overA.downsample_DeInterleave(out, spare, down, N, F);
    jump = 0;
    resetRequest = 0;
}
