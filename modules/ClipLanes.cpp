#include "modules/ClipLanes.h"

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "modules/SvfCore.h"
#include "modules/SvfSimd.h"

namespace SvfSimd
{
// ClipMath::logParts(double) on both lanes: the high words' integer work in 32-bit lanes 0
// and 2, the low words kept as they are. It sits beside the register type, where the
// clipper's templates look for it.
static ClipMath::LogParts<D2, D2> logParts(D2 x)
{
    const __m128i bits = _mm_castpd_si128(x.v);
    const __m128i high = _mm_srli_epi64(bits, 32);
    const __m128i mantissa = _mm_and_si128(high, _mm_set1_epi32(0x000fffff));
    const __m128i half = _mm_and_si128(_mm_add_epi32(mantissa, _mm_set1_epi32(0x95f64)), _mm_set1_epi32(0x100000));
    const __m128i k =
        _mm_add_epi32(_mm_sub_epi32(_mm_srai_epi32(high, 20), _mm_set1_epi32(1023)), _mm_srli_epi32(half, 20));
    const __m128i scaledHigh = _mm_or_si128(mantissa, _mm_xor_si128(half, _mm_set1_epi32(0x3ff00000)));
    const __m128i scaled =
        _mm_or_si128(_mm_slli_epi64(scaledHigh, 32), _mm_and_si128(bits, _mm_set_epi32(0, -1, 0, -1)));
    const __m128i edgeWords =
        _mm_or_si128(_mm_sub_epi32(mantissa, _mm_set1_epi32(0x6147a)), _mm_sub_epi32(_mm_set1_epi32(0x6b851), mantissa));
    const __m128i edge = _mm_shuffle_epi32(_mm_cmpgt_epi32(edgeWords, _mm_setzero_si128()), _MM_SHUFFLE(2, 2, 0, 0));
    const __m128d kd = _mm_cvtepi32_pd(_mm_shuffle_epi32(k, _MM_SHUFFLE(3, 1, 2, 0)));
    return {D2(_mm_castsi128_pd(scaled)) - D2(1.0), D2(kd), D2(_mm_castsi128_pd(edge))};
}
} // namespace SvfSimd

using SvfSimd::D2;

// Flattened: with the shared register type the lane step's instantiation is no longer
// local to this file, and gcc then left the clipper's formulas as calls (measured 12 % more
// instructions in the lanes than with a private type).
[[gnu::flatten]] void clipLanesSse2(ClipMath::LaneArrays& a, int count)
{
    ClipMath::stepLanes<D2>(a, count, ADAA2::kMinStep);
}

[[gnu::flatten]] void clipAheadSse2(ClipMath::LaneArrays& a, const double* x, double* y, int samples, int count)
{
    ClipMath::stepLanesAhead<D2>(a, x, y, samples, count, ADAA2::kMinStep);
}

void clipMapSse2(int which, const double* x, double* y, int count)
{
    ClipMath::mapLanes<D2>(which, x, y, count);
}

// At rest with zero inputs, the shortcut's (x2 + x) / 2, (m2 + x) / 2 is -0 exactly where x2
// and x are both -0 (the AND of their bits), x^3/6 is x, and 0.5 m1 m1 is +0; the output
// keeps its sign through the float rounding and the positive level.
bool ClipLanes::stepAtRest(const float* in, float* out)
{
    constexpr int kMostQuads = kMaxLanes / 4;
    const int quads = count / 4;
    // setInput's float products, four lanes at a time (zero exactly where their doubles are).
    __m128 v[kMostQuads];
    __m128 moved = _mm_setzero_ps();
    for (int q = 0; q < quads; ++q)
    {
        v[q] = _mm_mul_ps(_mm_loadu_ps(in + 4 * q), _mm_loadu_ps(up + 4 * q));
        moved = _mm_or_ps(moved, _mm_cmpneq_ps(v[q], _mm_setzero_ps()));
    }
    __m128d moving = _mm_setzero_pd();
    for (int l = 0; l < 4 * quads; l += 2)
        moving = _mm_or_pd(moving, _mm_or_pd(_mm_cmpneq_pd(_mm_load_pd(a.x1 + l), _mm_setzero_pd()),
                                             _mm_cmpneq_pd(_mm_load_pd(a.x2 + l), _mm_setzero_pd())));
    bool still = canRest && (_mm_movemask_ps(moved) | _mm_movemask_pd(moving)) == 0;
    for (int l = 4 * quads; l < count; ++l)
        still = still && in[l] * up[l] == 0.0f && a.x1[l] == 0.0 && a.x2[l] == 0.0;
    if (!still) return false;
    for (int q = 0; q < quads; ++q)
    {
        const int l = 4 * q;
        const __m128d x[2] = {_mm_cvtps_pd(v[q]), _mm_cvtps_pd(_mm_movehl_ps(v[q], v[q]))};
        __m128 y[2];
        for (int h = 0; h < 2; ++h)
        {
            double* x1 = a.x1 + l + 2 * h;
            double* x2 = a.x2 + l + 2 * h;
            y[h] = _mm_cvtpd_ps(_mm_and_pd(_mm_load_pd(x2), x[h]));
            _mm_store_pd(x2, _mm_load_pd(x1));
            _mm_store_pd(x1, x[h]);
            _mm_store_pd(a.P + l + 2 * h, x[h]);
            _mm_store_pd(a.D + l + 2 * h, _mm_setzero_pd());
        }
        _mm_storeu_ps(out + l, _mm_mul_ps(_mm_movelh_ps(y[0], y[1]), _mm_loadu_ps(down + l)));
    }
    for (int l = 4 * quads; l < count; ++l)
    {
        const double x = static_cast<double>(in[l] * up[l]);
        const double y = std::bit_cast<double>(std::bit_cast<std::uint64_t>(a.x2[l]) & std::bit_cast<std::uint64_t>(x));
        out[l] = static_cast<float>(y) * down[l];
        a.x2[l] = a.x1[l];
        a.x1[l] = x;
        a.P[l] = x;
        a.D[l] = 0.0;
    }
    return true;
}

void ClipLanes::step()
{
    const bool wide = SvfCore::avx2InUse();
    const int width = wide ? 4 : 2;
    const int padded = (count + width - 1) / width * width;
    if (wide)
        clipLanesAvx2(a, padded);
    else
        clipLanesSse2(a, padded);
}

void ClipLanes::stepAhead(const float* in, float* out, int stride, int samples)
{
    constexpr int S = kMaxLanes;
    const bool wide = SvfCore::avx2InUse();
    const int width = wide ? 4 : 2;
    const int padded = (count + width - 1) / width * width;
    alignas(32) double x[kMaxAhead * S], y[kMaxAhead * S];
    for (int j = 0; j < samples; ++j)
    {
        for (int l = 0; l < count; ++l)
            x[j * S + l] = static_cast<double>(in[j * stride + l] * up[l]);
        for (int l = count; l < padded; ++l)
            x[j * S + l] = a.in[l]; // the spare lanes keep what they hold, as in step
    }
    if (wide)
        clipAheadAvx2(a, x, y, samples, padded);
    else
        clipAheadSse2(a, x, y, samples, padded);
    for (int j = 0; j < samples; ++j)
        for (int l = 0; l < count; ++l)
            out[j * stride + l] = static_cast<float>(y[j * S + l]) * down[l];
}
