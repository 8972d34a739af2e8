#pragma once

// The per-sample front of the grouped filter voices, one voice per lane: the parameter
// ramps, the three feedback low-pass stages, the filter FM input, the cutoff note with its
// resonance bend and clamp, and the mix of the sources. Each lane does the same operations
// in the same order as the voice's own mixSample, so a voice hears the same bits in a
// group of any size and on either register path.
//
// The body is written once over a register type V: four floats in an SSE2 register
// (FilterFrontLanes.cpp) or eight in an AVX register (FilterCoresAvx2.cpp, for groups of
// five to eight voices where the processor has AVX2). V supplies load/store, gather (one
// float from each lane's buffer) and gatherPairs (two neighbouring floats from each lane's
// buffer, as two gathers read them), the arithmetic operators, clamp, and next to its type
// bendWhere (the bend where a lane is stabilised and at or above the threshold, +0
// elsewhere), selectGreater(a, b, x, y) (x where a > b, else y; NaN gives y), keepGreater(a,
// b, x) (selectGreater(a, b, x, +0) in one mask), min (the
// second operand where either is NaN), abs, and movedLanes (the lanes where any of three pairs differ, NaN counting as
// differing).
//
// Nothing here allocates or branches on lane data; it runs on the audio thread.

#include <cstdint>

struct FilterFrontLanes
{
    static constexpr int kLanes = 8;

    // The voice's ramps, in its order.
    enum Row
    {
        kOsc1,
        kOsc2,
        kSub,
        kNoise,
        kRing,
        kFeedback,
        kCutoff,
        kKeyFollow,
        kSpread,
        kResonance,
        kNumRows
    };
    // A feedback low-pass stage's states and coefficients.
    enum LowpassValue
    {
        kS1,
        kS2,
        kA1,
        kA2,
        kA3,
        kM0,
        kM1,
        kM2,
        kLowpassValues
    };

    alignas(32) float cur[kNumRows][kLanes] = {};
    alignas(32) float inc[kNumRows][kLanes] = {};
    alignas(32) float low[3][kLowpassValues][kLanes] = {};
    alignas(32) float prevOut[kLanes] = {};
    alignas(32) float fm1Depth[kLanes] = {};
    alignas(32) float fm2Depth[kLanes] = {};
    alignas(32) float envDepth[kLanes] = {};
    alignas(32) float fmDepth[kLanes] = {};
    alignas(32) float stabilized[kLanes] = {}; // 1 where the lane's behaviour bends the note
    alignas(32) float m1[kLanes] = {};
    alignas(32) float m2[kLanes] = {};
    alignas(32) float key[kLanes] = {};
    alignas(32) float env[kLanes] = {};
    // The taps the filter FM sources 9 and 10 read.
    alignas(32) float tapMix[kLanes] = {};
    alignas(32) float tapMixFeedback[kLanes] = {};
    // Where the cutoff, key follow and resonance rows stand still for the slice (noteHeld),
    // the cutoff note's sum up to the FM term, the FM scale and the resonance bend are the
    // same for every sample of a modulation step: holdFrontNote works them out once.
    bool noteHeld = false;
    alignas(32) float heldNote[kLanes] = {};
    alignas(32) float heldFmScale[kLanes] = {};
    alignas(32) float heldBend[kLanes] = {};
    // The coefficient inputs each lane's bank last saw.
    alignas(32) float lastN[kLanes] = {};
    alignas(32) float lastRr[kLanes] = {};
    alignas(32) float lastSpread[kLanes] = {};

    // Results of a step: the feedback low-pass output, the note, the resonance, the sources
    // as read, the ring modulator (filled by the caller where it is heard), the mix and the
    // feedback before their clippers.
    alignas(32) float feedbackOut[kLanes] = {};
    alignas(32) float nOut[kLanes] = {};
    alignas(32) float rrOut[kLanes] = {};
    alignas(32) float osc1[kLanes] = {};
    alignas(32) float osc2[kLanes] = {};
    alignas(32) float sub[kLanes] = {};
    alignas(32) float noise[kLanes] = {};
    alignas(32) float ringOut[kLanes] = {};
    alignas(32) float mixOut[kLanes] = {};
    alignas(32) float feedbackIn[kLanes] = {};

    // The ring modulator where every lane has the same inputs and kind: its drive, and 1
    // where the lane hears it (0 gives +0, as a ring level held at 0 does).
    alignas(32) float drive[kLanes] = {};
    alignas(32) float ringHeard[kLanes] = {};

    // Each lane's up-sampled sources: oscillators 1 and 2, and sub and noise, interleaved.
    const float* upA[kLanes] = {};
    const float* upB[kLanes] = {};

    // The rows some lane moves in this slice; the others are not stepped.
    int moving[kNumRows] = {};
    int numMoving = 0;
    // The first numMovingMix of them are the mix's rows (the sources' and the ring's levels):
    // moving holds the rows in their order, and the mix's come before the feedback's.
    int numMovingMix = 0;

    // Set where nobody hears the feedback (its gain held at zero, and neither the filter FM
    // nor the ring modulator reads the low-pass): the steps then leave the low-pass alone,
    // and feedbackIn and feedbackOut keep what they hold.
    bool feedbackUnheard = false;

    // One filter FM source and one mode for the whole group.
    int fmSource = 0;
    int ringIn1 = 0;
    int ringIn2 = 0;
    bool analogRing = false;
    bool ringAlike = true; // every lane's ring modulator takes the same inputs and kind
    float ringThreshold = 0.0f;
    float ringCurvature = 0.0f;
    float cutoffOffset = 0.0f;
    float bendThreshold = 0.0f;
    float bendSpan = 1.0f;
    float bendAmount = 0.0f;
};

// The filter FM input "FFMSrc" selects: T is float for one voice, a register for the
// lanes of a group (the same sums in the same order).
template <class T>
[[gnu::always_inline]] inline T filterFmInput(int source, T osc1, T osc2, T sub, T noise, T feedback, T tapMixer, T tapMixerFeedback)
{
    switch (source)
    {
    case 0:
        return osc1;
    case 1:
        return feedback;
    case 2:
        return noise;
    case 3:
        return osc2;
    case 4:
        return sub;
    case 5:
        return osc1 + osc2;
    case 6:
        return osc1 + sub;
    case 7:
        return osc2 + sub;
    case 8:
        return osc1 + osc2 + sub;
    case 9:
        return tapMixer;
    case 10:
        return tapMixerFeedback;
    default:
        return T(0.0f);
    }
}

// The cutoff note before the resonance bend and the clamp, summed left to right.
template <class T>
T cutoffNote(T fm1Depth, T m1, T cutoff, T fm2Depth, T m2, T key, T keyFollow, T envDepth, T env, T fm, T fmScale,
             T offset)
{
    return fm1Depth * m1 + (cutoff - T(12.0f)) + fm2Depth * m2 + (key + T(1.0f) - T(0.9375f)) * keyFollow +
           envDepth * env + fm * fmScale + offset;
}

// Steps the moving ramps moving[from] … moving[to - 1] of the lanes from `b` on.
template <class V>
[[gnu::always_inline]] inline void stepFrontRamps(FilterFrontLanes& a, int b, int from, int to)
{
    for (int m = from; m < to; ++m)
    {
        const int k = a.moving[m];
        (V::load(a.cur[k] + b) + V::load(a.inc[k] + b)).store(a.cur[k] + b);
    }
}

// The three feedback low-pass stages, WaveScriptFilter::step lane by lane, from the filter's
// last output; stores and returns the feedback.
template <class V>
[[gnu::always_inline]] inline V stepFeedbackLowPass(FilterFrontLanes& a, int b)
{
    using F = FilterFrontLanes;
    V ff = V::load(a.prevOut + b);
    for (auto& st : a.low)
    {
        const V s1 = V::load(st[F::kS1] + b), s2 = V::load(st[F::kS2] + b);
        const V a2 = V::load(st[F::kA2] + b), two(2.0f);
        const V u3 = ff - s2;
        const V u1 = V::load(st[F::kA1] + b) * s1 + a2 * u3;
        const V u2 = s2 + a2 * s1 + V::load(st[F::kA3] + b) * u3;
        (two * u1 - s1).store(st[F::kS1] + b);
        (two * u2 - s2).store(st[F::kS2] + b);
        ff = V::load(st[F::kM0] + b) * ff + V::load(st[F::kM1] + b) * u1 + V::load(st[F::kM2] + b) * u2;
    }
    ff.store(a.feedbackOut + b);
    return ff;
}

// The parts of the cutoff note of the lanes from `b` on that do not read the FM input, from
// the resonance rr: the FM scale, and the bend added after the sum (an exact 0 where a lane
// does not bend, which leaves its note as it was).
template <class V>
[[gnu::always_inline]] inline V frontFmScale(const FilterFrontLanes& a, int b, V rr)
{
    const V depth = V::load(a.fmDepth + b);
    return a.fmSource == 1 ? depth * (V(2.0f) - rr) : depth;
}
template <class V>
[[gnu::always_inline]] inline V frontBend(const FilterFrontLanes& a, int b, V rr)
{
    const V bend = (rr - V(a.bendThreshold)) / V(a.bendSpan) * V(a.bendAmount);
    return bendWhere(V::load(a.stabilized + b), rr, V(a.bendThreshold), bend);
}

// The held parts of the cutoff note of the lanes from `b` on for the present modulation step
// (see noteHeld): cutoffNote's sum up to its FM term, left to right as it sums, the FM scale
// and the bend.
template <class V>
void holdFrontNote(FilterFrontLanes& a, int b)
{
    using F = FilterFrontLanes;
    const V rr = V::load(a.cur[F::kResonance] + b);
    const V keyFollow = V::load(a.cur[F::kKeyFollow] + b);
    const V sum = V::load(a.fm1Depth + b) * V::load(a.m1 + b) + (V::load(a.cur[F::kCutoff] + b) - V(12.0f)) +
                  V::load(a.fm2Depth + b) * V::load(a.m2 + b) +
                  (V::load(a.key + b) + V(1.0f) - V(0.9375f)) * keyFollow + V::load(a.envDepth + b) * V::load(a.env + b);
    sum.store(a.heldNote + b);
    frontFmScale(a, b, rr).store(a.heldFmScale + b);
    frontBend(a, b, rr).store(a.heldBend + b);
}

// The cutoff note of the lanes from `b` on, from the resonance and the FM input, stored with
// the resonance. Returns the lanes whose note, resonance or spread moved.
template <class V>
[[gnu::always_inline]] inline std::uint32_t storeFrontNote(FilterFrontLanes& a, int b, V rr, V fm)
{
    using F = FilterFrontLanes;
    V n;
    if (a.noteHeld)
        n = clamp(V::load(a.heldNote + b) + fm * V::load(a.heldFmScale + b) + V(a.cutoffOffset) +
                      V::load(a.heldBend + b),
                  V(10.0f), V(160.0f));
    else
    {
        const V fmScale = frontFmScale(a, b, rr);
        n = cutoffNote(V::load(a.fm1Depth + b), V::load(a.m1 + b), V::load(a.cur[F::kCutoff] + b),
                       V::load(a.fm2Depth + b), V::load(a.m2 + b), V::load(a.key + b),
                       V::load(a.cur[F::kKeyFollow] + b), V::load(a.envDepth + b), V::load(a.env + b), fm, fmScale,
                       V(a.cutoffOffset));
        n = clamp(n + frontBend(a, b, rr), V(10.0f), V(160.0f));
    }
    n.store(a.nOut + b);
    rr.store(a.rrOut + b);
    return movedLanes(n, V::load(a.lastN + b), rr, V::load(a.lastRr + b), V::load(a.cur[F::kSpread] + b),
                      V::load(a.lastSpread + b))
           << b;
}

// One oversampled sample of the lanes from `b` on (V::kLanes of them), oversampled frame
// `at` of the sources: steps the moving ramps and the feedback low-pass (where it is heard),
// and writes feedbackOut, nOut, rrOut and the sources. Returns the lanes (bit l for lane l) whose
// note, resonance or spread differ from lastN, lastRr and lastSpread.
template <class V>
std::uint32_t stepFilterFront(FilterFrontLanes& a, int b, int at)
{
    using F = FilterFrontLanes;
    stepFrontRamps<V>(a, b, 0, a.numMoving);
    const V rr = V::load(a.cur[F::kResonance] + b);
    const V ff = a.feedbackUnheard ? V::load(a.feedbackOut + b) : stepFeedbackLowPass<V>(a, b);

    V osc1, osc2, sub, noise;
    V::gatherPairs(a.upA + b, at, osc1, osc2);
    V::gatherPairs(a.upB + b, at, sub, noise);
    const int source = a.fmSource;
    const V fm = source == 9 || source == 10 ? filterFmInput(source, osc1, osc2, sub, noise, ff, V::load(a.tapMix + b),
                                                             V::load(a.tapMixFeedback + b))
                                             : filterFmInput(source, osc1, osc2, sub, noise, ff, V(0.0f), V(0.0f));
    osc1.store(a.osc1 + b);
    osc2.store(a.osc2 + b);
    sub.store(a.sub + b);
    noise.store(a.noise + b);
    return storeFrontNote(a, b, rr, fm);
}

// The ring modulator of the lanes from `b` on into ringOut, from a step's sources and
// feedback: input 2 (a) modulated by input 1 (b), digital or through the analog diode
// pair and its output shaper, with the voice's operations in the voice's order.
template <class V>
void ringFilterFront(FilterFrontLanes& a, int b)
{
    const V osc1 = V::load(a.osc1 + b), osc2 = V::load(a.osc2 + b), sub = V::load(a.sub + b);
    V in1;
    switch (a.ringIn1)
    {
    case 1:
        in1 = osc2;
        break;
    case 2:
        in1 = sub;
        break;
    case 3:
        in1 = osc1 + osc2;
        break;
    case 4:
        in1 = osc1 + sub;
        break;
    case 5:
        in1 = V::load(a.feedbackOut + b) + V(1.0f);
        break;
    default:
        in1 = osc1;
        break;
    }
    const V in2 = a.ringIn2 == 1 ? osc2 : (a.ringIn2 == 2 ? sub : osc1);
    const V zero(0.0f), one(1.0f), minusOne(-1.0f);
    V ring;
    if (a.analogRing)
    {
        const V drive = V::load(a.drive + b);
        const auto branch = [&](V v)
        {
            const V over = abs(v) - V(a.ringThreshold);
            const V q = keepGreater(over, zero, V(2.0f) * over);
            return selectGreater(v, zero, one, minusOne) * q * q;
        };
        const V x = (V(24.0f) * (drive * drive) + one) * V(a.ringCurvature) *
                    (branch(in2 + V(2.0f) * in1) + branch(in2 - V(2.0f) * in1));
        const V u = min(abs(x), V(1.2471f));
        const V u2 = u * u;
        const V shaped = u - V(0.24f) * u2 + V(0.18f) * u2 * u - V(0.16f) * u2 * u2;
        ring = shaped * selectGreater(zero, x, minusOne, one) * (one - V(0.25f) * drive);
    }
    else
        ring = in1 * in2;
    keepGreater(V::load(a.ringHeard + b), zero, ring).store(a.ringOut + b);
}

// The mix of the sources given and the ring modulator of the lanes from `b` on.
template <class V>
[[gnu::always_inline]] inline V sourceMixOf(const FilterFrontLanes& a, int b, V osc1, V osc2, V sub, V noise)
{
    using F = FilterFrontLanes;
    return V::load(a.cur[F::kOsc1] + b) * osc1 + V::load(a.cur[F::kOsc2] + b) * osc2 + V::load(a.cur[F::kSub] + b) * sub +
           V::load(a.cur[F::kNoise] + b) * noise + V::load(a.cur[F::kRing] + b) * V::load(a.ringOut + b);
}

// The mix of a step's sources and the ring modulator of the lanes from `b` on.
template <class V>
V sourceMix(const FilterFrontLanes& a, int b)
{
    return sourceMixOf(a, b, V::load(a.osc1 + b), V::load(a.osc2 + b), V::load(a.sub + b), V::load(a.noise + b));
}

// The mix and the feedback of the lanes from `b` on, from a step's results and ringOut.
template <class V>
void mixFilterFront(FilterFrontLanes& a, int b)
{
    using F = FilterFrontLanes;
    sourceMix<V>(a, b).store(a.mixOut + b);
    (V::load(a.cur[F::kFeedback] + b) * V::load(a.feedbackOut + b)).store(a.feedbackIn + b);
}

// stepFilterFront in two halves, for a group whose mix does not hear the feedback (no ring
// modulator fed by it): the mix half of any number of samples can run ahead of the
// feedback half, which is all that waits on the filter's last output.
//
// Whether the FM input of `source` is made of the sources alone, so the mix half can read it.
inline bool fmFromSources(int source)
{
    return source == 0 || (source >= 2 && source <= 8);
}

// The mix half of one oversampled frame: steps the mix's moving ramps, takes the frame's
// sources (from turnFrontSources), where fmFromSources writes the FM input into `fm`, and
// returns the mix. Where the ring modulator is heard, the sources go into osc1, osc2, sub
// and noise for ringFilterFront and the mix reads them back, as sourceMix does; where it is
// not, the mix takes them from the registers.
template <class V>
[[gnu::always_inline]] inline V stepFilterSources(FilterFrontLanes& a, int b, const float* sources, bool ring, float* fm)
{
    using F = FilterFrontLanes;
    stepFrontRamps<V>(a, b, 0, a.numMovingMix);
    const V osc1 = V::load(sources + F::kOsc1 * F::kLanes + b), osc2 = V::load(sources + F::kOsc2 * F::kLanes + b);
    const V sub = V::load(sources + F::kSub * F::kLanes + b), noise = V::load(sources + F::kNoise * F::kLanes + b);
    if (fmFromSources(a.fmSource))
        filterFmInput(a.fmSource, osc1, osc2, sub, noise, V(0.0f), V(0.0f), V(0.0f)).store(fm + b);
    if (!ring) return sourceMixOf(a, b, osc1, osc2, sub, noise);
    osc1.store(a.osc1 + b);
    osc2.store(a.osc2 + b);
    sub.store(a.sub + b);
    noise.store(a.noise + b);
    ringFilterFront<V>(a, b);
    return sourceMix<V>(a, b);
}

// The feedback half of frame `at`: the other moving ramps, the feedback low-pass, the FM
// input (the mix half's `fm` where fmFromSources), the cutoff note and feedbackIn, as
// stepFilterFront and mixFilterFront give them (the low-pass and feedbackIn only where the
// feedback is heard). Returns the lanes whose note, resonance or spread moved.
template <class V>
std::uint32_t stepFilterFeedback(FilterFrontLanes& a, int b, const float* fmIn)
{
    using F = FilterFrontLanes;
    stepFrontRamps<V>(a, b, a.numMovingMix, a.numMoving);
    const V rr = V::load(a.cur[F::kResonance] + b);
    V ff(0.0f);
    if (!a.feedbackUnheard)
    {
        ff = stepFeedbackLowPass<V>(a, b);
        (V::load(a.cur[F::kFeedback] + b) * ff).store(a.feedbackIn + b);
    }

    const int source = a.fmSource;
    V fm(0.0f);
    if (source == 1)
        fm = ff;
    else if (source == 9 || source == 10)
        fm = source == 9 ? V::load(a.tapMix + b) : V::load(a.tapMixFeedback + b);
    else if (fmFromSources(source))
        fm = V::load(fmIn + b);
    return storeFrontNote(a, b, rr, fm);
}

// stepFilterFront, ringFilterFront and mixFilterFront over the first 4 x `registers` lanes on SSE2
// (FilterFrontLanes.cpp), and over all eight lanes in one AVX register
// (FilterCoresAvx2.cpp; two SSE2 registers where the build has no AVX2).
std::uint32_t stepFilterFrontSse2(FilterFrontLanes& a, int registers, int at);
void ringFilterFrontSse2(FilterFrontLanes& a, int registers);
// holdFrontNote over the first 4 x `registers` lanes, and over all eight in one AVX register.
void holdFrontNoteSse2(FilterFrontLanes& a, int registers);
void holdFrontNoteAvx2(FilterFrontLanes& a);
void mixFilterFrontSse2(FilterFrontLanes& a, int registers);
std::uint32_t stepFilterFrontAvx2(FilterFrontLanes& a, int at);
void ringFilterFrontAvx2(FilterFrontLanes& a);
void mixFilterFrontAvx2(FilterFrontLanes& a);
// The sources of `frames` oversampled frames from frame `at` on (an even count), turned from
// each lane's buffers into rows of lanes, for the mix half: frame j's osc1, osc2, sub and
// noise (rows kOsc1 to kNoise) of lane l at sources[(4 j + row) kLanes + l], for the first
// 4 x `registers` lanes. The values are those V::gather reads.
void turnFrontSources(const FilterFrontLanes& a, int registers, int at, int frames, float* sources);
// turnFrontSources of all eight lanes on AVX registers (frames a multiple of four).
void turnFrontSourcesAvx2(const FilterFrontLanes& a, int at, int frames, float* sources);
// The two halves on the same registers; the mix half takes one frame's turned sources and
// writes sourceMix into `mix` and the FM input it reads into `fm` (aligned to 32 bytes),
// for the feedback half of that frame. The AVX2 forms take all eight lanes whatever
// `registers` says (the SSE2 forms' arguments, so both are entries of one kernel table).
void mixAheadSse2(FilterFrontLanes& a, int registers, const float* sources, bool ring, float* mix, float* fm);
std::uint32_t stepFilterFeedbackSse2(FilterFrontLanes& a, int registers, const float* fm);
void mixAheadAvx2(FilterFrontLanes& a, int registers, const float* sources, bool ring, float* mix, float* fm);
std::uint32_t stepFilterFeedbackAvx2(FilterFrontLanes& a, int registers, const float* fm);
