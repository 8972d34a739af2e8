// The filter voices' eight-lane work on one AVX register besides the Newton iterations
// (FilterNewtonAvx2.cpp): the front lanes, the cores' outputs, the network's tuning and inputs,
// and the voices' clippers four doubles at a time. This file is built with AVX2 (see
// modules/CMakeLists.txt); the cores' tables over the register paths hold its entry points
// for the wide paths. Every operation matches the SSE2 form's lane by lane (no fused
// multiply-add, IEEE division and square root), so both paths give the same bits.
// Everything here but the entry points has internal linkage, so no AVX code can stand in for
// an inline function the rest of the program shares.
#include "modules/ClipLanes.h"
#include "modules/FilterFrontLanes.h"
#include "modules/SvfCore.h"
#include "modules/TravellerNewton.h"

#if defined(__AVX2__)
#include "simd/SimdAvx2.h"

namespace
{
// FilterFrontLanes' helpers: the SSE2 forms' comparisons (cmpneq is unordered-or-unequal,
// cmpge ordered) on eight lanes.
F8 bendWhere(F8 stabilized, F8 rr, F8 threshold, F8 bend)
{
    const F8 bends = andBits(notEqual(stabilized, F8(0.0f)), greaterEqual(rr, threshold));
    return andBits(bends, bend);
}

F8 selectGreater(F8 a, F8 b, F8 x, F8 y)
{
    return select(greater(a, b), x, y);
}

F8 keepGreater(F8 a, F8 b, F8 x)
{
    return andBits(greater(a, b), x);
}

std::uint32_t movedLanes(F8 a, F8 lastA, F8 b, F8 lastB, F8 c, F8 lastC)
{
    const F8 moved = orBits(orBits(notEqual(a, lastA), notEqual(b, lastB)), notEqual(c, lastC));
    return static_cast<std::uint32_t>(laneBits(moved));
}

// ClipMath's constants as memory operands (see kConstantRows).
D4 constantOf(ClipMath::K::Index i, const D4*)
{
    return D4::load(ClipMath::kConstantRows.row[i]);
}
D4 gatherOf(const double* base, const int* index, const D4*)
{
    return D4::gather(base, index);
}
void scatterOf(double* base, const int* index, D4 x)
{
    x.scatter(base, index);
}
I8 words(ClipMath::Words::Index i)
{
    return I8::load(ClipMath::kConstantRows.words[i]);
}
// Every lane of a, b and c a zero of either sign: no bit but the signs set.
bool allZeros(D4 a, D4 b, D4 c)
{
    return noCommonBits(asInts(orBits(orBits(a, b), c)), words(ClipMath::Words::magnitude));
}

ClipMath::LogParts<D4, D4> logParts(D4 x)
{
    namespace Words = ClipMath::Words;
    const I8 bits = asInts(x);
    const I8 high = shiftRightPairs<32>(bits);
    const I8 mantissa = high & words(Words::mantissa);
    const I8 half = (mantissa + words(Words::halfOffset)) & words(Words::halfBit);
    const I8 k = (shiftRightSigned<20>(high) - words(Words::bias)) + shiftRight<20>(half);
    const I8 scaledHigh = mantissa | (half ^ words(Words::oneHigh));
    const I8 scaled = shiftLeftPairs<32>(scaledHigh) | (bits & words(Words::lowWords));
    const I8 edgeWords = (mantissa - words(Words::edgeFrom)) | (words(Words::edgeTo) - mantissa);
    const I8 edge = pick<0, 0, 2, 2>(greater(edgeWords, I8(0u)));
    return {asDoubles(scaled) - constantOf(ClipMath::K::one, nullptr), evenLanesToDoubles(k),
            asDoubles(edge)};
}
} // namespace

void travellerTuneAvx2(TravellerNetwork<float, 4>* const* nets,
                       const TravellerNetwork<float, 4>::Vec* const* notes, int count)
{
    NetworkTuning::tune<F8>(nets, notes, count);
}

void travellerTuneLanesAvx2(const float* notes, float fs, float* w, float* clamped, int count)
{
    NetworkTuning::tuneLanes<F8>(notes, fs, w, clamped, count);
}

// Flattened as the SSE2 form is: gcc leaves the logarithm and the arc tangent as calls here,
// and each call spills the live registers around it.
[[gnu::flatten]] void clipLanesAvx2(ClipMath::LaneArrays& a, int count)
{
    ClipMath::stepLanes<D4>(a, count, ADAA2::kMinStep);
}

[[gnu::flatten]] void clipAheadAvx2(ClipMath::LaneArrays& a, const double* x, double* y, int samples,
                                    int count)
{
    ClipMath::stepLanesAhead<D4>(a, x, y, samples, count, ADAA2::kMinStep);
}

void clipMapAvx2(int which, const double* x, double* y, int count)
{
    ClipMath::mapLanes<D4>(which, x, y, count);
}

// A full group of eight: setInput's float products and conversions, eight lanes to a register,
// then stepLanesAhead and output's conversions and products, as ClipLanes::stepAhead does them.
[[gnu::flatten]] void clipAheadEightAvx2(ClipMath::LaneArrays& a, const float* in, float* out, int stride,
                                         int samples, const float* up, const float* down)
{
    constexpr int S = ClipMath::LaneArrays::kMaxLanes;
    alignas(32) double x[ClipMath::kMaxAhead * S], y[ClipMath::kMaxAhead * S];
    const F8 scaleUp = F8::loadUnaligned(up), scaleDown = F8::loadUnaligned(down);
    for (int j = 0; j < samples; ++j)
    {
        const F8 v = F8::loadUnaligned(in + j * stride) * scaleUp;
        toDoubles(lowHalf(v)).store(x + j * S);
        toDoubles(highHalf(v)).store(x + j * S + 4);
    }
    ClipMath::stepLanesAhead<D4>(a, x, y, samples, 8, ADAA2::kMinStep);
    for (int j = 0; j < samples; ++j)
    {
        const V4 low = toFloats(D4::load(y + j * S));
        const V4 high = toFloats(D4::load(y + j * S + 4));
        (ofHalves(low, high) * scaleDown).storeUnaligned(out + j * stride);
    }
}

std::uint32_t stepFilterFrontAvx2(FilterFrontLanes& a, int at)
{
    return stepFilterFront<F8>(a, 0, at);
}

void ringFilterFrontAvx2(FilterFrontLanes& a)
{
    ringFilterFront<F8>(a, 0);
}

void mixFilterFrontAvx2(FilterFrontLanes& a)
{
    mixFilterFront<F8>(a, 0);
}

void holdFrontNoteAvx2(FilterFrontLanes& a)
{
    holdFrontNote<F8>(a, 0);
}

void turnFrontSourcesAvx2(const FilterFrontLanes& a, int at, int frames, float* sources)
{
    using F = FilterFrontLanes;
    // Eight lanes by four frames of one buffer at a time: each lane's four frames of its two
    // interleaved sources are one register, and an 8 x 8 turn gives the frames' rows.
    const auto turn = [](const float* const* up, int from, float* to, int row)
    {
        F8 r[8];
        for (int l = 0; l < 8; ++l)
            r[l] = F8::loadUnaligned(up[l] + from);
        F8 t[8], u[8];
        for (int k = 0; k < 4; ++k)
        {
            t[2 * k] = interleaveLow(r[2 * k], r[2 * k + 1]);
            t[2 * k + 1] = interleaveHigh(r[2 * k], r[2 * k + 1]);
        }
        for (int k = 0; k < 2; ++k)
        {
            u[4 * k] = pick<0, 1, 0, 1>(t[4 * k], t[4 * k + 2]);
            u[4 * k + 1] = pick<2, 3, 2, 3>(t[4 * k], t[4 * k + 2]);
            u[4 * k + 2] = pick<0, 1, 0, 1>(t[4 * k + 1], t[4 * k + 3]);
            u[4 * k + 3] = pick<2, 3, 2, 3>(t[4 * k + 1], t[4 * k + 3]);
        }
        // Value e of the lanes' registers (frame e / 2, source e % 2) is row e of the turn.
        for (int e = 0; e < 4; ++e)
        {
            lowHalves(u[e], u[4 + e]).store(to + (4 * (e / 2) + row + e % 2) * F::kLanes);
            highHalves(u[e], u[4 + e]).store(to + (4 * (2 + e / 2) + row + e % 2) * F::kLanes);
        }
    };
    for (int j = 0; j < frames; j += 4)
    {
        float* to = sources + 4 * j * F::kLanes;
        turn(a.upA, at + 2 * j, to, F::kOsc1);
        turn(a.upB, at + 2 * j, to, F::kSub);
    }
}

void mixAheadAvx2(FilterFrontLanes& a, int, const float* sources, bool ring, float* mix, float* fm)
{
    stepFilterSources<F8>(a, 0, sources, ring, fm).store(mix);
}

std::uint32_t stepFilterFeedbackAvx2(FilterFrontLanes& a, int, const float* fm)
{
    return stepFilterFeedback<F8>(a, 0, fm);
}

void SvfCorePair::blockedOutputAvx2(SvfCorePair& p, const float* wL, const float* wH, const float* gain,
                                    float* out)
{
    const F8 hL = dcStepLanes(p.dc[0], 0, F8::load(p.LP));
    const F8 hH = dcStepLanes(p.dc[2], 0, F8::load(p.HP));
    ((F8::load(wH) * hH + F8::load(wL) * hL) * F8::load(gain)).store(out);
}

// Eight LP+HP voices' feedback before its clippers, 0.707 g tanh(2 f), in one register (all
// eight whatever the count of voices).
void networkFeedbackAvx2(const float* level, const float* filtered, float* feedback, int)
{
    const F8 t = fastTanhNet(F8(2.0f) * F8::load(filtered));
    (F8(0.707f) * F8::load(level) * t).store(feedback);
}

// Eight LP+HP voices' filter inputs, (mix + clipped feedback) times the input gain, with the
// taps; then each voice's section inputs, lane l the input for section l (x for the first,
// section l - 1's previous output for the others), kept where highPass is set (the middle
// node) and cleared there (the ends). previous, ends and middles hold four floats per voice,
// highPass four masks per voice; two voices share a register, one in each half.
void networkInputsAvx2(const float* mix, const float* clipped, const float* gain, float* tapMixFeedback,
                       float* tapMix, const float* highPass, const float* previous, float* ends,
                       float* middles)
{
    const F8 m = F8::load(mix);
    const F8 sum = m + F8::load(clipped);
    m.store(tapMixFeedback);
    sum.store(tapMix);
    const F8 x = sum * F8::load(gain);
    const auto pair = [&](int p, I8 pick)
    {
        const F8 shifted = shiftedUpInHalves(F8::load(previous + 8 * p));
        const F8 in = blend<0x11>(shifted, permute(x, pick));
        const F8 hp = F8::load(highPass + 8 * p);
        andNotBits(hp, in).store(ends + 8 * p);
        andBits(hp, in).store(middles + 8 * p);
    };
    // Voice 2p's input into lanes 0 to 3, voice 2p + 1's into lanes 4 to 7.
    const auto voices = [](std::uint32_t p)
    { return I8::fromLanes([p](int l) { return 2 * p + (l < 4 ? 0u : 1u); }); };
    pair(0, voices(0));
    pair(1, voices(1));
    pair(2, voices(2));
    pair(3, voices(3));
}
#else
// Built without AVX2 (another processor family): the pair of SSE registers serves.

void SvfCorePair::blockedOutputAvx2(SvfCorePair& p, const float* wL, const float* wH, const float* gain,
                                    float* out)
{
    using SvfSimd::F4;
    for (int b = 0; b < 8; b += 4)
    {
        const F4 hL = dcStepLanes(p.dc[0], b, F4::load(p.LP + b));
        const F4 hH = dcStepLanes(p.dc[2], b, F4::load(p.HP + b));
        ((F4::load(wH + b) * hH + F4::load(wL + b) * hL) * F4::load(gain + b)).store(out + b);
    }
}

void travellerTuneAvx2(TravellerNetwork<float, 4>* const* nets,
                       const TravellerNetwork<float, 4>::Vec* const* notes, int count)
{
    NetworkTuning::tune<SvfSimd::F4x2>(nets, notes, count);
}

void travellerTuneLanesAvx2(const float* notes, float fs, float* w, float* clamped, int count)
{
    NetworkTuning::tuneLanes<SvfSimd::F4x2>(notes, fs, w, clamped, count);
}

void clipLanesAvx2(ClipMath::LaneArrays& a, int count)
{
    clipLanesSse2(a, count);
}

void clipAheadAvx2(ClipMath::LaneArrays& a, const double* x, double* y, int samples, int count)
{
    clipAheadSse2(a, x, y, samples, count);
}

void clipMapAvx2(int which, const double* x, double* y, int count)
{
    clipMapSse2(which, x, y, count);
}

void clipAheadEightAvx2(ClipMath::LaneArrays& a, const float* in, float* out, int stride, int samples,
                        const float* up, const float* down)
{
    constexpr int S = ClipMath::LaneArrays::kMaxLanes;
    alignas(32) double x[ClipMath::kMaxAhead * S], y[ClipMath::kMaxAhead * S];
    for (int j = 0; j < samples; ++j)
        for (int l = 0; l < 8; ++l)
            x[j * S + l] = static_cast<double>(in[j * stride + l] * up[l]);
    clipAheadSse2(a, x, y, samples, 8);
    for (int j = 0; j < samples; ++j)
        for (int l = 0; l < 8; ++l)
            out[j * stride + l] = static_cast<float>(y[j * S + l]) * down[l];
}

std::uint32_t stepFilterFrontAvx2(FilterFrontLanes& a, int at)
{
    return stepFilterFrontSse2(a, 2, at);
}

void ringFilterFrontAvx2(FilterFrontLanes& a)
{
    ringFilterFrontSse2(a, 2);
}

void mixFilterFrontAvx2(FilterFrontLanes& a)
{
    mixFilterFrontSse2(a, 2);
}

void holdFrontNoteAvx2(FilterFrontLanes& a)
{
    holdFrontNoteSse2(a, 2);
}

void turnFrontSourcesAvx2(const FilterFrontLanes& a, int at, int frames, float* sources)
{
    turnFrontSources(a, 2, at, frames, sources);
}

void mixAheadAvx2(FilterFrontLanes& a, int, const float* sources, bool ring, float* mix, float* fm)
{
    mixAheadSse2(a, 2, sources, ring, mix, fm);
}

std::uint32_t stepFilterFeedbackAvx2(FilterFrontLanes& a, int, const float* fm)
{
    return stepFilterFeedbackSse2(a, 2, fm);
}

void networkFeedbackAvx2(const float* level, const float* filtered, float* feedback, int)
{
    using SvfSimd::F4;
    for (int b = 0; b < 8; b += 4)
        (F4(0.707f) * F4::load(level + b) * SvfSimd::fastTanhNet(F4(2.0f) * F4::load(filtered + b)))
            .store(feedback + b);
}

void networkInputsAvx2(const float* mix, const float* clipped, const float* gain, float* tapMixFeedback,
                       float* tapMix, const float* highPass, const float* previous, float* ends,
                       float* middles)
{
    for (int b = 0; b < 8; b += 4)
    {
        using SvfSimd::F4;
        const F4 m = F4::load(mix + b);
        const F4 sum = m + F4::load(clipped + b);
        m.store(tapMixFeedback + b);
        sum.store(tapMix + b);
        alignas(16) float x[4];
        (sum * F4::load(gain + b)).store(x);
        for (int v = b; v < b + 4; ++v)
        {
            const F4 in = shiftedIn(F4::load(previous + 4 * v), x[v - b]);
            const F4 hp = F4::load(highPass + 4 * v);
            andNotBits(hp, in).store(ends + 4 * v);
            andBits(hp, in).store(middles + 4 * v);
        }
    }
}
#endif
