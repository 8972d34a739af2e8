// The filter voices' eight-lane work on one AVX register besides the Newton iterations
// (FilterNewtonAvx2.cpp): the front lanes, the cores' outputs, the network's tuning and inputs,
// and the voices' clippers four doubles at a time. This file is built with AVX2 (see
// modules/CMakeLists.txt); the cores call it only while the process's path is AVX2
// (Simd::avx2InUse). Every operation matches the SSE2 form's lane by lane (no fused
// multiply-add, IEEE division and square root), so both paths give the same bits.
// Everything here but the entry points has internal linkage, so no AVX code can stand in for
// an inline function the rest of the program shares.
#include "modules/ClipLanes.h"
#include "modules/FilterFrontLanes.h"
#include "modules/SvfCore.h"
#include "modules/TravellerNewton.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "modules/simd/SimdAvx2.h"

namespace
{
// FilterFrontLanes' helpers: the SSE2 forms' comparisons (cmpneq is unordered-or-unequal,
// cmpge ordered) on eight lanes.
F8 bendWhere(F8 stabilized, F8 rr, F8 threshold, F8 bend)
{
    const __m256 bends = _mm256_and_ps(_mm256_cmp_ps(stabilized.v, _mm256_setzero_ps(), _CMP_NEQ_UQ),
                                       _mm256_cmp_ps(rr.v, threshold.v, _CMP_GE_OS));
    return _mm256_and_ps(bends, bend.v);
}

F8 selectGreater(F8 a, F8 b, F8 x, F8 y)
{
    return _mm256_blendv_ps(y.v, x.v, _mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ));
}

F8 keepGreater(F8 a, F8 b, F8 x)
{
    return _mm256_and_ps(_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ), x.v);
}

std::uint32_t movedLanes(F8 a, F8 lastA, F8 b, F8 lastB, F8 c, F8 lastC)
{
    const __m256 moved = _mm256_or_ps(
        _mm256_or_ps(_mm256_cmp_ps(a.v, lastA.v, _CMP_NEQ_UQ), _mm256_cmp_ps(b.v, lastB.v, _CMP_NEQ_UQ)),
        _mm256_cmp_ps(c.v, lastC.v, _CMP_NEQ_UQ));
    return static_cast<std::uint32_t>(_mm256_movemask_ps(moved));
}

// ClipMath's constants as memory operands (see kConstantRows).
D4 constantOf(ClipMath::K::Index i, const D4*)
{
    return _mm256_load_pd(ClipMath::kConstantRows.row[i]);
}
D4 gatherOf(const double* base, const int* index, const D4*)
{
    // The masked form with every lane on: gcc's plain one reads an unset register.
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base,
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(index)), all, 8);
}
void scatterOf(double* base, const int* index, D4 x)
{
    const __m128d low = _mm256_castpd256_pd128(x.v), high = _mm256_extractf128_pd(x.v, 1);
    _mm_storel_pd(base + index[0], low);
    _mm_storeh_pd(base + index[1], low);
    _mm_storel_pd(base + index[2], high);
    _mm_storeh_pd(base + index[3], high);
}
__m256i words(ClipMath::Words::Index i)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(ClipMath::kConstantRows.words[i]));
}
// Every lane of a, b and c a zero of either sign: no bit but the signs set.
bool allZeros(D4 a, D4 b, D4 c)
{
    const __m256i bits = _mm256_castpd_si256(_mm256_or_pd(_mm256_or_pd(a.v, b.v), c.v));
    return _mm256_testz_si256(bits, words(ClipMath::Words::magnitude)) != 0;
}
D4 andBits(D4 a, D4 b)
{
    return _mm256_and_pd(a.v, b.v);
}

ClipMath::LogParts<D4, D4> logParts(D4 x)
{
    namespace Words = ClipMath::Words;
    const __m256i bits = _mm256_castpd_si256(x.v);
    const __m256i high = _mm256_srli_epi64(bits, 32);
    const __m256i mantissa = _mm256_and_si256(high, words(Words::mantissa));
    const __m256i half =
        _mm256_and_si256(_mm256_add_epi32(mantissa, words(Words::halfOffset)), words(Words::halfBit));
    const __m256i k = _mm256_add_epi32(_mm256_sub_epi32(_mm256_srai_epi32(high, 20), words(Words::bias)),
                                       _mm256_srli_epi32(half, 20));
    const __m256i scaledHigh = _mm256_or_si256(mantissa, _mm256_xor_si256(half, words(Words::oneHigh)));
    const __m256i scaled =
        _mm256_or_si256(_mm256_slli_epi64(scaledHigh, 32), _mm256_and_si256(bits, words(Words::lowWords)));
    const __m256i edgeWords = _mm256_or_si256(_mm256_sub_epi32(mantissa, words(Words::edgeFrom)),
                                              _mm256_sub_epi32(words(Words::edgeTo), mantissa));
    const __m256i edge =
        _mm256_shuffle_epi32(_mm256_cmpgt_epi32(edgeWords, _mm256_setzero_si256()), _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i k4 =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(k, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    return {D4(_mm256_castsi256_pd(scaled)) - constantOf(ClipMath::K::one, nullptr),
            D4(_mm256_cvtepi32_pd(k4)), D4(_mm256_castsi256_pd(edge))};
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
    const __m256 scaleUp = _mm256_loadu_ps(up), scaleDown = _mm256_loadu_ps(down);
    for (int j = 0; j < samples; ++j)
    {
        const __m256 v = _mm256_mul_ps(_mm256_loadu_ps(in + j * stride), scaleUp);
        _mm256_store_pd(x + j * S, _mm256_cvtps_pd(_mm256_castps256_ps128(v)));
        _mm256_store_pd(x + j * S + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)));
    }
    ClipMath::stepLanesAhead<D4>(a, x, y, samples, 8, ADAA2::kMinStep);
    for (int j = 0; j < samples; ++j)
    {
        const __m128 low = _mm256_cvtpd_ps(_mm256_load_pd(y + j * S));
        const __m128 high = _mm256_cvtpd_ps(_mm256_load_pd(y + j * S + 4));
        _mm256_storeu_ps(out + j * stride, _mm256_mul_ps(_mm256_set_m128(high, low), scaleDown));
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
        __m256 r[8];
        for (int l = 0; l < 8; ++l)
            r[l] = _mm256_loadu_ps(up[l] + from);
        __m256 t[8], u[8];
        for (int k = 0; k < 4; ++k)
        {
            t[2 * k] = _mm256_unpacklo_ps(r[2 * k], r[2 * k + 1]);
            t[2 * k + 1] = _mm256_unpackhi_ps(r[2 * k], r[2 * k + 1]);
        }
        for (int k = 0; k < 2; ++k)
        {
            u[4 * k] = _mm256_shuffle_ps(t[4 * k], t[4 * k + 2], 0x44);
            u[4 * k + 1] = _mm256_shuffle_ps(t[4 * k], t[4 * k + 2], 0xEE);
            u[4 * k + 2] = _mm256_shuffle_ps(t[4 * k + 1], t[4 * k + 3], 0x44);
            u[4 * k + 3] = _mm256_shuffle_ps(t[4 * k + 1], t[4 * k + 3], 0xEE);
        }
        // Value e of the lanes' registers (frame e / 2, source e % 2) is row e of the turn.
        for (int e = 0; e < 4; ++e)
        {
            const __m256 low = _mm256_permute2f128_ps(u[e], u[4 + e], 0x20);
            const __m256 high = _mm256_permute2f128_ps(u[e], u[4 + e], 0x31);
            _mm256_store_ps(to + (4 * (e / 2) + row + e % 2) * F::kLanes, low);
            _mm256_store_ps(to + (4 * (2 + e / 2) + row + e % 2) * F::kLanes, high);
        }
    };
    for (int j = 0; j < frames; j += 4)
    {
        float* to = sources + 4 * j * F::kLanes;
        turn(a.upA, at + 2 * j, to, F::kOsc1);
        turn(a.upB, at + 2 * j, to, F::kSub);
    }
}

void mixAheadAvx2(FilterFrontLanes& a, const float* sources, bool ring, float* mix, float* fm)
{
    stepFilterSources<F8>(a, 0, sources, ring, fm).store(mix);
}

std::uint32_t stepFilterFeedbackAvx2(FilterFrontLanes& a, const float* fm)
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

// Eight LP+HP voices' feedback before its clippers, 0.707 g tanh(2 f), in one register.
void networkFeedbackAvx2(const float* level, const float* filtered, float* feedback)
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
    const __m256 x = (sum * F8::load(gain)).v;
    const auto pair = [&](int p, __m256i pick)
    {
        const __m256 last = _mm256_load_ps(previous + 8 * p);
        const __m256 shifted = _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(last), 4));
        const __m256 in = _mm256_blend_ps(shifted, _mm256_permutevar8x32_ps(x, pick), 0x11);
        const __m256 hp = _mm256_load_ps(highPass + 8 * p);
        _mm256_store_ps(ends + 8 * p, _mm256_andnot_ps(hp, in));
        _mm256_store_ps(middles + 8 * p, _mm256_and_ps(hp, in));
    };
    pair(0, _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    pair(1, _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3));
    pair(2, _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5));
    pair(3, _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7));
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

void mixAheadAvx2(FilterFrontLanes& a, const float* sources, bool ring, float* mix, float* fm)
{
    mixAheadSse2(a, 2, sources, ring, mix, fm);
}

std::uint32_t stepFilterFeedbackAvx2(FilterFrontLanes& a, const float* fm)
{
    return stepFilterFeedbackSse2(a, 2, fm);
}

void networkFeedbackAvx2(const float* level, const float* filtered, float* feedback)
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
        const __m128 m = _mm_load_ps(mix + b);
        const __m128 sum = _mm_add_ps(m, _mm_load_ps(clipped + b));
        _mm_store_ps(tapMixFeedback + b, m);
        _mm_store_ps(tapMix + b, sum);
        alignas(16) float x[4];
        _mm_store_ps(x, _mm_mul_ps(sum, _mm_load_ps(gain + b)));
        for (int v = b; v < b + 4; ++v)
        {
            const __m128 last = _mm_load_ps(previous + 4 * v);
            const __m128 in = _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(last), 4)),
                                          _mm_set_ss(x[v - b]));
            const __m128 hp = _mm_load_ps(highPass + 4 * v);
            _mm_store_ps(ends + 4 * v, _mm_andnot_ps(hp, in));
            _mm_store_ps(middles + 4 * v, _mm_and_ps(hp, in));
        }
    }
}
#endif
