#include "modules/SarvoPro_OscSection_Voice.h"

#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/OscBlepLanes.h"
#include "modules/SarvoPro_OscSectionImpl.h"
#include "modules/SvfCore.h"
#include "simd/Simd.h"
#include "simd/SimdKernels.h"

using namespace SarvoPro_OscSection;
using Simd::F4;

namespace
{
// Constant modulation rows: a missing source reads 0, a pulse width without a source
// reads 1 so that PWDpt alone sets a static width.
constexpr float kZeros[Slice::kValuesPerRow] = {};
constexpr float kOnes[Slice::kValuesPerRow] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

inline float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The levels of sine, triangle, saw and pulse, in that lane order, at waveform position w.
inline F4 waveformWeights(float w)
{
    alignas(16) float out[4];
    for (int k = 0; k < 4; ++k)
    {
        const float d = 1.0f - std::fabs(w - static_cast<float>(k + 1));
        out[k] = d > 0.0f ? d : 0.0f;
    }
    return F4::load(out);
}

inline void setLevels(SarvoPro_OscBlep& o, F4 levels)
{
    alignas(16) float w[4];
    levels.store(w);
    o.sine.level = w[0];
    o.triangle.level = w[1];
    o.saw.level = w[2];
    o.pulse.level = w[3];
}

inline void setOffsets(SarvoPro_OscBlep& o, float sine, float triangle, float saw, float pulse)
{
    o.sine.phaseOffset = sine;
    o.triangle.phaseOffset = triangle;
    o.saw.phaseOffset = saw;
    o.pulse.phaseOffset = pulse;
}

// Semitones (69 = 440 Hz) to cycles per sample of a clock at `rate` Hz, with the cubic.
inline float pitchToIncrement(float semitones, float invRate)
{
    return 440.0f * SarvoPro_OscSection_Voice::exp2Cubic((semitones - 69.0f) * (1.0f / 12.0f)) * invRate;
}
} // namespace

// --- ramps ----------------------------------------------------------------------------------

// --- conversions ----------------------------------------------------------------------------

namespace
{
// n = x - 0.5 rounded to the nearest integer, limited to the normal float exponents.
inline std::int32_t exponentOf(float x)
{
    const float y = x - 0.5f;
    if (!(y > -126.0f)) return -126;
    if (!(y < 127.0f)) return 127;
    // lrint's rounding (to nearest, ties to even) in one instruction; the library call
    // it compiled to cost more than the polynomial it feeds.
    return Simd::roundToInt(y);
}

// m x 2^n by adding n to the exponent field of m (m lies in [1, 2], so no overflow of it).
inline float scaleByPowerOfTwo(float m, std::int32_t n)
{
    const auto bits = std::bit_cast<std::uint32_t>(m) + (static_cast<std::uint32_t>(n) << 23);
    return std::bit_cast<float>(bits);
}
} // namespace

namespace
{
// OscBlepLanes' exp2Cubic on four lanes, the same operations in the same order as the
// scalar one (the packed conversion rounds as the scalar one does, by the control word).
inline F4 exp2CubicLanes(F4 x)
{
    return OscBlepLanes::exp2CubicLanes(x);
}

// clampf on four lanes (a NaN lane stays NaN, as there).
inline F4 clampLanes(F4 v, float lo, float hi)
{
    const F4 l(lo), h(hi);
    return select(less(v, l), l, select(greater(v, h), h, v));
}

// The engine-rate row's values under samples j .. j+3 at factor N (a power of 2; j a
// multiple of 4; the row 16-byte aligned): sample j takes the row's value j / N.
template <int N>
inline F4 engineRateLanes(const float* row, int j)
{
    if constexpr (N == 1)
        return F4::load(row + j);
    else if constexpr (N == 2)
    {
        const float a = row[j / 2], b = row[j / 2 + 1];
        return F4::ofLanes(a, a, b, b);
    }
    else
        return F4(row[j / N]);
}

// pitchToIncrement of four semitone values.
inline F4 incrementLanes(F4 semitones, F4 inv)
{
    return OscBlepLanes::incrementLanes(semitones, inv);
}

// The ramp's values after each of `count` advances, leaving it as those advances would.
// A ramp at rest gives its value after one (adding zero again changes nothing).
inline void rampValues(SarvoPro_OscSection_Voice::Ramp& r, float* out, int count)
{
    if (r.increment == 0.0f)
    {
        const float v = r.advance();
        for (int k = 0; k < count; ++k)
            out[k] = v;
        return;
    }
    float c = r.current;
    const float d = r.increment;
    for (int k = 0; k < count; ++k)
        out[k] = c += d;
    r.current = c;
}

} // namespace

float SarvoPro_OscSection_Voice::exp2Cubic(float x)
{
    const std::int32_t n = exponentOf(x);
    const float r = x - static_cast<float>(n);
    return scaleByPowerOfTwo(1.0f + r * (0.69606566f + r * (0.22449434f + r * 0.079440236f)), n);
}

void SarvoPro_OscSection_Voice::exp2CubicRow(const float* x, float* out, int count)
{
    int k = 0;
    for (; k + 4 <= count; k += 4)
        exp2CubicLanes(F4::loadUnaligned(x + k)).storeUnaligned(out + k);
    for (; k < count; ++k)
        out[k] = exp2Cubic(x[k]);
}

void SarvoPro_OscSection_Voice::pitchesToIncrements(const float* semitones, float* out, int count,
                                                    float invRate)
{
    if (count <= 0) return;
    const F4 inv = F4(invRate);
    // Pitches come in runs (a held note, or one modulation value over several oversampled
    // steps): a register equal to the one before takes its increments again.
    F4 last = F4::loadUnaligned(semitones);
    F4 inc = incrementLanes(last, inv);
    inc.storeUnaligned(out);
    for (int k = 4; k < count; k += 4)
    {
        const F4 s = F4::loadUnaligned(semitones + k);
        if (anyLane(notEqual(s, last))) // a NaN lane is never equal
        {
            last = s;
            inc = incrementLanes(s, inv);
        }
        inc.storeUnaligned(out + k);
    }
}

float SarvoPro_OscSection_Voice::exp2Quartic(float x)
{
    const std::int32_t n = exponentOf(x);
    const float f = x - static_cast<float>(n);
    return scaleByPowerOfTwo(
        1.0f + f * (0.6930043f + f * (0.2415455f + f * (0.051753912f + f * 0.01369628f))), n);
}

int SarvoPro_OscSection_Voice::oversamplingFactor(std::int32_t xmMode, float sampleRate)
{
    if (xmMode != kXModFM || !(sampleRate > 0.0f)) return 1;
    const int m = static_cast<int>(std::ceil(176400.0f / sampleRate));
    if (m <= 1) return 1;
    int n = 1;
    while (n < m && n < kMaxFactor)
        n *= 2;
    return n;
}

// --- life cycle -----------------------------------------------------------------------------

SarvoPro_OscSection_Voice::SarvoPro_OscSection_Voice()
{
    const float log2e = 1.0f / std::log(2.0f);
    subGain = exp2Quartic(log2e * 0.21874557f); // +1.9 dB
    oscGain = exp2Quartic(log2e * 0.06332109f); // +0.55 dB
}

void SarvoPro_OscSection_Voice::attach(AM_ProcessRecord*)
{
    for (SarvoPro_OscBlep* s : {&osc2, &sub})
    {
        bool present = false;
        for (std::uint64_t k = 0; k < osc1.slaveCount; ++k)
            present = present || osc1.slaves[k] == s;
        if (!present && osc1.slaveCount < SarvoPro_OscBlep::kMaxSlaves) osc1.slaves[osc1.slaveCount++] = s;
    }
    sub.setSyncMode(SarvoPro_OscBlep::kSyncDivide);
    if (owner && owner->getEngine())
    {
        const float rate = owner->getEngine()->getSampleRate();
        if (rate > 0.0f) binding.sampleRate = rate;
    }
}

void SarvoPro_OscSection_Voice::setSampleRate(float rate)
{
    if (rate > 0.0f) binding.sampleRate = rate;
}

namespace
{
// The decimator's delay at low frequencies for factor n, in engine samples after the
// oversampled sample an engine sample lines up with (its last): a slow ramp through it lags,
// once settled, by exactly that.
double decimatorDelay(int n)
{
    OversamplingFilter filter;
    constexpr int kCount = 64;
    constexpr double kSlope = 1.0 / 4096.0;
    float in[2 * 8 * kCount], left[kCount], right[kCount];
    double lag = 0.0;
    for (int pass = 0; pass < 32; ++pass)
    {
        const int first = pass * n * kCount;
        for (int j = 0; j < n * kCount; ++j)
            in[2 * j] = in[2 * j + 1] = static_cast<float>((first + j) * kSlope);
        filter.downsample_DeInterleave(left, right, in, kCount, n, false);
        const int last = first + n * kCount - 1;
        lag = (last - left[kCount - 1] / kSlope) / n;
    }
    return lag;
}

// The sub's lead over oscillator 1's wraps at factor 1, 2, 4 and 8, in engine samples: an
// oscillator sounds its phase kLookAhead of its own samples late, oscillator 1's (at N times
// the rate) kLookAhead / N engine samples late and then by the decimator's delay, the sub's
// kLookAhead engine samples late.
struct SubLeads
{
    float of[4] = {};
    SubLeads()
    {
        for (int k = 1; k < 4; ++k)
        {
            const int n = 1 << k;
            const double look = SarvoPro_OscBlep::kLookAhead;
            of[k] = static_cast<float>(look - look / n - decimatorDelay(n));
        }
    }
};
const SubLeads kSubLeads;
} // namespace

void SarvoPro_OscSection_Voice::reset()
{
    for (Ramp* r :
         {&tune1, &tune2, &tmDpt1, &tmDpt2, &fine1, &fine2, &sync, &pwDpt, &detune, &xmDpt, &vibDpt})
        r->clear();
    weights1.clear();
    weights2.clear();
    weightsSub.clear();
    decimator.reset();
    restart = 1;
    retunePending = 0;
}

void SarvoPro_OscSection_Voice::gate(std::int32_t action, float, float)
{
    if (action == kGate_Started)
        restart = 1;
    else if (action == kGate_StartedContinuing)
        retunePending = 1;
}

void SarvoPro_OscSection_Voice::firstRun()
{
    restart = 1;
}

void SarvoPro_OscSection_Voice::process(std::int32_t* sliceStart, std::int32_t* sliceLength, void*,
                                        AM_ProcessRecord* record)
{
    if (!sliceStart || !sliceLength) return;
    const void* block = entry && entry->parameters
                            ? entry->parameters
                            : (owner ? static_cast<const void*>(owner->parameterBlock) : nullptr);
    if (!block) return;
    Slice io = binding;
    if (entry && record && record->scratch)
    {
        // Run by a circuit: the entry's output channels and the voice's modulation rows.
        for (int c = 0; c < 3; ++c)
            io.output[c] = record->scratch + GetBufferChannelOffset(entry, c, 2);
        io.modulation = record->modSourceBuffer;
        io.numModSources = record->modSourceValueCount;
    }
    if (record && record->sampleRate > 0.0f) io.sampleRate = record->sampleRate;
    if (owner)
    {
        const auto* module = static_cast<const SarvoPro_OscSectionImpl*>(owner);
        for (int k = 0; k < kNumSources; ++k)
            io.source[k] = module->sourceIndex[k];
        if (module->listener && module->skipUnheard && entry)
            io.unheard = module->listener->claimUnheardChannels(entry->voice);
    }
    render(AM_SharedCell::snapshot(*static_cast<const Data*>(block)), *sliceStart, *sliceLength, io);
}

// --- rendering ------------------------------------------------------------------------------

void SarvoPro_OscSection_Voice::render(const Data& p, std::int32_t firstSubBlock, std::int32_t numSubBlocks,
                                       const Slice& io)
{
    if (firstSubBlock < 0 || firstSubBlock >= kMaxSubBlocks) return;
    if (numSubBlocks > kMaxSubBlocks - firstSubBlock) numSubBlocks = kMaxSubBlocks - firstSubBlock;
    if (numSubBlocks <= 0) return;

    const int n = oversamplingFactor(p.XMMode, io.sampleRate);
    if (n != factor) decimator.reset();
    switch (n)
    {
    case 1:
        kernel<1>(p, firstSubBlock, numSubBlocks, io);
        break;
    case 2:
        kernel<2>(p, firstSubBlock, numSubBlocks, io);
        break;
    case 4:
        kernel<4>(p, firstSubBlock, numSubBlocks, io);
        break;
    case 8:
        kernel<8>(p, firstSubBlock, numSubBlocks, io);
        break;
    default:
        AM_STD::logPrintf("Unexpected oversampling factor: %d", n);
        break;
    }
    factor = static_cast<std::uint8_t>(n);
    lastXMode = static_cast<std::uint8_t>(p.XMMode);
    restart = 0;
    retunePending = 0;
}

// --- the steps of a slice -------------------------------------------------------------------
//
// kernel() takes them in the order of their numbers; each is inlined into it, so the slice
// still compiles as one function. What they hand on lives in the slice's frame.

struct SarvoPro_OscSection_Voice::SliceFrame
{
    int n = 0;  // engine samples of this part of the slice
    int nN = 0; // samples of oscillators 1 and 2 (N x n)
    int L = 0;  // ramp lengths at the engine rate and at the oscillators' (0 on a note start)
    int LN = 0;
    bool fm = false;
    bool pwm = false;
    // Source rows of this part of the slice.
    const float* KF = nullptr;
    const float* KF2 = nullptr;
    const float* SV = nullptr;
    const float* LF = nullptr;
    const float* T1 = nullptr;
    const float* T2 = nullptr;
    const float* PW = nullptr;
    float invRate = 0.0f; // seconds per sample of oscillators 1 and 2
    float maxInc = 0.0f;  // their increment limit
    float invD = 0.0f;    // 1 / the sub's divisor
    bool hear1 = true;
    bool hear2 = true;
    bool hearSub = true;
    // The kernel's five rows of the slice and the first pass's engine-rate modulation.
    float* rowA = nullptr;
    float* rowB = nullptr;
    float* rowC = nullptr;
    float* rowD = nullptr;
    float* rowE = nullptr;
    float* mod1 = nullptr;
    float* mod2 = nullptr;
    float* det = nullptr;
    // Which ramps move over the slice, and the steps of the oscillators whose levels rest.
    bool weights1Move = false;
    bool weights2Move = false;
    bool weightsSubMove = false;
    bool xmMoves = false;
    bool syncMoves = false;
    bool unreachable2 = false; // oscillator 2 out of oscillator 1's reach all slice long
    SarvoPro_OscBlep::HeardStep step1 = nullptr;
    SarvoPro_OscBlep::HeardStep step2 = nullptr;
    SarvoPro_OscBlep::HeardStep stepSub = nullptr;
};

// 1. Ramp targets.
inline void SarvoPro_OscSection_Voice::setRampTargets(const Data& p, const SliceFrame& f)
{
    const int L = f.L, LN = f.LN;
    fine1.setTarget(p.Fine1 / 100.0f, LN);
    fine2.setTarget(p.Fine2 / 100.0f, LN);
    tune1.setTarget(p.Tune1, LN);
    tune2.setTarget(p.Tune2, LN);
    sync.setTarget(p.Sync / 100.0f, LN);
    xmDpt.setTarget(p.XMDpt, LN);
    tmDpt1.setTarget(p.TMDpt1 / 64.0f, L);
    tmDpt2.setTarget(p.TMDpt2 / 64.0f, L);
    vibDpt.setTarget(p.VibDpt * 0.07f / 64.0f, L);
    pwDpt.setTarget(p.PWDpt / 100.0f, LN);
    detune.setTarget(p.Detune / 100.0f, L);
}

// 2. Clocks.
template <int N>
inline void SarvoPro_OscSection_Voice::setClocks()
{
    osc1.rate = N;
    osc2.rate = N;
    sub.rate = 1;
    osc1.sampleCounter = osc2.sampleCounter = sub.sampleCounter = 0;
}

// 3. Source rows of this part of the slice.
inline void SarvoPro_OscSection_Voice::readSourceRows(const Data& p, const Slice& io,
                                                      std::int32_t firstSubBlock, SliceFrame& f)
{
    const int base = firstSubBlock * (kSubBlock / kModStep);
    auto row = [&](std::int32_t s) -> const float*
    {
        if (io.modulation && s >= 0 && s < io.numModSources)
            return io.modulation + s * Slice::kValuesPerRow + base;
        return kZeros;
    };
    f.KF = row(io.source[kSrcKeyFollow]);
    f.KF2 = row(io.source[kSrcKeyFollow2]);
    f.SV = row(io.source[kSrcStackVoice]);
    f.LF = row(io.source[kSrcLfo1]);
    f.T1 = row(p.TMSrc1);
    f.T2 = row(p.TMSrc2);
    f.PW = p.PWSrc == 0 ? kOnes : row(p.PWSrc);
    pitch[0].keyFollow = f.KF;
    pitch[0].tuneMod = f.T1;
    pitch[1].keyFollow = f.KF2;
    pitch[1].tuneMod = f.T2;
}

// 4. Note start or a switch into PWM: oscillators restart; they keep running from note
// to note unless a hard-sync mode would make the restart audible.
inline void SarvoPro_OscSection_Voice::restartOscillators(const Data& p, const SliceFrame& f)
{
    const bool pwm = f.pwm;
    const bool pwmSwitch = pwm && lastXMode != kXModPWM;
    if (restart || pwmSwitch)
    {
        const bool syncActive =
            ((p.syncMd == SarvoPro_OscBlep::kSyncNudge || p.syncMd == SarvoPro_OscBlep::kSyncFlip) &&
             p.Sync > 0.0f) ||
            (p.syncMd == SarvoPro_OscBlep::kSyncDivide && p.Sync > 0.1f);
        const bool keepPhase = !(pwmSwitch || (restart && syncActive));
        osc1.reset(keepPhase);
        osc2.reset(keepPhase);
        sub.reset(!pwmSwitch);
    }
}

// 5. Waveform morphs.
inline void SarvoPro_OscSection_Voice::setWaveformTargets(const Data& p, const SliceFrame& f)
{
    const int L = f.L, LN = f.LN;
    weights1.setTarget(waveformWeights(p.Wave1), LN);
    weights2.setTarget(waveformWeights(p.Wave2), LN);
    weightsSub.setTarget(waveformWeights(p.subWav), L);
}

// 6, 7. Sync mode and frequency limits.
template <int N>
inline void SarvoPro_OscSection_Voice::setLimits(const Data& p, float fs, SliceFrame& f)
{
    const bool fm = f.fm;
    osc2.setSyncMode(static_cast<std::uint8_t>(p.syncMd));
    f.invRate = 1.0f / (static_cast<float>(N) * fs);
    f.maxInc = maxFrequency(static_cast<float>(N) * fs) * f.invRate;
    osc1.maxIncrement = clampf(f.maxInc, 0.0f, 3.0f);
    osc2.maxIncrement = clampf(fm ? 3.0f : f.maxInc, 0.0f, 3.0f);
    sub.maxIncrement = clampf(maxFrequency(fs) / fs, 0.0f, 3.0f);
}

// 8. Sub-oscillator divisor.
inline void SarvoPro_OscSection_Voice::setSubDivisor(const Data& p, SliceFrame& f)
{
    int octaves = std::abs(p.subOct);
    octaves = octaves > 6 ? 6 : octaves;
    const std::uint64_t D = 1ull << octaves;
    f.invD = 1.0f / static_cast<float>(D);
    sub.divide = D;
    if (restart) sub.phase = osc1.phase * f.invD;
}

// 9, 10. Phase inversion and offsets.
inline void SarvoPro_OscSection_Voice::setPhases(const Data& p)
{
    osc1.setPhaseInvert(p.saw1Fa != 0);
    osc2.setPhaseInvert(p.saw2Fa != 0);
    setOffsets(osc1, p.ph1Sin + 0.75f, p.ph1Tri, p.ph1Rmp, p.ph1Sqr);
    setOffsets(osc2, p.ph2Sin + 0.75f, p.ph2Tri, p.ph2Rmp, p.ph2Sqr);
    setOffsets(sub, p.ph1Sin + 1.0f, p.ph1Tri + 0.25f, p.ph1Rmp + 0.25f, p.ph1Sqr + 0.25f);
}

// 11. Pitch records on a note start.
inline void SarvoPro_OscSection_Voice::recordStartPitches(const SliceFrame& f)
{
    const float *KF = f.KF, *KF2 = f.KF2, *LF = f.LF, *T1 = f.T1, *T2 = f.T2;
    if (restart)
    {
        pitch[0].lastModPitch = (T1[0] * tmDpt1.current + KF[0] + vibDpt.current * LF[0]) * 64.0f + 64.0f;
        pitch[1].lastModPitch = (T2[0] * tmDpt2.current + KF2[0] + vibDpt.current * LF[0]) * 64.0f + 64.0f;
    }
}

// 12. The first pass's modulation: per engine sample the pitch modulation of each
// oscillator and the detune, from the depth ramps and the modulation rows; the pitch
// records' modulated pitches.
inline void SarvoPro_OscSection_Voice::modulationRows(const SliceFrame& f)
{
    const int n = f.n;
    const float *SV = f.SV, *LF = f.LF, *T1 = f.T1, *T2 = f.T2;
    float* const mod1 = f.mod1;
    float* const mod2 = f.mod2;
    float* const det = f.det;
    float* const rowA = f.rowA;
    float* const rowB = f.rowB;
    float* const rowC = f.rowC;
    float* const rowD = f.rowD;
    float* tm1 = rowA;
    float* tm2 = rowB;
    float* vibD = rowC;
    float* detD = rowD;
    // Depths at rest (the usual case) enter as their one value instead of a filled row.
    const bool depthsRest = tmDpt1.increment == 0.0f && tmDpt2.increment == 0.0f &&
                            vibDpt.increment == 0.0f && detune.increment == 0.0f;
    auto modRows = [&](auto rest) __attribute__((always_inline))
    {
        constexpr bool kRest = decltype(rest)::value;
        float held[4] = {};
        if constexpr (kRest)
        {
            // A ramp at rest gives its value after one advance (see rampValues).
            held[0] = tmDpt1.advance();
            held[1] = tmDpt2.advance();
            held[2] = vibDpt.advance();
            held[3] = detune.advance();
        }
        else
        {
            rampValues(tmDpt1, tm1, n);
            rampValues(tmDpt2, tm2, n);
            rampValues(vibDpt, vibD, n);
            rampValues(detune, detD, n);
        }
        const float* const rows[4] = {tm1, tm2, vibD, detD};
        auto value = [&](int d, int i)
        {
            if constexpr (kRest)
                return held[d];
            else
                return rows[d][i];
        };
        auto lanes = [&](int d, int i)
        {
            if constexpr (kRest)
                return F4(held[d]);
            else
                return F4::load(rows[d] + i);
        };
        // One modulation value per four samples: a register of samples per value.
        static_assert(kModStep == 4);
        for (int q = 0; q < n / kModStep; ++q)
        {
            const int i = q * kModStep;
            const F4 vib = lanes(2, i) * F4(LF[q]);
            (lanes(3, i) * F4(SV[q])).store(det + i);
            (lanes(0, i) * F4(T1[q]) + vib).store(mod1 + i);
            (lanes(1, i) * F4(T2[q]) + vib).store(mod2 + i);
        }
        // The modulated pitch of each oscillator at the first modulation step (a retune
        // that moves it restarts the oscillator) and at the last (the next slice's reference).
        auto modPitch = [&](const PitchRecord& pr, int depth, int q)
        {
            const int i = q * kModStep;
            const float vib0 = value(2, i) * LF[q];
            return (pr.tuneMod[q] * value(depth, i) + pr.keyFollow[q] + vib0) * 64.0f + 64.0f;
        };
        const int steps = n / kModStep;
        for (int r = 0; r < 2 && steps > 0; ++r)
        {
            PitchRecord& pr = pitch[r];
            if (retunePending && !restart && std::fabs(pr.lastModPitch - modPitch(pr, r, 0)) > 0.1f)
                reprimeRequest[r] = 1;
            pr.lastModPitch = modPitch(pr, r, steps - 1);
        }
        pitch[0].tuneModDepth = value(0, n - 1);
        pitch[1].tuneModDepth = value(1, n - 1);
    };
    if (depthsRest)
        modRows(std::true_type{});
    else
        modRows(std::false_type{});
}

// 13. The first pass's pitches: every pitch and pulse width of the slice, the pitches
// converted to phase increments four at a time.
template <int N>
inline void SarvoPro_OscSection_Voice::pitchRows(const SliceFrame& f)
{
    const int n = f.n, nN = f.nN;
    const bool fm = f.fm, pwm = f.pwm;
    const float invRate = f.invRate;
    const float *KF = f.KF, *KF2 = f.KF2, *PW = f.PW;
    const float* const mod1 = f.mod1;
    const float* const mod2 = f.mod2;
    const float* const det = f.det;
    float* const rowA = f.rowA;
    float* const rowB = f.rowB;
    float* const rowC = f.rowC;
    float* const rowD = f.rowD;
    float* const rowE = f.rowE;
    float* const semis1 = rowA; // tune 1, then the pitch of oscillator 1, then its increment
    float* const width = rowB;  // fine 1, then the pulse width
    float* const pwBase = rowC; // the PWM depth ramp, then the width before its scaling
    float* const semis2 = rowD; // tune 2, then the pitch of oscillator 2 (without FM: its increment)
    float* const inc1 = rowA;
    float* const inc2 = rowD;
    // Ramps at rest (the usual case) enter as one register each instead of a filled row.
    const bool rowsRest = tune1.increment == 0.0f && fine1.increment == 0.0f && pwDpt.increment == 0.0f &&
                          tune2.increment == 0.0f && fine2.increment == 0.0f;
    float* fine1Row = rowB;
    float* fine2Row = rowE;
    auto pitchRows = [&](auto rest)
    {
        constexpr bool kRest = decltype(rest)::value;
        F4 tune1At = F4(0.0f), fine1At = tune1At, pwDptAt = tune1At, tune2At = tune1At, fine2At = tune1At;
        if constexpr (kRest)
        {
            tune1At = F4(tune1.advance());
            fine1At = F4(fine1.advance());
            pwDptAt = F4(pwDpt.advance());
            tune2At = F4(tune2.advance());
            fine2At = F4(fine2.advance());
        }
        else
        {
            rampValues(tune1, rowA, nN);
            rampValues(fine1, fine1Row, nN);
            rampValues(pwDpt, rowC, nN);
            rampValues(tune2, rowD, nN);
            rampValues(fine2, fine2Row, nN);
        }
        auto at = [&](const F4& held, const float* r, int j)
        {
            if constexpr (kRest)
                return held;
            else
                return F4::load(r + j);
        };
        // Four samples per register: at the engine rate one modulation step, oversampled
        // (N >= 4) one engine sample or (N = 2) two; either way in one modulation step.
        static_assert(kSubBlock % 4 == 0); // so N x n is a whole number of registers
        const F4 c64 = F4(64.0f), half = F4(0.5f);
        for (int j = 0; j < nN; j += 4)
        {
            const int q = j / (N * kModStep);
            const F4 base = at(pwDptAt, rowC, j) * F4(PW[q]) * half + half;
            const F4 d = engineRateLanes<N>(det, j);
            const F4 p1 = (engineRateLanes<N>(mod1, j) + F4(KF[q])) * c64 + c64 +
                          (at(fine1At, fine1Row, j) + at(tune1At, rowA, j) + d);
            const F4 p2 = (engineRateLanes<N>(mod2, j) + F4(KF2[q])) * c64 + c64 +
                          (at(fine2At, fine2Row, j) + at(tune2At, rowD, j) + d);
            p1.store(semis1 + j);
            p2.store(semis2 + j);
            base.store(pwBase + j);
            clampLanes(base * F4(0.998f) + F4(0.001f), 0.001f, 0.999f).store(width + j);
        }
    };
    // Oversampled four times or more with the ramps at rest, each engine sample's steps
    // share every value: a register holds four engine samples, its increments are
    // converted there, and each lane is spread over its sample's steps.
    auto heldPitchRows = [&]() __attribute__((always_inline))
    {
        const F4 tune1At = F4(tune1.advance()), fine1At = F4(fine1.advance()), pwDptAt = F4(pwDpt.advance()),
                 tune2At = F4(tune2.advance()), fine2At = F4(fine2.advance());
        const F4 c64 = F4(64.0f), half = F4(0.5f), inv = F4(invRate);
        auto spread = [&](float* r, int i, F4 v)
        {
            const F4 lanes[4] = {broadcast<0>(v), broadcast<1>(v), broadcast<2>(v), broadcast<3>(v)};
            for (int l = 0; l < 4; ++l)
                for (int k = 0; k < N; k += 4)
                    lanes[l].store(r + (i + l) * N + k);
        };
        // A register whose four lanes hold one value already is each lane spread.
        auto fill = [&](float* r, int i, F4 v)
        {
            for (int k = 0; k < 4 * N; k += 4)
                v.store(r + i * N + k);
        };
        for (int i = 0; i < n; i += kModStep) // one modulation step: q = i / 4 for all four
        {
            const int q = i / kModStep;
            const F4 base = pwDptAt * F4(PW[q]) * half + half;
            const F4 d = F4::load(det + i);
            const F4 p1 = (F4::load(mod1 + i) + F4(KF[q])) * c64 + c64 + (fine1At + tune1At + d);
            const F4 p2 = (F4::load(mod2 + i) + F4(KF2[q])) * c64 + c64 + (fine2At + tune2At + d);
            spread(inc1, i, incrementLanes(p1, inv));
            spread(semis2, i, fm ? p2 : incrementLanes(p2, inv)); // FM adds to the pitch first
            // The width's inputs are held over the modulation step: one value in all lanes.
            if (pwm) fill(pwBase, i, base); // only PWM reads it
            fill(width, i, clampLanes(base * F4(0.998f) + F4(0.001f), 0.001f, 0.999f));
        }
    };
    if (N >= 4 && rowsRest)
        heldPitchRows();
    else
    {
        if (rowsRest)
            pitchRows(std::true_type{});
        else
            pitchRows(std::false_type{});
        pitchesToIncrements(semis1, inc1, nN, invRate);
        if (!fm) pitchesToIncrements(semis2, inc2, nN, invRate);
    }
}

// 14. Ramps at rest take their one advance here and set their oscillator once.
inline void SarvoPro_OscSection_Voice::holdRestingRamps(SliceFrame& f)
{
    f.weights1Move = weights1.moving();
    f.weights2Move = weights2.moving();
    f.weightsSubMove = weightsSub.moving();
    f.xmMoves = xmDpt.increment != 0.0f;
    f.syncMoves = sync.increment != 0.0f;
    if (!f.weights1Move)
    {
        weights1.advance();
        setLevels(osc1, weights1.current);
    }
    if (!f.weights2Move)
    {
        weights2.advance();
        setLevels(osc2, weights2.current);
    }
    if (!f.weightsSubMove)
    {
        weightsSub.advance();
        setLevels(sub, weightsSub.current);
    }
    if (!f.xmMoves) xmDpt.advance();
    if (!f.syncMoves) sync.advance();
    sub.pulse.width = 0.5f;
    // Levels at rest for the slice: each heard oscillator steps only its sounding components.
    using Blep = SarvoPro_OscBlep;
    f.step1 = Blep::heardStep(f.weights1Move ? Blep::kAnyWaveform : osc1.soundingWaveforms());
    f.step2 = Blep::heardStep(f.weights2Move ? Blep::kAnyWaveform : osc2.soundingWaveforms());
    f.stepSub = Blep::heardStep(f.weightsSubMove ? Blep::kAnyWaveform : sub.soundingWaveforms());
    // Oscillator 2 is out of oscillator 1's reach for the whole slice (hard sync off, its
    // amount at 0 all through): no wrap of oscillator 1 changes what it does.
    f.unreachable2 = osc2.syncMode == Blep::kSyncNudge && osc2.divide == 0 && osc2.syncAmount == 0.0f &&
                     !f.syncMoves && clampf(sync.current, 0.0f, 1.0f) == 0.0f;
}

// 15. Oscillator 1 over the whole slice, its wraps logged for its slaves; the gain its row
// still has to take.
template <int N>
inline float SarvoPro_OscSection_Voice::runOscillator1(const SliceFrame& f, SarvoPro_OscBlep::WrapLog& log,
                                                       float* y1)
{
    using Blep = SarvoPro_OscBlep;
    const int nN = f.nN;
    const bool hear1 = f.hear1, weights1Move = f.weights1Move;
    const Blep::HeardStep step1 = f.step1;
    float* const inc1 = f.rowA;
    const float* const width = f.rowB;
    // A row's output takes its gain where it is read (x 1 is exact for the samples that have it).
    float gain1 = 1.0f;
    osc1.wrapLog = &log;
    if (hear1 && !weights1Move)
    {
        Blep::heardRow(osc1.soundingWaveforms())(osc1, inc1, width, y1, nN);
        gain1 = oscGain;
    }
    else if (!hear1)
    {
        // Muted: its phase walks on in one go, its wraps logged for the slaves. Nothing of a
        // skipped step reads the levels or the width, so they take their last values.
        if (weights1Move)
        {
            for (int j = 0; j < nN; ++j)
                weights1.advance();
            setLevels(osc1, weights1.current);
        }
        osc1.pulse.width = width[nN - 1];
        osc1.skipRow(inc1, nN);
        for (int j = 0; j < nN; ++j)
            y1[j] = 0.0f;
    }
    else
        for (int j = 0; j < nN; ++j)
        {
            if (weights1Move)
            {
                weights1.advance();
                setLevels(osc1, weights1.current);
            }
            osc1.pulse.width = width[j];
            y1[j] = hear1 ? step1(osc1, inc1[j]) * oscGain : osc1.skip(inc1[j]);
        }
    osc1.wrapLog = nullptr;
    return gain1;
}

// 17. Oscillator 2, taking oscillator 1's wraps before its own samples; whether its row
// still has to take its gain.
template <int N>
inline bool SarvoPro_OscSection_Voice::runOscillator2(const SliceFrame& f, SarvoPro_OscBlep::WrapLog& log,
                                                      const float* pw2, float* y2)
{
    using Blep = SarvoPro_OscBlep;
    constexpr int kLen = N * kMaxSlice;
    const int nN = f.nN;
    const bool hear2 = f.hear2, fm = f.fm, weights2Move = f.weights2Move, syncMoves = f.syncMoves,
               unreachable2 = f.unreachable2;
    const Blep::HeardStep step2 = f.step2;
    float* const inc2 = f.rowD;
    const bool skipRow2 = N == 1 && !hear2 && !fm && unreachable2;
    int next2 = 0;
    bool y2Ungained = false; // a row's output takes the gain as it leaves, in the output pass
    if (skipRow2)
    {
        // A muted oscillator 2 out of reach (at the engine rate, no FM) walks its phase in
        // one go, so that it sounds on from the right phase when it is turned up.
        if (weights2Move)
        {
            for (int j = 0; j < nN; ++j)
                weights2.advance();
            setLevels(osc2, weights2.current);
        }
        osc2.syncAmount = clampf(sync.current, 0.0f, 1.0f);
        osc2.pulse.width = pw2[nN - 1];
        osc2.skipRow(inc2, nN);
        for (int j = 0; j < nN; ++j)
            y2[j] = 0.0f;
    }
    else if (hear2 && !weights2Move && unreachable2)
    {
        Blep::heardRow(osc2.soundingWaveforms())(osc2, inc2, pw2, y2, nN);
        y2Ungained = true;
        osc2.syncAmount = clampf(sync.current, 0.0f, 1.0f);
    }
    else if (hear2 && !weights2Move)
    {
        // Within sync's reach with its levels at rest: a row from each sample that takes a
        // notice (handed before it, with the amount of the sample before, as below) up to the
        // next such sample. Only a row's first step can meet a sync event, so a moving amount
        // is set to its sample's value there and to the last sample's value after the row.
        const Blep::HeardRow row2 = Blep::heardRow(osc2.soundingWaveforms());
        alignas(16) float amounts[kLen];
        if (syncMoves)
            for (int j = 0; j < nN; ++j)
            {
                sync.advance();
                amounts[j] = clampf(sync.current, 0.0f, 1.0f);
            }
        const float amount = clampf(sync.current, 0.0f, 1.0f);
        int j = 0;
        while (j < nN)
        {
            osc2.takeNotices(log, &next2, static_cast<std::uint64_t>(j) + 1);
            osc2.syncAmount = syncMoves ? amounts[j] : amount;
            int end = nN;
            if (next2 < log.count)
            {
                const std::uint64_t at = log.notices[next2].sample; // > j: taken before sample `at`
                end = at < static_cast<std::uint64_t>(nN) ? static_cast<int>(at) : nN;
            }
            row2(osc2, inc2 + j, pw2 + j, y2 + j, end - j);
            if (syncMoves) osc2.syncAmount = amounts[end - 1];
            j = end;
        }
        y2Ungained = true;
    }
    else
        for (int j = 0; j < nN; ++j)
        {
            // Handed before its sample, with the amount of the sample before: in time order
            // oscillator 1's wrap comes first.
            osc2.takeNotices(log, &next2, static_cast<std::uint64_t>(j) + 1);
            if (weights2Move)
            {
                weights2.advance();
                setLevels(osc2, weights2.current);
            }
            if (syncMoves) sync.advance();
            osc2.syncAmount = clampf(sync.current, 0.0f, 1.0f);
            osc2.pulse.width = pw2[j];
            y2[j] = hear2 ? step2(osc2, inc2[j]) * oscGain : osc2.skip(inc2[j]);
        }
    return y2Ungained;
}

// 18. The sub, at the engine rate.
template <int N>
inline void SarvoPro_OscSection_Voice::runSub(const SliceFrame& f, SarvoPro_OscBlep::WrapLog& log,
                                              float* outS)
{
    using Blep = SarvoPro_OscBlep;
    const int n = f.n;
    const float maxInc = f.maxInc, invD = f.invD;
    const bool hearSub = f.hearSub, weightsSubMove = f.weightsSubMove;
    const Blep::HeardStep stepSub = f.stepSub;
    const float* const inc1 = f.rowA;
    // The sub runs at the engine rate from oscillator 1's first increment of each sample
    // and takes the wraps of oscillator 1's N samples before its own.
    alignas(16) float fsub[kMaxSlice];
    for (int i = 0; i < n; ++i)
    {
        const float firstF1 = inc1[i * N];
        fsub[i] = (firstF1 < maxInc ? firstF1 : maxInc) * static_cast<float>(N) * invD;
    }
    int nextSub = 0;
    constexpr auto kPer = static_cast<std::uint64_t>(N);
    if (!hearSub)
    {
        int i = 0;
        if (reprimeRequest[0])
        {
            sub.takeNotices(log, &nextSub, kPer);
            sub.reprime(fsub[0]);
            sub.skip(fsub[0]);
            i = 1;
        }
        sub.skipRow(fsub + i, n - i, log, &nextSub, static_cast<std::uint64_t>(i), kPer);
        if (weightsSubMove)
        {
            for (int k = 0; k < n; ++k)
                weightsSub.advance();
            setLevels(sub, weightsSub.current);
        }
        if (outS)
            for (int k = 0; k < n; ++k)
                outS[k] = 0.0f;
    }
    else if (!weightsSubMove)
    {
        // Between the samples that take a notice (and the first, where a reprime may wait)
        // the sub runs its row in one call.
        alignas(16) float ys[kMaxSlice], halfWidth[kMaxSlice];
        for (int i = 0; i < n; ++i)
            halfWidth[i] = 0.5f;
        const Blep::HeardRow rowSub = Blep::heardRow(sub.soundingWaveforms());
        int i = 0;
        while (i < n)
        {
            const bool noticed = nextSub < log.count &&
                                 log.notices[nextSub].sample < (static_cast<std::uint64_t>(i) + 1) * kPer;
            if (noticed || (i == 0 && reprimeRequest[0]))
            {
                sub.takeNotices(log, &nextSub, (static_cast<std::uint64_t>(i) + 1) * kPer);
                if (i == 0 && reprimeRequest[0]) sub.reprime(fsub[0]);
                ys[i] = stepSub(sub, fsub[i]);
                ++i;
                continue;
            }
            // The run ends before the sample the next notice falls in.
            int end = n;
            if (nextSub < log.count)
            {
                const std::uint64_t at = log.notices[nextSub].sample / kPer;
                end = at < static_cast<std::uint64_t>(n) ? static_cast<int>(at) : n;
            }
            rowSub(sub, fsub + i, halfWidth + i, ys + i, end - i);
            i = end;
        }
        if (outS)
            for (int k = 0; k < n; ++k)
                outS[k] = ys[k] * subGain;
    }
    else
        for (int i = 0; i < n; ++i)
        {
            sub.takeNotices(log, &nextSub, (static_cast<std::uint64_t>(i) + 1) * kPer);
            if (i == 0 && reprimeRequest[0]) sub.reprime(fsub[0]);
            weightsSub.advance();
            setLevels(sub, weightsSub.current);
            const float ys = stepSub(sub, fsub[i]) * subGain;
            if (outS) outS[i] = ys;
        }
}

// 19. Oscillators 1 and 2 into their channels (at the engine rate) or into the stream the
// decimator takes (oversampled), each with its gain.
template <int N>
inline void SarvoPro_OscSection_Voice::writeChannels(const SliceFrame& f, const float* y1, float gain1,
                                                     const float* y2, bool y2Ungained, float* out0,
                                                     float* out1, [[maybe_unused]] float* stream)
{
    [[maybe_unused]] const int n = f.n;
    [[maybe_unused]] const int nN = f.nN;
    if constexpr (N == 1)
    {
        if (out0)
            for (int i = 0; i < n; ++i)
                out0[i] = y1[i] * gain1;
        if (out1 && y2Ungained)
            for (int i = 0; i < n; ++i)
                out1[i] = y2[i] * oscGain;
        else if (out1)
            for (int i = 0; i < n; ++i)
                out1[i] = y2[i];
    }
    else
    {
        const F4 gain2(oscGain);
        for (int j = 0; j < nN; j += 4)
        {
            const F4 a = F4::load(y1 + j) * F4(gain1);
            F4 b = F4::load(y2 + j);
            if (y2Ungained) b = b * gain2;
            interleaveLow(a, b).store(stream + 2 * j);
            interleaveHigh(a, b).store(stream + 2 * j + 4);
        }
    }
}

namespace
{
// The section's register kernels of each path.
struct SectionKernels
{
    // Oscillator 2's increments under FM, as many of them as the path takes in its wide
    // registers (a multiple of 8; none on SSE2, whose four-lane loop takes the rest).
    int (*fmIncrements)(const float* pitch, const float* depth, float heldDepth, const float* source,
                        float sourceGain, float* out, int count, float invRate);
};

int noWideFmIncrements(const float*, const float*, float, const float*, float, float*, int, float)
{
    return 0;
}

constexpr Simd::Kernels<SectionKernels> kSectionKernels{
    SectionKernels{&noWideFmIncrements}, [] { return SectionKernels{&SarvoPro_OscBlep::fmIncrementsAvx2}; }};
} // namespace

template <int N>
void SarvoPro_OscSection_Voice::kernel(const Data& p, std::int32_t firstSubBlock, std::int32_t numSubBlocks,
                                       const Slice& io)
{
    // The register path, once for the slice: its kernels and the decimator's.
    const Simd::Path registers = Simd::path();
    const SectionKernels& kernels = kSectionKernels[registers];
    const int n = kSubBlock * numSubBlocks;
    const int L = restart ? 0 : n;
    const int LN = restart ? 0 : N * n;
    const float fs = io.sampleRate > 0.0f ? io.sampleRate : 44100.0f;
    const bool fm = p.XMMode == kXModFM;
    const bool pwm = p.XMMode == kXModPWM;
    constexpr int kLen = N * kMaxSlice;
    const int nN = N * n;
    SliceFrame f;
    f.n = n;
    f.nN = nN;
    f.L = L;
    f.LN = LN;
    f.fm = fm;
    f.pwm = pwm;

    setRampTargets(p, f);
    setClocks<N>();
    readSourceRows(p, io, firstSubBlock, f);
    restartOscillators(p, f);
    setWaveformTargets(p, f);
    setLimits<N>(p, fs, f);
    setSubDivisor(p, f);
    setPhases(p);
    recordStartPitches(f);
    const float invRate = f.invRate;
    using Blep = SarvoPro_OscBlep;

    const int offset = firstSubBlock * kSubBlock;
    float* out0 = io.output[0] ? io.output[0] + offset : nullptr;
    float* out1 = io.output[1] ? io.output[1] + offset : nullptr;
    float* outS = io.output[2] ? io.output[2] + offset : nullptr;
    alignas(16) float stream[N > 1 ? 2 * N * kMaxSlice : 2];

    // Oscillators nobody hears only keep their phases running. Oscillator 1 still sounds
    // where it frequency-modulates oscillator 2 (even an unheard one: its phase follows the
    // modulation) or modulates the width of a heard oscillator 2.
    f.hear2 = (io.unheard & 2u) == 0;
    f.hearSub = (io.unheard & 4u) == 0;
    f.hear1 = (io.unheard & 1u) == 0 || fm || (pwm && f.hear2);

    // The slice is laid out in two passes. The first computes every pitch and pulse width
    // of the slice from the ramps and the modulation rows, and converts the pitches to
    // phase increments four at a time; the second runs the oscillators over them, where
    // each sample depends on the last.
    // Five rows of the slice, reused in place as the passes go: the ramps' values become
    // the semitone pitches, the widths and the increments.
    alignas(16) float rowA[kLen], rowB[kLen], rowC[kLen], rowD[kLen], rowE[kLen];
    alignas(16) float mod1[kMaxSlice], mod2[kMaxSlice], det[kMaxSlice];
    f.rowA = rowA;
    f.rowB = rowB;
    f.rowC = rowC;
    f.rowD = rowD;
    f.rowE = rowE;
    f.mod1 = mod1;
    f.mod2 = mod2;
    f.det = det;
    modulationRows(f);
    pitchRows<N>(f);
    // What the rows hold now (see pitchRows).
    float* const width = rowB;
    float* const pwBase = rowC;
    float* const semis2 = rowD;
    float* const inc1 = rowA;
    float* const inc2 = rowD;
    holdRestingRamps(f);
    const bool xmMoves = f.xmMoves;

    // Oscillator 1 reads nothing of its slaves, so it runs the whole slice first with its
    // wraps logged, and oscillator 2 and the sub take them before their own samples, as
    // they would have been handed them sample by sample. A step notifies at most once, and
    // a prime (only ever at the slice's first sample) counts once.
    constexpr int kLogCapacity = kLen + 1;
    Blep::Notice notices[kLogCapacity];
    Blep::WrapLog log = {notices, kLogCapacity, 0, osc1.rate};
    alignas(16) float y1[kLen], y2[kLen];
    if (reprimeRequest[0]) osc1.reprime(inc1[0]);
    if (reprimeRequest[1]) osc2.reprime(fm ? pitchToIncrement(semis2[0], invRate) : inc2[0]);
    const float gain1 = runOscillator1<N>(f, log, y1);

    // 16. Cross modulation: the step that asks which register path runs, as the decimation does.
    // Oscillator 1's output into oscillator 2: the pitch (FM, then its increment in place of
    // the pitch) or the pulse width (PWM).
    alignas(16) float xm[kLen];
    if (xmMoves) // a moving depth takes its steps even where nothing reads it
        rampValues(xmDpt, xm, nN);
    const F4 xmHeld = F4(xmDpt.current);
    auto depthAt = [&](int j) { return xmMoves ? F4::load(xm + j) : xmHeld; };
    const float* pw2 = width;
    if (fm)
    {
        // The modulated pitch changes at every step: converted straight away.
        const F4 inv = F4(invRate);
        const int wide =
            kernels.fmIncrements(semis2, xmMoves ? xm : nullptr, xmDpt.current, y1, gain1, inc2, nN, invRate);
        const F4 g1 = F4(gain1);
        for (int j = wide; j < nN; j += 4)
        {
            OscBlepLanes::fmIncrementLanes(Simd::F4(depthAt(j)), Simd::F4::load(y1 + j), Simd::F4(g1),
                                           Simd::F4::load(semis2 + j), Simd::F4(inv))
                .store(inc2 + j);
        }
    }
    else if (pwm)
    {
        float* const pwmWidth = rowE;
        const F4 g1 = F4(gain1);
        for (int j = 0; j < nN; j += 4)
        {
            const F4 shift = depthAt(j) * F4(0.005f) * (F4::load(y1 + j) * g1);
            const F4 v = (F4::load(pwBase + j) + shift) * F4(0.998f) + F4(0.001f);
            clampLanes(v, 0.001f, 0.999f).store(pwmWidth + j);
        }
        pw2 = pwmWidth;
    }

    const bool y2Ungained = runOscillator2<N>(f, log, pw2, y2);
    sub.divideLead = kSubLeads.of[N >= 8 ? 3 : (N >= 4 ? 2 : (N >= 2 ? 1 : 0))];
    runSub<N>(f, log, outS);
    reprimeRequest[0] = reprimeRequest[1] = 0;

    writeChannels<N>(f, y1, gain1, y2, y2Ungained, out0, out1, stream);
    if constexpr (N > 1)
    {
        // Decimate even when a channel is not bound, so the decimator state stays continuous.
        float discard0[kMaxSlice], discard1[kMaxSlice];
        decimator.downsample_DeInterleave(out0 ? out0 : discard0, out1 ? out1 : discard1, stream, n, N,
                                          registers);
    }
}
