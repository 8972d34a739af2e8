#include "modules/SarvoPro_MixerFilterRingmodVoice.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/FilterFrontLanes.h"
#include "modules/SarvoPro_MixerFilterRingmodImpl.h"
#include "modules/SvfMath.h"
#include "modules/SvfSimd.h"
#include "modules/TravellerNewton.h"
#include "simd/SimdKernels.h"

// The grouped front copies the voice's ramps row by row: both lists keep one order.
namespace
{
using FilterVoice = SarvoPro_MixerFilterRingmodVoice;
using Simd::F4;
using Simd::I4;
constexpr bool sameRow(FilterFrontLanes::Row row, FilterVoice::Smoother smoother)
{
    return static_cast<int>(row) == static_cast<int>(smoother);
}
static_assert(sameRow(FilterFrontLanes::kNumRows, FilterVoice::kNumSmoothers));
static_assert(sameRow(FilterFrontLanes::kOsc1, FilterVoice::kOsc1) && sameRow(FilterFrontLanes::kOsc2, FilterVoice::kOsc2) &&
              sameRow(FilterFrontLanes::kSub, FilterVoice::kSub) && sameRow(FilterFrontLanes::kNoise, FilterVoice::kNoise) &&
              sameRow(FilterFrontLanes::kRing, FilterVoice::kRing) &&
              sameRow(FilterFrontLanes::kFeedback, FilterVoice::kFeedback) &&
              sameRow(FilterFrontLanes::kCutoff, FilterVoice::kCutoff) &&
              sameRow(FilterFrontLanes::kKeyFollow, FilterVoice::kKeyFollow) &&
              sameRow(FilterFrontLanes::kSpread, FilterVoice::kSpread) &&
              sameRow(FilterFrontLanes::kResonance, FilterVoice::kResonance));
} // namespace

using SvfMath::dbToGain;

// The LP+HP pairs' feedback and filter inputs of eight voices in AVX registers
// (FilterCoresAvx2.cpp), for renderNetworkPairs: lane by lane what its SSE2 registers give
// (the feedback takes all eight lanes whatever `count` says).
void networkFeedbackAvx2(const float* level, const float* filtered, float* feedback, int count);
void networkInputsAvx2(const float* mix, const float* clipped, const float* gain, float* tapMixFeedback,
                       float* tapMix, const float* highPass, const float* previous, float* ends, float* middles);

// The grouped front's steps of each register path over the first 4 x `registers` lanes: the
// SSE2 forms on that many registers, the AVX2 ones on all eight lanes in one register (a
// slice whose voices fill one SSE2 register takes the SSE2 entry on every path).
struct SarvoPro_MixerFilterRingmodVoice::FrontKernels
{
    std::uint32_t (*step)(FilterFrontLanes& a, int registers, int at);
    void (*ring)(FilterFrontLanes& a, int registers);
    void (*mix)(FilterFrontLanes& a, int registers);
    void (*holdNote)(FilterFrontLanes& a, int registers);
    void (*turnSources)(const FilterFrontLanes& a, int registers, int at, int frames, float* sources);
    void (*mixAhead)(FilterFrontLanes& a, int registers, const float* sources, bool ring, float* mix,
                     float* fm);
    std::uint32_t (*stepFeedback)(FilterFrontLanes& a, int registers, const float* fm);
    // The LP+HP pairs' feedback of the first `count` voices: 0.707 x level x tanh(2 x filtered).
    void (*networkFeedback)(const float* level, const float* filtered, float* feedback, int count);
    // The LP+HP pairs' filter inputs of all eight voices, where the path has them in one
    // register (networkInputsAvx2); the caller's four-lane loop otherwise.
    void (*networkInputs)(const float* mix, const float* clipped, const float* gain, float* tapMixFeedback,
                          float* tapMix, const float* highPass, const float* previous, float* ends,
                          float* middles);

    static void networkFeedbackSse2(const float* level, const float* filtered, float* feedback, int count)
    {
        for (int v = 0; v < count; v += 4)
        {
            using SvfSimd::F4;
            const F4 g6 = F4::load(level + v);
            const F4 t = SvfSimd::fastTanhNet(F4(2.0f) * F4::load(filtered + v));
            (F4(0.707f) * g6 * t).store(feedback + v);
        }
    }
    static constexpr FrontKernels sse2()
    {
        return {&stepFilterFrontSse2,    &ringFilterFrontSse2, &mixFilterFrontSse2,
                &holdFrontNoteSse2,      &turnFrontSources,    &mixAheadSse2,
                &stepFilterFeedbackSse2, &networkFeedbackSse2, nullptr};
    }
    static constexpr FrontKernels avx2()
    {
        return {[](FilterFrontLanes& a, int, int at) { return stepFilterFrontAvx2(a, at); },
                [](FilterFrontLanes& a, int) { ringFilterFrontAvx2(a); },
                [](FilterFrontLanes& a, int) { mixFilterFrontAvx2(a); },
                [](FilterFrontLanes& a, int) { holdFrontNoteAvx2(a); },
                [](const FilterFrontLanes& a, int, int at, int frames, float* sources)
                { turnFrontSourcesAvx2(a, at, frames, sources); },
                &mixAheadAvx2,
                &stepFilterFeedbackAvx2,
                &networkFeedbackAvx2,
                &networkInputsAvx2};
    }
};

namespace
{
using FrontKernels = SarvoPro_MixerFilterRingmodVoice::FrontKernels;
constexpr Simd::Kernels<FrontKernels> kFrontKernels{FrontKernels::sse2(),
                                                    [] { return FrontKernels::avx2(); }};

// The front kernels of a slice whose lanes fill `registers` SSE2 registers: the process's
// path where they fill two, SSE2 where one holds them.
const FrontKernels& frontKernels(int registers)
{
    return registers == 2 ? kFrontKernels.inUse() : kFrontKernels[Simd::Path::sse2];
}

// The packed LP+HP solves of each path (the states stay packed only on the wide paths, see
// NetworkSolvePlan::pack, so the SSE2 entry has none).
struct PackedKernels
{
    using Net = TravellerNetwork<float, 4>;
    using Solve = void (*)(PackedNetworks* packed, Net* const* nets, const Net::Vec* const* ends,
                           const Net::Vec* const* middles, Net::Vec* const* outs);
    // Two-lane networks: one quad (packed[0]), and two quads in one loop (packed[0..1]).
    Solve twoLaneQuad;
    Solve twoLaneQuads;
    // Two pairs of whole networks (packed[0..1]).
    Solve pairs;

    template <int Quads>
    static void twoLaneAvx2(PackedNetworks* packed, Net* const* nets, const Net::Vec* const* ends,
                            const Net::Vec* const* middles, Net::Vec* const* outs)
    {
        travellerSolveTwoLanePackedAvx2(Quads, packed, nets, ends, middles, outs);
    }
    static void pairsAvx2(PackedNetworks* packed, Net* const* nets, const Net::Vec* const* ends,
                          const Net::Vec* const* middles, Net::Vec* const* outs)
    {
        travellerSolvePairsPackedAvx2(2, packed, nets, ends, middles, outs);
    }
    static constexpr PackedKernels avx2() { return {&twoLaneAvx2<1>, &twoLaneAvx2<2>, &pairsAvx2}; }
    // Both quads of two-lane networks in one sixteen-lane register.
    static constexpr PackedKernels avx512()
    {
        return {&twoLaneAvx2<1>, &travellerSolveTwoLanePackedAvx512, &pairsAvx2};
    }
};

constexpr Simd::Kernels<PackedKernels> kPackedKernels{PackedKernels{nullptr, nullptr, nullptr},
                                                      [] { return PackedKernels::avx2(); },
                                                      [] { return PackedKernels::avx512(); }};
} // namespace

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

// A source's row of 16 values in the slice's modulation, or a row of zeros where the
// source does not exist.
alignas(16) constexpr float kNoModulation[16] = {};
inline const float* modRow(const SarvoPro_MixerFilterRingmodSlice& io, std::int32_t source)
{
    if (!io.modulation || source < 0 || source >= io.numModSources) return kNoModulation;
    return io.modulation + source * 16;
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
    constexpr std::uint32_t kNoiseBit = SarvoPro_OscSection::kNoiseChannel;
    // A level held at silence for the whole slice: its ramp starts there or the note jumps.
    const auto held = [this](int k, float level)
    { return mixerGain(level) == 0.0f && (smoothers[k].current == 0.0f || jump || resetRequest); };
    std::uint32_t read = 0;
    if (!held(kOsc1, p.osc1Gain)) read |= kOsc1Bit;
    if (!held(kOsc2, p.osc2Gain)) read |= kOsc2Bit;
    if (!held(kSub, p.subOscGain)) read |= kSubBit;
    if (!held(kNoise, p.noiseGain)) read |= kNoiseBit;
    if (!held(kRing, p.ringmodGain))
    {
        constexpr std::uint32_t kIn1[6] = {kOsc1Bit, kOsc2Bit, kSubBit, kOsc1Bit | kOsc2Bit, kOsc1Bit | kSubBit, 0};
        read |= p.ringModIn1 >= 0 && p.ringModIn1 <= 5 ? kIn1[p.ringModIn1] : kOsc1Bit;
        read |= p.ringModIn2 == 1 ? kOsc2Bit : (p.ringModIn2 == 2 ? kSubBit : kOsc1Bit);
    }
    if (p.filterFmDepth != 0.0f)
    {
        constexpr std::uint32_t kFm[9] = {kOsc1Bit,
                                          0,
                                          kNoiseBit,
                                          kOsc2Bit,
                                          kSubBit,
                                          kOsc1Bit | kOsc2Bit,
                                          kOsc1Bit | kSubBit,
                                          kOsc2Bit | kSubBit,
                                          kOsc1Bit | kOsc2Bit | kSubBit};
        if (p.filterFmSource >= 0 && p.filterFmSource <= 8) read |= kFm[p.filterFmSource];
    }
    claimedUnheard = ~read & (kOsc1Bit | kOsc2Bit | kSubBit | kNoiseBit);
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
    travellerTail.clearState();
    travellerF.clearState();
    for (auto& lp : feedbackLowpass)
        lp.clear();
    for (float& v : prevF)
        v = 0.0f;
    prevTail[0] = prevTail[1] = 0.0f;
    overA.reset();
    overB.reset();
    prevFilterOut = 0.0f;
    filteredFeedback = 0.0f;
    tapMixerFeedback = 0.0f;
    tapMixer = 0.0f;
    clipMain.reset();
    clipFeedback.reset();
    outputDc.clear();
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
    render(AM_SharedCell::snapshot(*static_cast<const Data*>(entry->parameters)), *sliceStart, *sliceLength, io);
}

void SarvoPro_MixerFilterRingmodVoice::setupRate(float fs)
{
    cascade.rate = 0.0f; // a rate change always starts the banks from cleared states
    spread.rate = 0.0f;
    cascade.setup(fs);
    spread.setup(fs);
    travellerTail.setup(fs);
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
    prevTail[0] = prevTail[1] = 0.0f;
    prevFilterOut = filteredFeedback = tapMixer = tapMixerFeedback = 0.0f;
    filterRate = fs;
}

// One voice's slice between its set-up and the down-sampling of its output: render and
// renderGroup keep it on their stack.
struct SarvoPro_MixerFilterRingmodVoice::SliceRun
{
    using NetF = TravellerNetwork<float, 4>;

    const Data* p = nullptr;
    float* out = nullptr;
    int N = 0;
    int F = 1;
    int mode = 0;
    int stages = 0;
    const ModeConstants* mc = nullptr;
    bool ringSilent = false;
    // A feedback nobody hears in this slice (its level held at 0, and neither the filter FM
    // nor the ring modulator reading its low-pass): the low-pass steps only from oversampled
    // sample lowPassFrom on (0: every sample), and a clipper resting at zero is not stepped
    // (it would give zeros: the filter input takes +0 in their place).
    bool feedbackClipRests = false;
    int lowPassFrom = 0;
    std::uint32_t movingSmoothers = 0; // bit k: smoother k ramps in this slice
    bool stabilized = false;
    bool analogRing = false;
    float fmDepth = 0.0f;
    float drive = 0.0f;
    float inGain = 1.0f;
    float outGain = 1.0f;
    const SarvoPro_MixerFilterRingmodSlice* io = nullptr;
    std::int32_t envSource = 0;
    // The rows of the filter FM 1 and 2, envelope and key sources from the slice's first
    // value on.
    const float* modRows[4] = {};
    // Modulation of the present group of kModStep host samples.
    float m1 = 0.0f, m2 = 0.0f, env = 0.0f, key = 0.0f;
    // Of the present oversampled sample: cutoff note, curved resonance, spread.
    float n = 0.0f, rr = 0.0f, spreadValue = 0.0f;
    NetF::Vec fNotes, fQ, fBlend, fOffset, fGain, fTilt;
    NetF::Vec tNotes, tQ, tBlend, tOffset, tGain, tTilt;
    // Where the slice's four input channels start, and (for an up-sampling left to the
    // group) whether the sub oscillator and noise are up-sampled.
    const float* const* input = nullptr;
    int first = 0;
    bool upsampleB = false;
    alignas(16) float upA[2 * kMaxFactor * kMaxSlice];
    alignas(16) float upB[2 * kMaxFactor * kMaxSlice];
    alignas(16) float down[2 * kMaxFactor * kMaxSlice];
};

namespace
{
std::atomic<bool> quietFeedbackChosen{true};
} // namespace

bool SarvoPro_MixerFilterRingmodVoice::chooseQuietFeedback(bool on)
{
    return quietFeedbackChosen.exchange(on, std::memory_order_relaxed);
}

// What voices stepped side by side do with the feedbacks nobody hears (see SliceRun): where
// every lane's is unheard, the front's low-pass steps from lowPassFrom on (the lanes render
// one slice length), and the feedback clippers are not stepped where every one of them rests.
// Otherwise every lane steps them, as it would with all of them heard.
struct SarvoPro_MixerFilterRingmodVoice::QuietFeedback
{
    int lowPassFrom = 0;
    bool allRest = false;

    QuietFeedback() = default;
    QuietFeedback(const SliceRun* runs, int count)
    {
        bool allWait = count > 0;
        allRest = count > 0;
        for (int l = 0; l < count; ++l)
        {
            allWait = allWait && runs[l].lowPassFrom > 0;
            allRest = allRest && runs[l].feedbackClipRests;
        }
        lowPassFrom = allWait ? runs[0].lowPassFrom : 0;
    }
    // Before the front of oversampled sample os.
    void beforeFront(FilterFrontLanes& front, int os) const { front.feedbackUnheard = os < lowPassFrom; }
};

bool SarvoPro_MixerFilterRingmodVoice::beginSlice(const Data& p, std::int32_t firstSubBlock, std::int32_t numSubBlocks,
                                                  const SarvoPro_MixerFilterRingmodSlice& io, SliceRun& run,
                                                  bool deferUpsampling)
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
    run.input = io.input;
    run.first = first;
    run.upsampleB = false;
    if (!deferUpsampling) overA.upsample_Interleave(run.upA, io.input[0] + first, io.input[1] + first, N, F);

    // 4: filter objects for the oversampled rate.
    const float fs = static_cast<float>(F) * io.sampleRate;
    if (fs != filterRate)
    {
        setupRate(fs);
        outputDc.setRate(io.sampleRate);
        outputDc.clear();
    }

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
    smoothers[kNoise].setTarget((unheard & 8u) ? 0.0f : mixerGain(p.noiseGain), L);
    smoothers[kRing].setTarget(mixerGain(p.ringmodGain), L);
    smoothers[kFeedback].setTarget(mixerGain(p.feedbackGain), L);
    smoothers[kCutoff].setTarget(p.cutoff, L);
    smoothers[kKeyFollow].setTarget(p.keyFollow * 0.64f, L);
    smoothers[kSpread].setTarget(p.mixSpread * 0.01f, L);
    smoothers[kResonance].setTarget(resonanceCurve(p.res, mc.curveK), L);
    // Increments hold for the whole slice: a ramp at rest is not stepped (adding 0 would
    // leave it as it is).
    run.movingSmoothers = 0;
    for (int k = 0; k < kNumSmoothers; ++k)
        if (smoothers[k].increment != 0.0f) run.movingSmoothers |= 1u << k;

    // Sources the slice cannot hear are not up-sampled: a mixer level held at 0 multiplies
    // them away, so zeros in their place give the same mix. The ring modulator and the
    // filter FM may still read the sub oscillator and the noise.
    const auto silent = [this](int k) { return smoothers[k].current == 0.0f && smoothers[k].increment == 0.0f; };
    run.ringSilent = silent(kRing);
    // The low-pass forgets where it started within kLowPassMemory samples (a start state off
    // by the whole signal is off by about 1e-12 of it there, far below the floats' rounding),
    // so an unheard one steps over the slice's last kLowPassMemory samples only, from the
    // state it was left in, and comes out of the slice within rounding of where stepping all
    // of them would have left it.
    const bool feedbackUnheard = silent(kFeedback) && p.filterFmSource != 1 &&
                                 (run.ringSilent || p.ringModIn1 != 5) &&
                                 quietFeedbackChosen.load(std::memory_order_relaxed);
    run.lowPassFrom = feedbackUnheard && F * N > kLowPassMemory ? F * N - kLowPassMemory : 0;
    const ClipMath::History<double> h = clipFeedback.history();
    run.feedbackClipRests = feedbackUnheard && h.x1 == 0.0 && h.x2 == 0.0 && h.P == 0.0 && h.D == 0.0;
    const bool ringReadsSub = p.ringModIn1 == 2 || p.ringModIn1 == 4 || p.ringModIn2 == 2;
    const bool fmReadsSubOrNoise = p.filterFmDepth != 0.0f && (p.filterFmSource == 2 || p.filterFmSource == 4 ||
                                                               (p.filterFmSource >= 6 && p.filterFmSource <= 8));
    if (silent(kSub) && silent(kNoise) && (run.ringSilent || !ringReadsSub) && !fmReadsSubOrNoise)
        std::fill_n(run.upB, 2 * F * N, 0.0f);
    else if (deferUpsampling)
        run.upsampleB = true;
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
    const int modBase = 4 * firstSubBlock;
    run.modRows[0] = modRow(io, p.fm1Source) + modBase;
    run.modRows[1] = modRow(io, p.fm2Source) + modBase;
    run.modRows[2] = modRow(io, run.envSource) + modBase;
    run.modRows[3] = modRow(io, p.keySource) + modBase;
    for (int l = 0; l < 4; ++l)
    {
        run.fBlend[l] = blend;
        run.fOffset[l] = -0.04f;
        run.fGain[l] = -6.0f;
        run.fTilt[l] = p.signalTilt;
    }
    for (int l = 0; l < 4; ++l)
    {
        run.tBlend[l] = blend;
        // The tail's idle lanes 2 and 3 take no tanh offset: at rest with no input their node
        // equations are then exactly zero on every register path. With the offset, a path that
        // fuses the iterations' products works the offset's term out a rounding apart from the
        // coefficient it cancels, those lanes drift, and a solve that carries them (a pair of
        // voices' tails) takes iterations a solve without them does not.
        run.tOffset[l] = l < 2 ? -0.04f : 0.0f;
        run.tGain[l] = -6.0f;
        run.tTilt[l] = p.signalTilt;
    }
    return true;
}

void SarvoPro_MixerFilterRingmodVoice::loadModulation(SliceRun& run, int g)
{
    run.m1 = run.modRows[0][g];
    run.m2 = run.modRows[1][g];
    run.env = run.modRows[2][g];
    run.key = run.modRows[3][g];
}

float SarvoPro_MixerFilterRingmodVoice::mixSample(SliceRun& run, int os)
{
    const Data& p = *run.p;
    const ModeConstants& mc = *run.mc;
    const float osc1 = run.upA[2 * os], osc2 = run.upA[2 * os + 1];
    const float sub = run.upB[2 * os], noise = run.upB[2 * os + 1];

    // 1: ramps.
    for (std::uint32_t m = run.movingSmoothers; m != 0; m &= m - 1u)
        smoothers[__builtin_ctz(m)].advance();
    const float rr = smoothers[kResonance].current;
    run.rr = rr;
    run.spreadValue = smoothers[kSpread].current;

    // 2: feedback low-pass of the previous filter output (where it is heard, or where it must
    // come out of the slice as it would have).
    if (os >= run.lowPassFrom)
        filteredFeedback =
            feedbackLowpass[2].step(feedbackLowpass[1].step(feedbackLowpass[0].step(prevFilterOut)));

    // 10 (of the slice set-up): filter FM input.
    const float fm =
        filterFmInput(p.filterFmSource, osc1, osc2, sub, noise, filteredFeedback, tapMixer, tapMixerFeedback);
    const float fmScale = p.filterFmSource == 1 ? run.fmDepth * (2.0f - rr) : run.fmDepth;

    // 3-4: cutoff note.
    float n = cutoffNote(p.fm1Depth, run.m1, smoothers[kCutoff].current, p.fm2Depth, run.m2, run.key,
                         smoothers[kKeyFollow].current, p.envDepth, run.env, fm, fmScale, mc.cutoffOffset);
    if (run.stabilized && rr >= mc.bendThreshold) n += (rr - mc.bendThreshold) / mc.bendSpan * mc.bendAmount;
    run.n = clampf(n, 10.0f, 160.0f);

    // 5-6: ring modulation and mix.
    const float ring = ringSample(run, osc1, osc2, sub, filteredFeedback);
    return smoothers[kOsc1].current * osc1 + smoothers[kOsc2].current * osc2 + smoothers[kSub].current * sub +
           smoothers[kNoise].current * noise + smoothers[kRing].current * ring;
}

float SarvoPro_MixerFilterRingmodVoice::ringSample(const SliceRun& run, float osc1, float osc2, float sub,
                                                   float feedback)
{
    // A ring level held at 0 makes the product inaudible; its inputs are finite.
    if (run.ringSilent) return 0.0f;
    // Input 2 (a) modulated by input 1 (b).
    float b;
    switch (run.p->ringModIn1)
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
        b = feedback + 1.0f;
        break;
    default:
        b = osc1;
        break;
    }
    const int in2 = run.p->ringModIn2;
    const float a = in2 == 1 ? osc2 : (in2 == 2 ? sub : osc1);
    return run.analogRing ? ringAnalog(a, b, run.drive) : b * a;
}

void SarvoPro_MixerFilterRingmodVoice::ringFront(FilterFrontLanes& front, const SliceRun* runs, int count,
                                                 int registers, const FrontKernels& kernels)
{
    if (front.ringAlike)
    {
        kernels.ring(front, registers);
        return;
    }
    for (int v = 0; v < count; ++v)
        front.ringOut[v] = ringSample(runs[v], front.osc1[v], front.osc2[v], front.sub[v], front.feedbackOut[v]);
}

float SarvoPro_MixerFilterRingmodVoice::stateVariableInput(const SliceRun& run, float mix)
{
    // A resting clipper the slice does not step gives +0.
    const float fb =
        run.feedbackClipRests
            ? 0.0f
            : clipFeedback.scaledClip(smoothers[kFeedback].current * filteredFeedback, 1.0f, 0.5f);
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

SarvoPro_MixerFilterRingmodVoice::NewtonNotes SarvoPro_MixerFilterRingmodVoice::newtonNotes(const SliceRun& run, int j)
{
    const float n = run.n, rr = run.rr;
    return {18.0f + (n - 30.0f) * run.spreadValue, 0.5f * rr + 0.1875f, 0.75f * rr,
            run.fmDepth != 0.0f || (j & 3) == 0};
}

float SarvoPro_MixerFilterRingmodVoice::newtonInput(SliceRun& run, float mix)
{
    return newtonInput(run, mix,
                       run.feedbackClipRests ? 0.0f : clipFeedback.scaledClip(newtonFeedback(), 1.0f, 0.5f));
}

float SarvoPro_MixerFilterRingmodVoice::newtonFeedback() const
{
    const float g6 = smoothers[kFeedback].current;
    return 0.707f * g6 * SvfMath::fastTanhNet(2.0f * filteredFeedback);
}

float SarvoPro_MixerFilterRingmodVoice::newtonInput(SliceRun& run, float mix, float fb)
{
    tapMixerFeedback = mix;
    tapMixer = mix + fb;
    return (mix + fb) * run.inGain;
}

namespace
{
// The sections' notes and q of one voice as its network takes them: two stages' lanes are two
// high-pass sections and two low-pass ones, three stages' (the single-precision part) three
// high-pass and one low-pass.
inline void storeSectionLanes(int stages, float h, float n, float* notes)
{
    (stages == 1 ? F4::ofLanes(h, h, n, n) : F4::ofLanes(h, h, h, n)).store(notes);
}
inline void storeSectionQ(int stages, float qH, float qL, float* q)
{
    (stages == 1 ? F4::ofLanes(0.1875f, qH, 0.375f, qL) : F4::ofLanes(0.1875f, 0.1875f, qH, 0.375f)).store(q);
}
} // namespace

void SarvoPro_MixerFilterRingmodVoice::sectionNotes(SliceRun& run, int j)
{
    const NewtonNotes notes = newtonNotes(run, j);
    // The notes and the q values are put together in registers and stored whole: the
    // network reads each as one 16-byte load, which a store of single lanes before it could
    // not forward.
    if (notes.update)
    {
        storeSectionLanes(run.stages, notes.h, run.n, run.fNotes.v);
        storeSectionQ(run.stages, notes.qH, notes.qL, run.fQ.v);
        travellerF.setSections(run.fQ, run.fBlend, run.fOffset, run.fGain, run.fTilt);
        travellerF.tune(run.fNotes);
    }
}

[[gnu::always_inline]] inline void SarvoPro_MixerFilterRingmodVoice::groupSectionNotes(SarvoPro_MixerFilterRingmodVoice* const* voices,
                                                         SliceRun* runs, int count, std::uint32_t due,
                                                         const float* n, const float* rr, const float* spread,
                                                         bool first, float* lastRr)
{
    using NetF = SliceRun::NetF;
    if (due == 0) return;
    // The voices in whole registers of four: the lanes past the last voice are worked out
    // and not used. Voice v's high-pass note at v, its cutoff note at S + v.
    const int S = (count + 3) & ~3;
    alignas(32) float notes[2 * kNetworkLanes] = {}, w[2 * kNetworkLanes], clamped[2 * kNetworkLanes];
    // q follows from the resonance alone, and the other per-section values stay for the
    // slice: the same resonance (bit for bit) finds nothing changed.
    std::uint32_t resonant = 0;
    for (int v = 0; v < S; v += 4)
    {
        const F4 note = F4::load(n + v);
        // newtonNotes' high-pass note, 18 + (n - 30) spread.
        (F4(18.0f) + (note - F4(30.0f)) * F4::load(spread + v)).store(notes + v);
        note.store(notes + S + v);
        const I4 same = equal(asInts(F4::load(rr + v)), asInts(F4::load(lastRr + v)));
        resonant |= static_cast<std::uint32_t>(~laneBits(same.bitsAsFloats()) & 15) << v;
    }
    for (std::uint32_t moved = (first ? ~0u : resonant) & due; moved != 0; moved &= moved - 1u)
    {
        const int v = __builtin_ctz(moved);
        SliceRun& run = runs[v];
        storeSectionQ(run.stages, 0.5f * rr[v] + 0.1875f, 0.75f * rr[v], run.fQ.v);
        voices[v]->travellerF.setSections(run.fQ, run.fBlend, run.fOffset, run.fGain, run.fTilt);
        lastRr[v] = rr[v];
    }
    NetF::tuneLanes(notes, voices[0]->travellerF.fs, w, clamped, 2 * S);
    // Each voice's lanes, as storeSectionLanes puts them: two stages' (h, h, n, n), three
    // stages' (h, h, h, n); the group's voices have one stages setting.
    const bool two = runs[0].stages == 1;
    const auto spreadLanes = [two](const float* high, const float* cut, F4* lanes)
    {
        const F4 h = F4::load(high), c = F4::load(cut);
        const F4 lo = interleaveLow(h, c), hi = interleaveHigh(h, c); // h0 c0 h1 c1, h2 c2 h3 c3
        if (two)
        {
            lanes[0] = pick<0, 0, 1, 1>(lo);
            lanes[1] = pick<2, 2, 3, 3>(lo);
            lanes[2] = pick<0, 0, 1, 1>(hi);
            lanes[3] = pick<2, 2, 3, 3>(hi);
        }
        else
        {
            lanes[0] = pick<0, 0, 0, 1>(lo);
            lanes[1] = pick<2, 2, 2, 3>(lo);
            lanes[2] = pick<0, 0, 0, 1>(hi);
            lanes[3] = pick<2, 2, 2, 3>(hi);
        }
    };
    for (int v = 0; v < S; v += 4)
    {
        const std::uint32_t here = (due >> v) & 15u;
        if (here == 0) continue;
        F4 wLanes[4], noteLanes[4];
        spreadLanes(w + v, w + S + v, wLanes);
        spreadLanes(clamped + v, clamped + S + v, noteLanes);
        for (int k = 0; k < 4; ++k)
        {
            if (here != 15u && !(here & (1u << k))) continue;
            NetF& net = voices[v + k]->travellerF;
            wLanes[k].store(net.w.v);
            noteLanes[k].store(net.lastNote.v);
        }
    }
}

namespace
{
// Four voices' outputs (result, lane k for voice first + k) into the left channel of each
// one's down-sampler input at `at`, the right channel silent; lanes from count on are not
// stored. Run is the voice's slice run.
template <class Run>
inline void storeDownLanes(Run* runs, int first, int count, int at, F4 result)
{
    const F4 lo = interleaveLow(result, F4(0.0f));
    const F4 hi = interleaveHigh(result, F4(0.0f));
    lo.storeLowPair(runs[first].down + at);
    if (first + 4 <= count)
    {
        // Four voices, the common case, without a test per voice.
        lo.storeHighPair(runs[first + 1].down + at);
        hi.storeLowPair(runs[first + 2].down + at);
        hi.storeHighPair(runs[first + 3].down + at);
        return;
    }
    if (first + 1 < count) lo.storeHighPair(runs[first + 1].down + at);
    if (first + 2 < count) hi.storeLowPair(runs[first + 2].down + at);
    if (first + 3 < count) hi.storeHighPair(runs[first + 3].down + at);
}
} // namespace

void SarvoPro_MixerFilterRingmodVoice::sectionInputs(SliceRun& run, float x, TravellerNetwork<float, 4>::Vec& v,
                                                     TravellerNetwork<float, 4>::Vec& m)
{
    const int stages = run.stages;
    // High-pass sections take their input at the middle node, low-pass ones at both ends:
    // lane l's input is x for the first section and the previous output of section l - 1
    // for the others, put together in a register and stored whole as the notes are.
    const F4 previous = F4::loadUnaligned(prevF);
    const F4 in = shiftedIn(previous, x);
    const F4 hp = (stages == 1 ? I4::ofLanes(-1, -1, 0, 0) : I4::ofLanes(-1, -1, -1, 0)).bitsAsFloats();
    andNotBits(hp, in).store(v.v);
    andBits(hp, in).store(m.v);
}

float SarvoPro_MixerFilterRingmodVoice::sectionOutput(const TravellerNetwork<float, 4>::Vec& o)
{
    countSolve(travellerF.iterations);
    F4::load(o.v).storeUnaligned(prevF);
    return o[3];
}

float SarvoPro_MixerFilterRingmodVoice::newtonSample(SliceRun& run, float mix, int j)
{
    using NetF = SliceRun::NetF;
    const int stages = run.stages;
    const float x = newtonInput(run, mix);
    float y = 0.0f;
    if (stages == 1 || stages == 2)
    {
        NetF::Vec v, m;
        sectionNotes(run, j);
        sectionInputs(run, x, v, m);
        y = sectionOutput(travellerF.solve(v, m));
    }
    if (stages == 0 || stages == 2) y = tailSections(run, x, j);
    return y * run.outGain;
}

float SarvoPro_MixerFilterRingmodVoice::tailSections(SliceRun& run, float x, int j)
{
    SliceRun::NetF::Vec v, m;
    tailInputs(run, x, j, v, m);
    return tailOutput(travellerTail.solve(v, m));
}

void SarvoPro_MixerFilterRingmodVoice::tailInputs(SliceRun& run, float x, int j, TravellerNetwork<float, 4>::Vec& v,
                                                  TravellerNetwork<float, 4>::Vec& m)
{
    using NetF = SliceRun::NetF;
    const int stages = run.stages;
    const NewtonNotes notes = newtonNotes(run, j);
    const float n = run.n;
    NetF::Vec& tNotes = run.tNotes;
    NetF::Vec& tQ = run.tQ;
    if (notes.update && stages == 0)
    {
        tNotes[0] = notes.h;
        tQ[0] = notes.qH;
        tNotes[1] = tNotes[2] = tNotes[3] = n;
        tQ[1] = tQ[2] = tQ[3] = notes.qL;
        travellerTail.coefficients(tNotes, tQ, run.tBlend, run.tOffset, run.tGain, run.tTilt);
    }
    else if (notes.update)
        tuneThreeStageTail(run, notes.qL, true);
    // The inputs stored whole: one stage's first section takes x at its middle node, three
    // stages' takes the fourth section's output at its ends; the second takes the first's
    // previous output.
    F4::ofLanes(stages == 0 ? 0.0f : prevF[3], prevTail[0], 0.0f, 0.0f).store(v.v);
    F4::ofLanes(stages == 0 ? x : 0.0f, 0.0f, 0.0f, 0.0f).store(m.v);
}

void SarvoPro_MixerFilterRingmodVoice::tuneThreeStageTail(SliceRun& run, float qL, bool sections)
{
    if (sections)
    {
        F4::ofLanes(0.375f, qL, qL, qL).store(run.tQ.v);
        travellerTail.setSections(run.tQ, run.tBlend, run.tOffset, run.tGain, run.tTilt);
    }
    F4(travellerF.w[3]).store(travellerTail.w.v);
    F4(travellerF.lastNote[3]).store(travellerTail.lastNote.v);
}

float SarvoPro_MixerFilterRingmodVoice::tailOutput(const TravellerNetwork<float, 4>::Vec& o)
{
    countSolve(travellerTail.iterations);
    prevTail[0] = o[0];
    prevTail[1] = o[1];
    return o[1];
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

void SarvoPro_MixerFilterRingmodVoice::endSlices(SarvoPro_MixerFilterRingmodVoice& a, SliceRun& runA,
                                                 SarvoPro_MixerFilterRingmodVoice& b, SliceRun& runB)
{
    if (runA.N != runB.N || runA.F != runB.F)
    {
        a.endSlice(runA);
        b.endSlice(runB);
        return;
    }
    // Each voice's output is mono and its down-sampler's right channel idle: the second
    // voice takes that channel for one pass instead of running a pass of its own.
    OversamplingFilter::downsampleMonoPair(a.overA, runA.out, runA.down, b.overA, runB.out, runB.down, runA.N,
                                           runA.F);
    for (SarvoPro_MixerFilterRingmodVoice* v : {&a, &b})
    {
        v->jump = 0;
        v->resetRequest = 0;
    }
}

void SarvoPro_MixerFilterRingmodVoice::endSlices(SarvoPro_MixerFilterRingmodVoice* const* voices, SliceRun* runs,
                                                 int count)
{
    // The register path, once for the voices' passes.
    const Simd::Path registers = Simd::path();
    int v = 0;
    // Two pairs at a time: their passes run in one loop.
    for (; v + 3 < count; v += 4)
    {
        SliceRun* r = runs + v;
        if (r[1].N != r[0].N || r[2].N != r[0].N || r[3].N != r[0].N || r[1].F != r[0].F || r[2].F != r[0].F ||
            r[3].F != r[0].F)
        {
            endSlices(*voices[v], r[0], *voices[v + 1], r[1]);
            endSlices(*voices[v + 2], r[2], *voices[v + 3], r[3]);
            continue;
        }
        OversamplingFilter::downsampleMonoPairs(voices[v]->overA, r[0].out, r[0].down, voices[v + 1]->overA,
                                                r[1].out, r[1].down, voices[v + 2]->overA, r[2].out,
                                                r[2].down, voices[v + 3]->overA, r[3].out, r[3].down, r[0].N,
                                                r[0].F, registers);
        for (int k = 0; k < 4; ++k)
        {
            voices[v + k]->jump = 0;
            voices[v + k]->resetRequest = 0;
        }
    }
    for (; v + 1 < count; v += 2)
        endSlices(*voices[v], runs[v], *voices[v + 1], runs[v + 1]);
    if (v < count) voices[v]->endSlice(runs[v]);
    blockOutputDc(voices, runs, count);
}

void SarvoPro_MixerFilterRingmodVoice::blockOutputDc(SarvoPro_MixerFilterRingmodVoice* const* voices,
                                                     const SliceRun* runs, int count)
{
    static_assert(kMaxSlice <= OutputDcBlocker::kMaxSamples);
    OutputDcBlocker* blockers[4];
    float* outs[4];
    int lanes = 0;
    int n = 0; // the slice length of the voices in the lanes
    for (int v = 0; v < count; ++v)
    {
        if (runs[v].mode != SarvoPro_MixerFilterRingmod::kModeLpPlusHp)
        {
            voices[v]->outputDc.clear();
            continue;
        }
        if (lanes > 0 && runs[v].N != n)
        {
            OutputDcBlocker::process(blockers, outs, lanes, n);
            lanes = 0;
        }
        n = runs[v].N;
        blockers[lanes] = &voices[v]->outputDc;
        outs[lanes++] = runs[v].out;
        if (lanes == 4)
        {
            OutputDcBlocker::process(blockers, outs, lanes, n);
            lanes = 0;
        }
    }
    if (lanes > 0) OutputDcBlocker::process(blockers, outs, lanes, n);
}

void SarvoPro_MixerFilterRingmodVoice::upsampleSlices(SarvoPro_MixerFilterRingmodVoice* const* voices, SliceRun* runs,
                                                      int count)
{
    // Every filter's up-sampling the voices' slices left to the group, two at a time.
    struct Job
    {
        OversamplingFilter* filter;
        float* out;
        const float* left;
        const float* right;
        const SliceRun* run;
    };
    Job jobs[2 * kMaxGroup];
    int n = 0;
    const Simd::Path registers = Simd::path();
    for (int v = 0; v < count && v < kMaxGroup; ++v)
    {
        SliceRun& r = runs[v];
        jobs[n++] = {&voices[v]->overA, r.upA, r.input[0] + r.first, r.input[1] + r.first, &r};
        if (r.upsampleB) jobs[n++] = {&voices[v]->overB, r.upB, r.input[2] + r.first, r.input[3] + r.first, &r};
    }
    int k = 0;
    for (; k + 1 < n; k += 2)
    {
        const Job& a = jobs[k];
        const Job& b = jobs[k + 1];
        if (a.run->N == b.run->N && a.run->F == b.run->F)
            OversamplingFilter::upsampleTwo(*a.filter, a.out, a.left, a.right, *b.filter, b.out, b.left,
                                            b.right, a.run->N, a.run->F, registers);
        else
        {
            a.filter->upsample_Interleave(a.out, a.left, a.right, a.run->N, a.run->F);
            b.filter->upsample_Interleave(b.out, b.left, b.right, b.run->N, b.run->F);
        }
    }
    if (k < n) jobs[k].filter->upsample_Interleave(jobs[k].out, jobs[k].left, jobs[k].right, jobs[k].run->N,
                                                   jobs[k].run->F);
}

void SarvoPro_MixerFilterRingmodVoice::render(const Data& p, std::int32_t firstSubBlock, std::int32_t numSubBlocks,
                                              const SarvoPro_MixerFilterRingmodSlice& io)
{
    SliceRun run;
    if (!beginSlice(p, firstSubBlock, numSubBlocks, io, run, true)) return;
    SarvoPro_MixerFilterRingmodVoice* self = this;
    upsampleSlices(&self, &run, 1);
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
                const float x = stateVariableInput(run, mix);
                cascade.coefficients(run.n, run.rr, run.spreadValue);
                y = cascade.step(x * run.inGain) * run.outGain;
                countSolve(cascade.core.lastIterations);
                result = 0.6f * y;
            }
            else if (mode == SarvoPro_MixerFilterRingmod::kModeBp)
            {
                const float x = stateVariableInput(run, mix);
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
    blockOutputDc(&self, &run, 1);
}

bool SarvoPro_MixerFilterRingmodVoice::sharesCore(const Data& p, const SarvoPro_MixerFilterRingmodSlice& io,
                                                  const Data& first, const SarvoPro_MixerFilterRingmodSlice& firstIo)
{
    // The state-variable modes (LP/HP and BP), one mode and one stages setting for the
    // group: its cores hold one stage or band each. The group picks the filter FM input once
    // for all its lanes.
    const auto stagesOf = [](const Data& d) { return d.stages < 0 ? 0 : (d.stages > 2 ? 2 : d.stages); };
    return (p.vcfMode == SarvoPro_MixerFilterRingmod::kModeLpHp || p.vcfMode == SarvoPro_MixerFilterRingmod::kModeBp) &&
           first.vcfMode == p.vcfMode && stagesOf(first) == stagesOf(p) && io.sampleRate == firstIo.sampleRate &&
           p.filterFmSource == first.filterFmSource;
}

bool SarvoPro_MixerFilterRingmodVoice::sharesNetwork(const Data& p, const SarvoPro_MixerFilterRingmodSlice& io,
                                                     const Data& first, const SarvoPro_MixerFilterRingmodSlice& firstIo)
{
    // One stages setting for both: the voices' four single-precision sections pair up (two
    // and three stages; three add the two tail sections after them), and one stage's two
    // tail sections pair up alone.
    const auto stagesOf = [](const Data& d) { return d.stages < 0 ? 0 : (d.stages > 2 ? 2 : d.stages); };
    return p.vcfMode == SarvoPro_MixerFilterRingmod::kModeLpPlusHp &&
           first.vcfMode == SarvoPro_MixerFilterRingmod::kModeLpPlusHp && stagesOf(first) == stagesOf(p) &&
           io.sampleRate == firstIo.sampleRate;
}

namespace
{
// The solves of one sample of a group's networks, in the pairs' order: two full pairs in one
// loop, a full pair, or a lone network; a full group's two solves of two pairs each in one
// call (one loop on AVX-512).
struct NetworkSolvePlan
{
    using NetF = TravellerNetwork<float, 4>;
    static constexpr int kPairs = 4;

    struct Solve
    {
        int pairs; // 2, 1, or 0 for a lone network
        NetF* nets[4];
        const NetF::Vec* ends[4];
        const NetF::Vec* middles[4];
        NetF::Vec* outs[4];
    };
    Solve solves[kPairs];
    int numSolves = 0;
    bool twoQuads = false;
    // Set: the networks use only their lanes 0 and 1 (three stages' tails), and four of them
    // share a register where they can.
    bool twoLanes = false;
    NetF* quadNets[8];
    const NetF::Vec* quadEnds[8];
    const NetF::Vec* quadMiddles[8];
    NetF::Vec* quadOuts[8];
    // Set by pack: the two-pair solves' states are held in the registers' layout until
    // unpack, solve k's in packs[2k] and packs[2k + 1] (two-lane networks: in packs[k]).
    bool packed = false;
    PackedNetworks packs[2 * kPairs];
    // The packed solves of the path the slice packed on.
    const PackedKernels* packedKernels = nullptr;

    // After build, where the two-pair solves run on AVX2 registers: their networks' states
    // stay in the registers' layout for the slice (the networks' own fields are out of date
    // until unpack).
    void pack()
    {
        packedKernels = &kPackedKernels.inUse();
        packed = true;
        for (int k = 0; k < numSolves; ++k)
            packed = packed && (solves[k].pairs != 2 || (twoLanes ? NetF::twoLanesTogether(solves[k].nets, 4)
                                                                  : NetF::pairsOnAvx2(solves[k].nets)));
        eachPack([](PackedNetworks& p, NetF* const* nets, int lanesPerNet) { p.take(nets, lanesPerNet); });
    }
    void unpack()
    {
        eachPack([](PackedNetworks& p, NetF* const* nets, int lanesPerNet) { p.putBack(nets, lanesPerNet); });
        packed = false;
    }
    template <class F>
    void eachPack(F f)
    {
        if (!packed) return;
        for (int k = 0; k < numSolves; ++k)
        {
            if (solves[k].pairs != 2) continue;
            if (twoLanes)
                f(packs[k], solves[k].nets, 2);
            else
                for (int h = 0; h < 2; ++h)
                    f(packs[2 * k + h], solves[k].nets + 2 * h, 4);
        }
    }

    // order[h] holds the voices of pair h (taken[h] of them); netOf(v) is voice v's network,
    // solved from ends[v] and middles[v] into outs[v].
    template <class NetOf>
    void build(const int (*order)[2], const int* taken, NetOf netOf, const NetF::Vec* ends, const NetF::Vec* middles,
               NetF::Vec* outs)
    {
        for (int h = 0; h < kPairs; ++h)
        {
            const int n = taken[h] == 2 && h + 1 < kPairs && taken[h + 1] == 2 ? 4 : taken[h];
            if (n == 0) continue;
            Solve& solve = solves[numSolves++];
            solve.pairs = n / 2;
            for (int k = 0; k < n; ++k)
            {
                const int v = order[h + k / 2][k % 2];
                solve.nets[k] = netOf(v);
                solve.ends[k] = &ends[v];
                solve.middles[k] = &middles[v];
                solve.outs[k] = &outs[v];
            }
            if (n == 4) ++h;
        }
        twoQuads = numSolves == 2 && solves[0].pairs == 2 && solves[1].pairs == 2;
        if (twoQuads)
            for (int k = 0; k < 8; ++k)
            {
                const Solve& solve = solves[k / 4];
                quadNets[k] = solve.nets[k % 4];
                quadEnds[k] = solve.ends[k % 4];
                quadMiddles[k] = solve.middles[k % 4];
                quadOuts[k] = solve.outs[k % 4];
            }
    }

    void solve()
    {
        if (twoQuads)
        {
            if (packed && twoLanes)
                packedKernels->twoLaneQuads(packs, quadNets, quadEnds, quadMiddles, quadOuts);
            else if (packed)
                for (int q = 0; q < 2; ++q)
                    packedKernels->pairs(packs + 2 * q, quadNets + 4 * q, quadEnds + 4 * q,
                                         quadMiddles + 4 * q, quadOuts + 4 * q);
            else if (twoLanes)
                NetF::solveTwoLaneQuads(2, quadNets, quadEnds, quadMiddles, quadOuts);
            else
                NetF::solvePairsTwice(quadNets, quadEnds, quadMiddles, quadOuts);
        }
        for (int k = twoQuads ? numSolves : 0; k < numSolves; ++k)
        {
            const Solve& s = solves[k];
            if (s.pairs == 2 && packed && twoLanes)
                packedKernels->twoLaneQuad(&packs[k], s.nets, s.ends, s.middles, s.outs);
            else if (s.pairs == 2 && packed)
                packedKernels->pairs(&packs[2 * k], s.nets, s.ends, s.middles, s.outs);
            else if (s.pairs == 2 && twoLanes)
                NetF::solveTwoLaneQuads(1, s.nets, s.ends, s.middles, s.outs);
            else if (s.pairs == 2)
                NetF::solvePairs(s.nets, s.ends, s.middles, s.outs); // in one loop
            else if (s.pairs == 1)
                NetF::solvePair(*s.nets[0], *s.ends[0], *s.middles[0], *s.outs[0], *s.nets[1], *s.ends[1],
                                *s.middles[1], *s.outs[1]);
            else
                *s.outs[0] = s.nets[0]->solve(*s.ends[0], *s.middles[0]);
        }
    }
};

// countSolve of four voices' solves (of[k] their iteration counts) into their sums and largest
// counts, 16-byte aligned.
inline void countSolves(const std::int32_t* const* of, std::int32_t* sums, std::int32_t* mosts)
{
    const I4 it = I4::ofLanes(*of[0], *of[1], *of[2], *of[3]);
    (I4::load(sums) + it).store(sums);
    const I4 m = I4::load(mosts);
    select(greater(it, m), it, m).store(mosts);
}
} // namespace

// One slice of a group of LP+HP pairs (up to four pairs, members 2p and 2p + 1 pair p), in
// the stages the group's loop runs: the set-up, the modulation of each group of kModStep
// host samples, the part of each oversampled sample up to the first sections' solve, the
// part up to the tails' solve, the rest of the sample, the output clippers of each
// modulation step, and the write-back; renderNetworkPairs runs them for one group.
struct SarvoPro_MixerFilterRingmodVoice::NetworkPairsRun
{
    using NetF = SliceRun::NetF;
    static constexpr int L = kNetworkLanes;
    static constexpr int kPairs = kNetworkLanes / 2;
    static_assert(kPairs == NetworkSolvePlan::kPairs);
    static constexpr int kAhead = kModStep * kMaxFactor;
    static_assert(kAhead <= ClipLanes::kMaxAhead);

    // Each pair's networks step together as they would in a call of their own, whichever of
    // the voices sound.
    SarvoPro_MixerFilterRingmodVoice* pair[kNetworkLanes];
    SliceRun runs[kNetworkLanes];
    int half[kNetworkLanes];
    int count = 0;
    // Each voice's sample as render makes it; the sections' solve is shared within a pair,
    // and the feedback clippers before it and the output clippers after it step in register
    // lanes (lane v is voice v), each giving the bits its clipper would alone.
    ClipLanes feedbackClips, outputClips;
    // Voices that read the same filter FM source take the front of their samples (ramps,
    // feedback low-pass, cutoff note, mix) side by side in one register, lane v for voice
    // v, with mixSample's operations lane by lane. (Pairs come together only when all their
    // voices read one source.)
    bool sideBySide = true;
    FilterFrontLanes front;
    bool ringHeard = false;
    // More than four voices take two SSE2 registers, or one AVX register on the wide paths
    // (the front's kernels, chosen at the slice's start).
    int registers = 1;
    const FrontKernels* kernels = &kFrontKernels[Simd::Path::sse2];
    // The voices of each pair that sound, in their order.
    int solveOrder[kPairs][2];
    int inHalf[kPairs] = {};
    // The networks of one rate tune together.
    bool oneRate = true;
    // The lanes' values in whole registers of four (the lanes past the last voice hold
    // zeros, or what the front works out of them, and are never written back).
    int S = 0;
    // The voices share one stages setting (sharesNetwork); the tuning of the notes in one
    // pass relies on it.
    int stages = 0;
    bool oneStages = true;
    bool tuneTogether = false;
    // One stage: only the two tail sections, which solve together as three stages' do.
    bool tailOnly = false;
    alignas(32) float inGain[L] = {}, outGain[L] = {};
    // The sections' input lanes that take the middle node's input (the high-pass ones).
    alignas(32) F4 highPass[L];
    std::uint32_t fmLanes = 0; // bit v: voice v's notes move every sample (filter FM)
    std::uint32_t allLanes = 0;
    // Each voice's sections' last output, its prevF, kept here for the slice; the
    // iterations its solves took.
    alignas(32) NetF::Vec end[L], middle[L], out[L] = {};
    alignas(16) std::int32_t iterations[L] = {}, mostIterations[L] = {};
    const std::int32_t* iterationsOf[L];
    // The solves of a sample, in the pairs' order: two full pairs in one loop, a full pair,
    // or a lone voice; one plan for the first four sections, one for three stages' tails.
    NetworkSolvePlan plan;
    bool tailsTogether = false;
    alignas(32) float tailInput[L] = {}; // one stage: the tail's input x of each voice
    alignas(32) NetF::Vec tailEnd[L], tailMiddle[L], tailOut[L];
    NetworkSolvePlan tailPlan;
    // Tails that solve together take tailSections' halves here, lane v for voice v: their
    // middle inputs stay zero, their last outputs (prevTail) stay in tailOut and their solves
    // are counted as the first sections' are, until the slice ends.
    alignas(16) std::int32_t tailIterations[L] = {}, tailMost[L] = {};
    const std::int32_t* tailIterationsOf[L];
    // The resonance each voice's tail last took its per-section values from.
    alignas(16) float lastTailRr[L] = {};
    alignas(16) float lastRr[L] = {};
    // The voices' notes, resonances, spreads and mixes where the front does not hold them.
    alignas(32) float ownN[L] = {}, ownRr[L] = {}, ownSpread[L] = {}, ownMix[L] = {};
    // The present sample's: where its mix, notes, resonances and spreads are read, and its
    // outputs.
    const float *mix = ownMix, *n = ownN, *rr = ownRr, *spread = ownSpread;
    alignas(16) float y[L];
    // The outputs of a modulation step's samples before and after their clippers, lane v for
    // voice v (the clippers step once the step's samples are done: their outputs do not
    // feed back). The lanes past the last voice are read and never stored.
    alignas(32) float outAhead[kAhead][L] = {};
    alignas(32) float clippedAhead[kAhead][L] = {};
    // The clipped feedback of the present sample (0 in the lanes past the last voice).
    alignas(32) float clippedFeedback[L] = {};
    QuietFeedback quiet;
    int N = 0, F = 0;
    int os = 0; // the oversampled sample within the slice

    // False when no member has anything to render.
    bool begin(SarvoPro_MixerFilterRingmodVoice* const* voices, const Data* const* params,
               const SarvoPro_MixerFilterRingmodSlice* const* io, const int* members, int size,
               std::int32_t firstSubBlock, std::int32_t numSubBlocks)
    {
        for (int k = 0; k < size && k < kNetworkLanes; ++k)
        {
            SarvoPro_MixerFilterRingmodVoice* voice = voices[members[k]];
            if (!voice->beginSlice(*params[members[k]], firstSubBlock, numSubBlocks, *io[members[k]],
                                   runs[count], true))
                continue;
            half[count] = k / 2;
            pair[count++] = voice;
        }
        if (count == 0) return false;
        upsampleSlices(pair, runs, count);
        for (int v = 0; v < count; ++v)
        {
            feedbackClips.add(pair[v]->clipFeedback, 1.0f, 0.5f);
            outputClips.add(pair[v]->clipMain, 2.0f, 0.75f);
        }
        for (int v = 1; v < count; ++v)
            sideBySide = sideBySide && runs[v].p->filterFmSource == runs[0].p->filterFmSource;
        registers = count > 4 ? 2 : 1;
        kernels = &frontKernels(registers);
        if (sideBySide)
        {
            loadFront(front, pair, runs, count);
            for (int v = 0; v < count; ++v)
                ringHeard = ringHeard || !runs[v].ringSilent;
        }
        for (int v = 0; v < count; ++v)
            solveOrder[half[v]][inHalf[half[v]]++] = v;
        for (int v = 1; v < count; ++v)
            oneRate = oneRate && pair[v]->travellerF.fs == pair[0]->travellerF.fs;
        S = (count + 3) & ~3;
        stages = runs[0].stages;
        for (int v = 1; v < count; ++v)
            oneStages = oneStages && runs[v].stages == stages;
        tuneTogether = oneRate && oneStages;
        tailOnly = oneStages && stages == 0;
        allLanes = (1u << count) - 1u;
        for (int v = 0; v < count; ++v)
        {
            iterationsOf[v] = &pair[v]->travellerF.iterations;
            inGain[v] = runs[v].inGain;
            outGain[v] = runs[v].outGain;
            highPass[v] =
                (runs[v].stages == 1 ? I4::ofLanes(-1, -1, 0, 0) : I4::ofLanes(-1, -1, -1, 0)).bitsAsFloats();
            if (runs[v].fmDepth != 0.0f) fmLanes |= 1u << v;
            F4::loadUnaligned(pair[v]->prevF).store(out[v].v);
        }
        for (int v = count; v < S; ++v)
            iterationsOf[v] = iterationsOf[0]; // read and not used
        if (!tailOnly)
            plan.build(
                solveOrder, inHalf, [&](int v) { return &pair[v]->travellerF; }, end, middle, out);
        plan.pack();
        tailsTogether = oneStages && (stages == 2 || stages == 0);
        tailPlan.twoLanes = true;
        if (tailsTogether)
            tailPlan.build(
                solveOrder, inHalf, [&](int v) { return &pair[v]->travellerTail; }, tailEnd, tailMiddle,
                tailOut);
        tailPlan.pack();
        if (tailsTogether)
            for (int v = 0; v < S; ++v)
            {
                const int from = v < count ? v : 0; // the lanes past the last voice are read and not used
                tailIterationsOf[v] = &pair[from]->travellerTail.iterations;
                tailMiddle[v] = NetF::Vec{};
                tailOut[v] = NetF::Vec{};
                tailOut[v][0] = pair[from]->prevTail[0];
                tailOut[v][1] = pair[from]->prevTail[1];
            }
        quiet = QuietFeedback(runs, count);
        N = runs[0].N;
        F = runs[0].F;
        return true;
    }

    void loadModulation(int g) { loadFrontModulation(front, pair, runs, count, g, registers, *kernels); }

    // Sample j of the modulation step up to the first sections' solve (plan).
    void beforeSolve(int j)
    {
        mix = ownMix;
        n = ownN;
        rr = ownRr;
        spread = ownSpread;
        // newtonFeedback of every voice, before its clipper.
        alignas(32) float feedback[kNetworkLanes];
        if (sideBySide)
        {
            quiet.beforeFront(front, os);
            kernels->step(front, registers, 2 * os);
            if (ringHeard) ringFront(front, runs, count, registers, *kernels);
            kernels->mix(front, registers);
            // The voices' feedback, filtered feedback and ramps stay in the front until
            // storeFront; what mixSample leaves for the sections' notes is read from it.
            mix = front.mixOut;
            n = front.nOut;
            rr = front.rrOut;
            spread = front.cur[kSpread];
            // (Three stages' tails, which solve together where the voices tune together,
            // take the resonance from rr.)
            if (!tuneTogether)
                for (int v = 0; v < count; ++v)
                {
                    runs[v].rr = rr[v];
                    runs[v].spreadValue = spread[v];
                    runs[v].n = n[v];
                }
            // Four lanes to a register, or eight in one AVX register (nobody reads them
            // where every clipper rests).
            if (!quiet.allRest)
                kernels->networkFeedback(front.cur[kFeedback], front.feedbackOut, feedback, count);
        }
        else
            for (int v = 0; v < count; ++v)
            {
                SliceRun& run = runs[v];
                ownMix[v] = pair[v]->mixSample(run, os);
                ownN[v] = run.n;
                ownRr[v] = run.rr;
                ownSpread[v] = run.spreadValue;
                feedback[v] = pair[v]->newtonFeedback();
            }
        // The sections' coefficients need only the notes: the networks whose notes moved
        // are tuned together before the feedback clippers, whose chain their chains overlap.
        if (tailOnly)
        {
            // The tail's coefficients (tailInputs') need the voice's notes.
            if (sideBySide)
                for (int v = 0; v < count; ++v)
                {
                    runs[v].rr = rr[v];
                    runs[v].spreadValue = spread[v];
                    runs[v].n = n[v];
                }
        }
        else if (tuneTogether)
            groupSectionNotes(pair, runs, count, (j & 3) == 0 ? allLanes : fmLanes, n, rr, spread, os == 0,
                              lastRr);
        else
            for (int v = 0; v < count; ++v)
                pair[v]->sectionNotes(runs[v], j);
        // A feedback held at zero leaves its clippers at rest; they then only pass the
        // zeros' signs along (clippedFeedback keeps its +0 where none of them steps).
        if (!quiet.allRest && !feedbackClips.stepAtRest(feedback, clippedFeedback))
        {
            feedbackClips.setInputs(0, feedback, count);
            feedbackClips.step();
            feedbackClips.outputs(0, clippedFeedback, count);
        }
        if (tailOnly)
            for (int b = 0; b < S; b += 4)
            {
                // newtonInput of four voices: the taps, and the input from the mix and the
                // clipped feedback.
                const F4 m = F4::load(mix + b);
                const F4 sum = m + F4::load(clippedFeedback + b);
                m.store(front.tapMixFeedback + b);
                sum.store(front.tapMix + b);
                (sum * F4::load(inGain + b)).store(tailInput + b);
            }
        else if (kernels->networkInputs && count == L)
            kernels->networkInputs(mix, clippedFeedback, inGain, front.tapMixFeedback, front.tapMix,
                                   reinterpret_cast<const float*>(highPass), out[0].v, end[0].v, middle[0].v);
        else
        {
            for (int b = 0; b < S; b += 4)
            {
                // newtonInput of four voices: the taps, and the input from the mix and the
                // clipped feedback.
                const F4 m = F4::load(mix + b);
                const F4 sum = m + F4::load(clippedFeedback + b);
                m.store(front.tapMixFeedback + b);
                sum.store(front.tapMix + b);
                const F4 x = sum * F4::load(inGain + b);
                // Their sectionInputs: lane l's input is x for the first section and the
                // previous output of section l - 1 for the others; high-pass sections take it
                // at the middle node, low-pass ones at both ends.
                const auto inputs = [&](int v, F4 xv)
                {
                    const F4 previous = F4::load(out[v].v);
                    const F4 in = shiftedIn(previous, xv);
                    andNotBits(highPass[v], in).store(end[v].v);
                    andBits(highPass[v], in).store(middle[v].v);
                };
                inputs(b, x);
                if (b + 1 < count) inputs(b + 1, broadcast<1>(x));
                if (b + 2 < count) inputs(b + 2, broadcast<2>(x));
                if (b + 3 < count) inputs(b + 3, broadcast<3>(x));
            }
        }
    }

    // The rest of the sample up to the tails' solve (tailPlan, where tailsTogether): the first
    // sections' outputs, and the tails' inputs, or the tails solved voice by voice.
    void beforeTails(int j)
    {
        // sectionOutput of every voice (its count of the solve, and the last section's
        // output), then the output gain; three stages' tail sections follow
        // each voice's pair.
        for (int b = 0; b < (tailOnly ? 0 : S); b += 4)
        {
            countSolves(iterationsOf + b, iterations + b, mostIterations + b);
            // The last section's outputs of the four voices.
            const F4 o01 = interleaveHigh(F4::load(out[b].v), F4::load(out[b + 1].v));
            const F4 o23 = interleaveHigh(F4::load(out[b + 2].v), F4::load(out[b + 3].v));
            highHalves(o23, o01).store(y + b);
        }
        if (tailsTogether)
        {
            // The voices' tails pair up as their first sections do, with tailInputs'
            // coefficients and inputs. The per-section values follow from the resonance
            // (the rest stay for the slice): they are looked at where it moved, bit for
            // bit, since the voice's last look, and by every voice first.
            // One stage's tails whose notes moved are tuned together after the loop, two
            // networks to a register where the path has them, as each network's own tune.
            NetF* retune[L];
            const NetF::Vec* retuneNotes[L];
            int retuned = 0;
            for (int v = 0; v < count; ++v)
            {
                if (tailOnly)
                {
                    // tailInputs of one stage: the first section takes x at its middle node.
                    SliceRun& run = runs[v];
                    const NewtonNotes notes = newtonNotes(run, j);
                    if (notes.update)
                    {
                        run.tNotes[0] = notes.h;
                        run.tQ[0] = notes.qH;
                        run.tNotes[1] = run.tNotes[2] = run.tNotes[3] = run.n;
                        run.tQ[1] = run.tQ[2] = run.tQ[3] = notes.qL;
                        pair[v]->travellerTail.setSections(run.tQ, run.tBlend, run.tOffset, run.tGain, run.tTilt);
                        retune[retuned] = &pair[v]->travellerTail;
                        retuneNotes[retuned++] = &run.tNotes;
                    }
                    F4::ofLanes(0.0f, tailOut[v][0], 0.0f, 0.0f).store(tailEnd[v].v);
                    F4::ofLanes(tailInput[v], 0.0f, 0.0f, 0.0f).store(tailMiddle[v].v);
                    continue;
                }
                if (runs[v].fmDepth != 0.0f || (j & 3) == 0)
                {
                    const bool moved = os == 0 || std::bit_cast<std::uint32_t>(rr[v]) !=
                                                      std::bit_cast<std::uint32_t>(lastTailRr[v]);
                    pair[v]->tuneThreeStageTail(runs[v], 0.75f * rr[v], moved);
                    lastTailRr[v] = rr[v];
                }
                F4::ofLanes(out[v][3], tailOut[v][0], 0.0f, 0.0f).store(tailEnd[v].v);
            }
            if (retuned > 0) NetF::tuneAll(retune, retuneNotes, retuned);
        }
        else if (stages == 2 || !oneStages)
            for (int v = 0; v < count; ++v)
            {
                if (runs[v].stages != 2) continue;
                F4::load(out[v].v).storeUnaligned(pair[v]->prevF);
                y[v] = pair[v]->tailSections(runs[v], 0.0f, j);
            }
    }

    // The rest of sample j after the solves.
    void afterTails(int j)
    {
        if (tailsTogether)
            for (int b = 0; b < S; b += 4)
                countSolves(tailIterationsOf + b, tailIterations + b, tailMost + b);
        // The output after its gain feeds back unclipped; its clipper waits for the
        // modulation step's last sample. The tails' outputs (their lane 1) are read value by
        // value: a register's load across the solve's stores of lane pairs, or across stores
        // of single values, waits until they have left the store queue.
        for (int b = 0; b < S; b += 4)
        {
            const F4 last = tailsTogether
                                ? F4::ofLanes(tailOut[b][1], tailOut[b + 1][1], tailOut[b + 2][1], tailOut[b + 3][1])
                                : F4::load(y + b);
            const F4 gained = last * F4::load(outGain + b);
            gained.store(y + b);
            gained.store(front.prevOut + b);
            gained.store(outAhead[j] + b);
        }
        if (!sideBySide)
            for (int v = 0; v < count; ++v)
            {
                // mixSample reads the taps and the output back in the next sample.
                SarvoPro_MixerFilterRingmodVoice& voice = *pair[v];
                voice.tapMixerFeedback = front.tapMixFeedback[v];
                voice.tapMixer = front.tapMix[v];
                voice.prevFilterOut = y[v];
            }
        ++os;
    }

    // After the modulation step's samples.
    void endStep()
    {
        // The output clippers of the modulation step's samples, and endSample of every voice:
        // the output goes into the left channel of its down-sampler's input, the right
        // channel stays silent.
        const int samples = kModStep * F;
        outputClips.stepAhead(outAhead[0], clippedAhead[0], L, samples);
        for (int j = 0; j < samples; ++j)
            for (int b = 0; b < S; b += 4)
                storeDownLanes(runs, b, count, 2 * (os - samples + j),
                               F4(0.6f) * F4::load(clippedAhead[j] + b));
    }

    // The voices take their states back, and their slices end.
    void finish()
    {
        for (int v = 0; v < count; ++v)
        {
            SarvoPro_MixerFilterRingmodVoice& voice = *pair[v];
            if (!tailOnly)
            {
                voice.iterationSum += iterations[v];
                voice.iterationMax =
                    mostIterations[v] > voice.iterationMax ? mostIterations[v] : voice.iterationMax;
                voice.solveCount += os;
            }
            if (tailsTogether)
            {
                voice.iterationSum += tailIterations[v];
                voice.iterationMax = tailMost[v] > voice.iterationMax ? tailMost[v] : voice.iterationMax;
                voice.solveCount += os;
                voice.prevTail[0] = tailOut[v][0];
                voice.prevTail[1] = tailOut[v][1];
            }
            F4::load(out[v].v).storeUnaligned(voice.prevF);
            feedbackClips.setHistoryTo(v, voice.clipFeedback);
            outputClips.setHistoryTo(v, voice.clipMain);
        }
        plan.unpack();
        tailPlan.unpack();
        if (sideBySide) storeFront(front, pair, count);
        endSlices(pair, runs, count);
    }
};

void SarvoPro_MixerFilterRingmodVoice::renderNetworkPairs(SarvoPro_MixerFilterRingmodVoice* const* voices,
                                                          const Data* const* params,
                                                          const SarvoPro_MixerFilterRingmodSlice* const* io,
                                                          const int* members, int size,
                                                          std::int32_t firstSubBlock,
                                                          std::int32_t numSubBlocks)
{
    NetworkPairsRun run;
    if (!run.begin(voices, params, io, members, size, firstSubBlock, numSubBlocks)) return;
    for (int g = 0; g < run.N / kModStep; ++g)
    {
        run.loadModulation(g);
        for (int j = 0; j < kModStep * run.F; ++j)
        {
            run.beforeSolve(j);
            run.plan.solve();
            run.beforeTails(j);
            if (run.tailsTogether) run.tailPlan.solve();
            run.afterTails(j);
        }
        run.endStep();
    }
    run.finish();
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
            static_assert(kNetworkLanes <= kGroupLanes);
            int members[kGroupLanes];
            int size = 0;
            for (int v = lead; v < chunk && size < kGroupLanes; ++v)
                if (!done[v] && sharesCore(*params[base + v], *io[base + v], *params[base + lead], *io[base + lead]))
                    members[size++] = base + v;
            if (size < 2 &&
                sharesNetwork(*params[base + lead], *io[base + lead], *params[base + lead], *io[base + lead]))
            {
                // The Newton sections of two voices step together, and the next pair (the
                // next two such voices after them, as the loop would pair them) joins them
                // when all four read the same filter FM source.
                members[0] = base + lead;
                size = 1;
                for (int v = lead + 1; v < chunk && size < 2; ++v)
                    if (!done[v] &&
                        sharesNetwork(*params[base + v], *io[base + v], *params[base + lead], *io[base + lead]))
                        members[size++] = base + v;
                // Then the next pairs (the next such voices two by two, as this loop would
                // pair them) join them while all their voices read the same filter FM source.
                const Data& first = *params[base + lead];
                const auto waiting = [&](int v)
                {
                    for (int k = 0; k < size; ++k)
                        if (members[k] == base + v) return false;
                    return !done[v];
                };
                bool oneSource = size == 2 && params[members[1]]->filterFmSource == first.filterFmSource;
                while (oneSource && size + 2 <= kNetworkLanes)
                {
                    int next = -1;
                    for (int v = lead + 1; v < chunk && next < 0; ++v)
                        if (waiting(v) && sharesNetwork(*params[base + v], *io[base + v], *params[base + v], *io[base + v]))
                            next = v;
                    if (next < 0 || !sharesNetwork(*params[base + next], *io[base + next], first, *io[base + lead]))
                        break;
                    int found[2];
                    int n = 0;
                    for (int v = next; v < chunk && n < 2; ++v)
                        if (waiting(v) &&
                            sharesNetwork(*params[base + v], *io[base + v], *params[base + next], *io[base + next]))
                            found[n++] = base + v;
                    for (int k = 0; k < n; ++k)
                        oneSource = oneSource && params[found[k]]->filterFmSource == first.filterFmSource;
                    if (!oneSource) break;
                    // A lone voice of the last pair keeps its own slot, so it solves alone.
                    for (int k = 0; k < n; ++k)
                        members[size++] = found[k];
                    if (n < 2) break;
                }
                for (int k = 0; k < size; ++k)
                    done[members[k] - base] = true;
                renderNetworkPairs(voices, params, io, members, size, firstSubBlock, numSubBlocks);
                continue;
            }
            if (size < 2)
            {
                voices[base + lead]->render(*params[base + lead], firstSubBlock, numSubBlocks, *io[base + lead]);
                done[lead] = true;
                continue;
            }
            for (int k = 0; k < size; ++k)
                done[members[k] - base] = true;
            // When the next voice waiting leads a shared-core group as well (the members this
            // loop would give it), both groups render together.
            int next = lead + 1;
            while (next < chunk && done[next])
                ++next;
            int second[kGroupLanes];
            int secondSize = 0;
            for (int v = next; v < chunk && secondSize < kGroupLanes; ++v)
                if (!done[v] && sharesCore(*params[base + v], *io[base + v], *params[base + next], *io[base + next]))
                    second[secondSize++] = base + v;
            if (secondSize < 2)
            {
                renderSharedCore(voices, params, io, members, size, firstSubBlock, numSubBlocks);
                continue;
            }
            for (int k = 0; k < secondSize; ++k)
                done[second[k] - base] = true;
            renderSharedCores(voices, params, io, members, size, second, secondSize, firstSubBlock, numSubBlocks);
        }
    }
}

namespace
{
std::atomic<bool> mixAheadChosen{true};
} // namespace

// One group's slice through a shared core, in the stages a group's loop runs: the set-up,
// the modulation of each group of kModStep host samples, the part of each oversampled
// sample up to the cores' solve and the part after it, and the write-back. One group runs
// alone (renderSharedCore) or two run side by side, their solves in one loop
// (renderSharedCores).
struct SarvoPro_MixerFilterRingmodVoice::SharedCoreRun
{
    static constexpr int kOut = CascadeBank::kOutputLane;
    static constexpr int W = SvfCore::kLanes;
    static constexpr int L = kGroupLanes;
    static_assert(L == FilterFrontLanes::kLanes);

    SarvoPro_MixerFilterRingmodVoice* group[kGroupLanes];
    SliceRun runs[kGroupLanes];
    int lanes = 0;
    int cores = 1;
    int mixLanes = 0;
    // The front's kernels, chosen at the slice's start (the wide path's where two cores run).
    const FrontKernels* kernels = &kFrontKernels[Simd::Path::sse2];
    bool ringHeard = false;
    // The mix runs ahead of the feedback by one modulation step where it does not hear the
    // feedback (see stepFilterSources); mixClips then clips the mix and clips the feedback
    // alone. Otherwise clips takes both, the mix from lane mixLanes on.
    bool ahead = false;
    // The filter of the group's voices, one stage per pair of cores: voice l's lane
    // laneOf[k] of its bank's core in lane l of stage k. LP/HP takes the cascade's heard
    // lanes (the output lane last, each earlier stage feeding the next one sample later), BP
    // the spread's heard lanes, all on the one input. `core` is the last stage.
    bool bandPass = false;
    int numStages = 1;
    int laneOf[3] = {kOut, kOut, kOut};
    SvfCorePair earlier[2];
    SvfCorePair core;
    SvfCorePair* stage[3] = {&core, &core, &core};
    FilterFrontLanes front;
    ClipLanes clips, mixClips;
    alignas(16) float wL[L] = {}, wH[L] = {}, ones[L] = {};
    // LP/HP: the earlier stages' last outputs (the cascade's prevOut0 and prevOut1).
    alignas(16) float stageOut[2][L] = {};
    // BP: the voices' 2 x input gain, and their band sum's gain, outputGain / 2.
    alignas(16) float drive[L] = {}, bandGain[L] = {};
    alignas(16) float clippedFeedback[L] = {}, clippedMix[L] = {}, inGain[L] = {}, outGain[L] = {};
    // The mix and the clipped mix of each oversampled sample of the modulation step, when it
    // runs ahead.
    static constexpr int kAhead = kModStep * kMaxFactor;
    static_assert(kAhead <= ClipLanes::kMaxAhead);
    alignas(32) float mixAheadIn[kAhead][L] = {};
    alignas(32) float clippedAhead[kAhead][L] = {};
    alignas(32) float fmAhead[kAhead][L] = {}; // the FM input, where it is read from the sources
    // The sources of each oversampled sample of the modulation step, rows of lanes.
    alignas(32) float sourcesAhead[kAhead][4][L] = {};
    // The feedbacks nobody hears (set up in begin).
    QuietFeedback quiet;
    // Every lane takes the iterations of the shared solve.
    std::int64_t sharedIterations = 0;
    std::int32_t sharedMaxIterations = 0;

    // False when no member has anything to render.
    bool begin(SarvoPro_MixerFilterRingmodVoice* const* voices, const Data* const* params,
               const SarvoPro_MixerFilterRingmodSlice* const* io, const int* members, int size,
               std::int32_t firstSubBlock, std::int32_t numSubBlocks)
    {
        for (int k = 0; k < size; ++k)
        {
            SarvoPro_MixerFilterRingmodVoice* voice = voices[members[k]];
            if (!voice->beginSlice(*params[members[k]], firstSubBlock, numSubBlocks, *io[members[k]], runs[lanes],
                                   true))
                continue;
            group[lanes++] = voice;
        }
        if (lanes == 0) return false;
        upsampleSlices(group, runs, lanes);

        // Voice l sits in lane l % 4 of core l / 4 of each stage: its own core's lane of that
        // stage, moved in for the slice and back after it; lanes without a voice stay at rest.
        // Two cores step together once a fifth voice joins; both stay side by side in one
        // layout for the whole slice. The group's voices have one mode and one stages setting.
        bandPass = runs[0].mode == SarvoPro_MixerFilterRingmod::kModeBp;
        const int stages = runs[0].stages;
        numStages = stages + 1;
        static constexpr int kCascadeLanes[3][3] = {{kOut}, {0, kOut}, {0, 1, kOut}};
        for (int k = 0; k < numStages; ++k)
        {
            laneOf[k] = bandPass ? k : kCascadeLanes[stages][k];
            stage[k] = k == numStages - 1 ? &core : &earlier[k];
        }
        cores = lanes > W ? 2 : 1;
        for (int k = 0; k < numStages; ++k)
            for (int l = 0; l < cores * W; ++l)
            {
                stage[k]->takeLane(filterCore(*group[l < lanes ? l : 0]), laneOf[k], l);
                if (l >= lanes) stage[k]->clearLane(l);
            }
        for (int l = 0; l < lanes; ++l)
        {
            ones[l] = 1.0f;
            stageOut[0][l] = group[l]->cascade.prevOut0;
            stageOut[1][l] = group[l]->cascade.prevOut1;
            drive[l] = 2.0f * runs[l].inGain;
            bandGain[l] = group[l]->spread.outputGain * 0.5f;
        }

        // The per-sample front of the voices side by side, one voice per lane as in the cores:
        // the ramps, the feedback low-pass stages and the mix run on whole registers with the
        // same operations per lane as mixSample, so each voice hears what it would alone. Lanes
        // without a voice read voice 0's inputs and are never written back. Five voices or more
        // fill one AVX register where the processor has one.
        loadFront(front, group, runs, lanes);

        // The taps the filter FM may read (sources 9 and 10) stay in the lanes for the slice and
        // go back into the voices after it; nothing else reads them while it runs. The
        // coefficient inputs each lane's bank last saw: a bank asked again with the same ones
        // changes nothing, so only lanes whose cutoff, resonance or mix moved are asked.
        for (int l = 0; l < lanes; ++l)
        {
            inGain[l] = runs[l].inGain;
            outGain[l] = runs[l].outGain;
            ringHeard = ringHeard || !runs[l].ringSilent;
        }

        // The voices' clippers step side by side in double lanes, the feedback clippers in
        // registers of their own: a feedback held at zero keeps its registers on the clipper's
        // linear path, whatever the mix does. Only a ring modulator fed by the feedback (or
        // rings that differ from lane to lane) keeps the mix in step with the feedback.
        ahead = (!ringHeard || (front.ringAlike && front.ringIn1 != 5)) &&
                mixAheadChosen.load(std::memory_order_relaxed);
        for (int l = 0; l < lanes; ++l)
            clips.add(group[l]->clipFeedback, 1.0f, 0.5f);
        ClipLanes& mixes = ahead ? mixClips : clips;
        mixLanes = ahead ? 0 : clips.startRegister();
        for (int l = 0; l < lanes; ++l)
            mixes.add(group[l]->clipMain, 2.0f, 0.75f);
        kernels = &frontKernels(cores);

        quiet = QuietFeedback(runs, lanes);
        return true;
    }

    void loadModulation(int g) { loadFrontModulation(front, group, runs, lanes, g, cores, *kernels); }

    // The mix and its clippers for the `count` oversampled samples from os on, when the mix
    // runs ahead: nothing in them waits on the filter, so they step at the processor's pace
    // rather than at the feedback's.
    void mixAhead(int os, int count)
    {
        static_assert(FilterFrontLanes::kNoise < 4);
        kernels->turnSources(front, cores, 2 * os, count, sourcesAhead[0][0]);
        for (int j = 0; j < count; ++j)
            kernels->mixAhead(front, cores, sourcesAhead[j][0], ringHeard, mixAheadIn[j], fmAhead[j]);
        mixClips.stepAhead(mixAheadIn[0], clippedAhead[0], L, count);
    }

    // Oversampled sample os (sample j of its modulation step) up to the solve: the front, the
    // clippers, the cores' inputs and the coefficients of the lanes whose inputs moved.
    [[gnu::always_inline]] void beforeSolve(int os, int j)
    {
        using SvfSimd::F4;
        const int at = 2 * os;
        // bit l: lane l's coefficient inputs moved
        std::uint32_t changed;
        const float* mixed = clippedMix;
        quiet.beforeFront(front, os);
        if (ahead)
        {
            changed = kernels->stepFeedback(front, cores, fmAhead[j]);
            // A feedback held at zero leaves its clippers at rest; they then only pass the
            // zeros' signs along (clippedFeedback keeps its +0 where none of them steps).
            if (!quiet.allRest && !clips.stepAtRest(front.feedbackIn, clippedFeedback))
            {
                clips.setInputs(0, front.feedbackIn, lanes);
                clips.step();
                clips.outputs(0, clippedFeedback, lanes);
            }
            mixed = clippedAhead[j];
        }
        else
        {
            changed = kernels->step(front, cores, at);
            if (ringHeard) ringFront(front, runs, lanes, cores, *kernels);
            kernels->mix(front, cores);

            clips.setInputs(0, front.feedbackIn, lanes);
            clips.setInputs(mixLanes, front.mixOut, lanes);
            clips.step();
            clips.outputs(0, clippedFeedback, lanes);
            clips.outputs(mixLanes, clippedMix, lanes);
        }
        const int width = cores * W;
        for (int b = 0; b < width; b += W)
        {
            // stateVariableInput of each lane: the clipped mix and feedback, and the taps.
            const F4 m = F4::load(mixed + b);
            const F4 x = m + F4::load(clippedFeedback + b);
            m.store(front.tapMixFeedback + b);
            x.store(front.tapMix + b);
            if (bandPass)
            {
                // Every band takes the one drive, 2 x input gain x input.
                const F4 in = F4::load(drive + b) * x;
                for (int k = 0; k < numStages; ++k)
                    in.store(stage[k]->x + b);
                continue;
            }
            // The first stage (the only one, the output lane, with one stage) takes the input,
            // each later one the output of the stage before it one sample ago.
            (x * F4::load(inGain + b)).store(stage[0]->x + b);
            for (int k = 1; k < numStages; ++k)
                F4::load(stageOut[k - 1] + b).store(stage[k]->x + b);
        }
        if (os == 0) changed = (1u << lanes) - 1u;
        changed &= (1u << lanes) - 1u;
        for (; changed != 0; changed &= changed - 1u)
        {
            const int l = __builtin_ctz(changed);
            front.lastN[l] = front.nOut[l];
            front.lastRr[l] = front.rrOut[l];
            front.lastSpread[l] = front.cur[kSpread][l];
            if (bandPass)
            {
                const SpreadBank& bank = group[l]->spread;
                for (int k = 0; k < numStages; ++k)
                    bank.laneCoefficients(laneOf[k], front.nOut[l], front.rrOut[l], front.cur[kSpread][l],
                                          stage[k]->G[l], stage[k]->c[l], stage[k]->A[l]);
                continue;
            }
            CascadeBank& bank = group[l]->cascade;
            bank.coefficients(front.nOut[l], front.rrOut[l], front.cur[kSpread][l]);
            wL[l] = bank.wL;
            wH[l] = bank.wH;
            for (int k = 0; k < numStages; ++k)
            {
                stage[k]->G[l] = bank.core.G[laneOf[k]];
                stage[k]->c[l] = bank.core.c[laneOf[k]];
                stage[k]->A[l] = bank.core.A[laneOf[k]];
            }
        }
    }

    // Oversampled sample os after the solve: the DC blockers, the output and its taps.
    void afterSolve(int os)
    {
        using SvfSimd::F4;
        const int at = 2 * os;
        // One LP/HP stage is the output lane alone: stage[0] is core.
        int iterations = 0;
        for (int k = 0; k < numStages; ++k)
        {
            const SvfCorePair& s = *stage[k];
            iterations = s.lastIterations > iterations ? s.lastIterations : iterations;
            if (s.lastResetLanes != 0)
                for (int l = 0; l < lanes; ++l)
                    if (s.lastResetLanes & (1u << l)) ++filterCore(*group[l]).laneResets;
        }
        sharedIterations += iterations;
        sharedMaxIterations = iterations > sharedMaxIterations ? iterations : sharedMaxIterations;
        if (bandPass)
            bandOutput();
        else
        {
            // The earlier stages mix their outputs as the last one does, at unit gain.
            for (int k = 0; k + 1 < numStages; ++k)
                stage[k]->blockedOutput(cores, wL, wH, ones, stageOut[k]);
            core.blockedOutput(cores, wL, wH, outGain, front.prevOut);
        }
        storeOutput(at);
    }

    // The output into the left channel of each voice's down-sampler input at `at`, the right
    // channel silent: a register of four voices gives their pairs.
    void storeOutput(int at)
    {
        using SvfSimd::F4;
        for (int b = 0; b < lanes; b += 4)
            storeDownLanes(runs, b, lanes, at, F4(0.6f) * F4::load(front.prevOut + b));
    }

    // The lanes back into the voices after `solves` oversampled samples, and their output.
    void finish(int solves)
    {
        for (int l = 0; l < lanes; ++l)
        {
            SarvoPro_MixerFilterRingmodVoice& voice = *group[l];
            voice.iterationSum += sharedIterations;
            voice.iterationMax = sharedMaxIterations > voice.iterationMax ? sharedMaxIterations : voice.iterationMax;
            voice.solveCount += solves;
            clips.setHistoryTo(l, voice.clipFeedback);
            (ahead ? mixClips : clips).setHistoryTo(mixLanes + l, voice.clipMain);
            for (int k = 0; k < numStages; ++k)
                stage[k]->giveLane(l, filterCore(voice), laneOf[k]);
            if (!bandPass && numStages > 1) voice.cascade.prevOut0 = stageOut[0][l];
            if (!bandPass && numStages > 2) voice.cascade.prevOut1 = stageOut[1][l];
        }
        storeFront(front, group, lanes);
        endSlices(group, runs, lanes);
    }

    // The whole slice of a begun group on its own.
    void renderAlone()
    {
        const int N = runs[0].N, F = runs[0].F;
        int os = 0;
        for (int g = 0; g < N / kModStep; ++g)
        {
            loadModulation(g);
            if (ahead) mixAhead(os, kModStep * F);
            for (int j = 0; j < kModStep * F; ++j, ++os)
            {
                beforeSolve(os, j);
                solve();
                afterSolve(os);
            }
        }
        finish(os);
    }

    // The stages' solves of one sample, two pairs of cores to a loop.
    void solve()
    {
        if (numStages == 1)
            core.solve(cores);
        else
            SvfCorePair::solveTwo(*stage[0], *stage[1], cores);
        if (numStages == 3) core.solve(cores);
    }
    // The solves of two groups of one stage count and width, the same stage of both to a loop.
    static void solveTogether(SharedCoreRun& a, SharedCoreRun& b)
    {
        for (int k = 0; k < a.numStages; ++k)
            SvfCorePair::solveTwo(*a.stage[k], *b.stage[k], a.cores);
    }

    SvfCore& filterCore(SarvoPro_MixerFilterRingmodVoice& voice) const
    {
        return bandPass ? voice.spread.core : voice.cascade.core;
    }

    // BP's output: each band's band-pass output through its DC blocker, the bands summed in
    // their order and scaled as SpreadBank::process scales them.
    void bandOutput()
    {
        using SvfSimd::F4;
        for (int b = 0; b < cores * W; b += W)
        {
            F4 sum = dcStepLanes(stage[0]->dc[1], b, F4::load(stage[0]->BP + b));
            for (int k = 1; k < numStages; ++k)
                sum = sum + dcStepLanes(stage[k]->dc[1], b, F4::load(stage[k]->BP + b));
            (sum * F4::load(bandGain + b) / F4::load(inGain + b)).store(front.prevOut + b);
        }
    }
};

bool SarvoPro_MixerFilterRingmodVoice::chooseMixAhead(bool on)
{
    return mixAheadChosen.exchange(on, std::memory_order_relaxed);
}

void SarvoPro_MixerFilterRingmodVoice::renderSharedCore(SarvoPro_MixerFilterRingmodVoice* const* voices,
                                                        const Data* const* params,
                                                        const SarvoPro_MixerFilterRingmodSlice* const* io,
                                                        const int* members, int size, std::int32_t firstSubBlock,
                                                        std::int32_t numSubBlocks)
{
    SharedCoreRun run;
    if (run.begin(voices, params, io, members, size, firstSubBlock, numSubBlocks)) run.renderAlone();
}

void SarvoPro_MixerFilterRingmodVoice::renderSharedCores(SarvoPro_MixerFilterRingmodVoice* const* voices,
                                                         const Data* const* params,
                                                         const SarvoPro_MixerFilterRingmodSlice* const* io,
                                                         const int* first, int firstSize, const int* second,
                                                         int secondSize, std::int32_t firstSubBlock,
                                                         std::int32_t numSubBlocks)
{
    SharedCoreRun a, b;
    const bool hasA = a.begin(voices, params, io, first, firstSize, firstSubBlock, numSubBlocks);
    const bool hasB = b.begin(voices, params, io, second, secondSize, firstSubBlock, numSubBlocks);
    // The groups share nothing, so one after the other sounds as side by side; they step in
    // one loop when their solves have one width and their slices one length.
    if (!hasA || !hasB || a.cores != b.cores || a.numStages != b.numStages || a.runs[0].N != b.runs[0].N ||
        a.runs[0].F != b.runs[0].F)
    {
        if (hasA) a.renderAlone();
        if (hasB) b.renderAlone();
        return;
    }
    const int N = a.runs[0].N, F = a.runs[0].F;
    int os = 0;
    for (int g = 0; g < N / kModStep; ++g)
    {
        a.loadModulation(g);
        b.loadModulation(g);
        if (a.ahead) a.mixAhead(os, kModStep * F);
        if (b.ahead) b.mixAhead(os, kModStep * F);
        for (int j = 0; j < kModStep * F; ++j, ++os)
        {
            a.beforeSolve(os, j);
            b.beforeSolve(os, j);
            SharedCoreRun::solveTogether(a, b);
            a.afterSolve(os);
            b.afterSolve(os);
        }
    }
    a.finish(os);
    b.finish(os);
}

void SarvoPro_MixerFilterRingmodVoice::loadFront(FilterFrontLanes& front,
                                                 SarvoPro_MixerFilterRingmodVoice* const* group, const SliceRun* runs,
                                                 int lanes)
{
    // The lanes' rows are the voice's ramps, in its order.
    static_assert(int{kNumSmoothers} == FilterFrontLanes::kNumRows && int{kOsc1} == FilterFrontLanes::kOsc1 &&
                  int{kOsc2} == FilterFrontLanes::kOsc2 && int{kSub} == FilterFrontLanes::kSub &&
                  int{kNoise} == FilterFrontLanes::kNoise && int{kRing} == FilterFrontLanes::kRing &&
                  int{kFeedback} == FilterFrontLanes::kFeedback && int{kCutoff} == FilterFrontLanes::kCutoff &&
                  int{kKeyFollow} == FilterFrontLanes::kKeyFollow && int{kSpread} == FilterFrontLanes::kSpread &&
                  int{kResonance} == FilterFrontLanes::kResonance);
    for (int l = 0; l < FilterFrontLanes::kLanes; ++l)
    {
        const int v = l < lanes ? l : 0;
        SarvoPro_MixerFilterRingmodVoice& voice = *group[v];
        const SliceRun& run = runs[v];
        front.upA[l] = run.upA;
        front.upB[l] = run.upB;
        if (l >= lanes) continue;
        for (int k = 0; k < kNumSmoothers; ++k)
        {
            front.cur[k][l] = voice.smoothers[k].current;
            front.inc[k][l] = voice.smoothers[k].increment;
        }
        for (int st = 0; st < 3; ++st)
        {
            const WaveScriptFilter& f = voice.feedbackLowpass[st];
            const float values[FilterFrontLanes::kLowpassValues] = {f.s1, f.s2, f.a1, f.a2, f.a3, f.m0, f.m1, f.m2};
            for (int k = 0; k < FilterFrontLanes::kLowpassValues; ++k)
                front.low[st][k][l] = values[k];
        }
        front.prevOut[l] = voice.prevFilterOut;
        front.fm1Depth[l] = run.p->fm1Depth;
        front.fm2Depth[l] = run.p->fm2Depth;
        front.envDepth[l] = run.p->envDepth;
        front.fmDepth[l] = run.fmDepth;
        front.stabilized[l] = run.stabilized ? 1.0f : 0.0f;
        front.tapMix[l] = voice.tapMixer;
        front.tapMixFeedback[l] = voice.tapMixerFeedback;
        front.drive[l] = run.drive;
        front.ringHeard[l] = run.ringSilent ? 0.0f : 1.0f;
    }
    // A ramp at rest adds nothing: only the rows where some lane moves are stepped.
    front.numMoving = 0;
    front.numMovingMix = 0;
    for (int k = 0; k < kNumSmoothers; ++k)
    {
        bool any = false;
        for (int l = 0; l < lanes; ++l)
            any = any || front.inc[k][l] != 0.0f;
        if (any) front.moving[front.numMoving++] = k;
        if (any && k < kFeedback) front.numMovingMix = front.numMoving;
    }
    // With the cutoff, key follow and resonance at rest for the slice, the cutoff note save
    // its FM term is one value per modulation step (holdFrontNote in loadFrontModulation).
    front.noteHeld = true;
    for (int m = 0; m < front.numMoving; ++m)
        front.noteHeld = front.noteHeld && front.moving[m] != kCutoff && front.moving[m] != kKeyFollow &&
                         front.moving[m] != kResonance;
    const ModeConstants& mc = *runs[0].mc; // one mode for the whole group
    front.fmSource = runs[0].p->filterFmSource;
    front.cutoffOffset = mc.cutoffOffset;
    front.bendThreshold = mc.bendThreshold;
    front.bendSpan = mc.bendSpan;
    front.bendAmount = mc.bendAmount;
    const Data& p = *runs[0].p;
    front.ringIn1 = p.ringModIn1;
    front.ringIn2 = p.ringModIn2;
    front.analogRing = runs[0].analogRing;
    front.ringThreshold = kRingThreshold;
    front.ringCurvature = kRingCurvature;
    front.ringAlike = true;
    for (int l = 1; l < lanes; ++l)
        front.ringAlike = front.ringAlike && runs[l].p->ringModIn1 == p.ringModIn1 &&
                          runs[l].p->ringModIn2 == p.ringModIn2 && runs[l].analogRing == runs[0].analogRing;
}

void SarvoPro_MixerFilterRingmodVoice::loadFrontModulation(FilterFrontLanes& front,
                                                           SarvoPro_MixerFilterRingmodVoice* const* group,
                                                           SliceRun* runs, int lanes, int g, int registers,
                                                           const FrontKernels& kernels)
{
    for (int l = 0; l < lanes; ++l)
    {
        SliceRun& run = runs[l];
        group[l]->loadModulation(run, g);
        front.m1[l] = run.m1;
        front.m2[l] = run.m2;
        front.key[l] = run.key;
        front.env[l] = run.env;
    }
    if (front.noteHeld) kernels.holdNote(front, registers);
}

void SarvoPro_MixerFilterRingmodVoice::storeFront(const FilterFrontLanes& front,
                                                  SarvoPro_MixerFilterRingmodVoice* const* group, int lanes)
{
    for (int l = 0; l < lanes; ++l)
    {
        SarvoPro_MixerFilterRingmodVoice& voice = *group[l];
        for (int k = 0; k < kNumSmoothers; ++k)
        {
            voice.smoothers[k].current = front.cur[k][l];
            voice.smoothers[k].increment = front.inc[k][l];
        }
        for (int st = 0; st < 3; ++st)
        {
            voice.feedbackLowpass[st].s1 = front.low[st][FilterFrontLanes::kS1][l];
            voice.feedbackLowpass[st].s2 = front.low[st][FilterFrontLanes::kS2][l];
        }
        voice.filteredFeedback = front.feedbackOut[l];
        voice.prevFilterOut = front.prevOut[l];
        voice.tapMixer = front.tapMix[l];
        voice.tapMixerFeedback = front.tapMixFeedback[l];
    }
}
