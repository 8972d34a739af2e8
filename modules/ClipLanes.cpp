#include "modules/ClipLanes.h"

#include <emmintrin.h>

#include <bit>
#include <cfloat>
#include <cstdint>

#include "modules/SvfCore.h"
#include "modules/SvfSimd.h"
#include "modules/simd/SimdPath.h"

namespace Simd
{
// ClipMath's constants as memory operands (see kConstantRows).
static D2 constantOf(ClipMath::K::Index i, const D2*)
{
    return _mm_load_pd(ClipMath::kConstantRows.row[i]);
}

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
    return {D2(_mm_castsi128_pd(scaled)) - constantOf(ClipMath::K::one, nullptr), D2(kd), D2(_mm_castsi128_pd(edge))};
}

// The silent shortcut's bit tests: every lane of a, b and c is a zero of either sign.
static bool allZeros(D2 a, D2 b, D2 c)
{
    const __m128i bits = _mm_castpd_si128(_mm_or_pd(_mm_or_pd(a.v, b.v), c.v));
    const __m128i magnitude = _mm_slli_epi64(bits, 1); // the sign shifted out
    return _mm_movemask_epi8(_mm_cmpeq_epi32(magnitude, _mm_setzero_si128())) == 0xffff;
}

static D2 gatherOf(const double* base, const int* index, const D2*)
{
    return _mm_loadh_pd(_mm_load_sd(base + index[0]), base + index[1]);
}

static void scatterOf(double* base, const int* index, D2 x)
{
    _mm_storel_pd(base + index[0], x.v);
    _mm_storeh_pd(base + index[1], x.v);
}

static D2 andBits(D2 a, D2 b)
{
    return _mm_and_pd(a.v, b.v);
}
} // namespace Simd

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
// keeps its sign through the float rounding and the positive level. The zeros convert
// between float and double exactly, so the histories of resting lanes stay floats.
bool ClipLanes::stepAtRest(const float* in, float* out)
{
    if (restEight)
    {
        // A full group at rest, the common case, in straight lines. Its outputs' factors are
        // positive and finite, so the zeros come out as they are.
        const __m128 v0 = _mm_mul_ps(_mm_loadu_ps(in), _mm_loadu_ps(up));
        const __m128 v1 = _mm_mul_ps(_mm_loadu_ps(in + 4), _mm_loadu_ps(up + 4));
        const __m128 zero = _mm_setzero_ps();
        if (_mm_movemask_ps(_mm_or_ps(_mm_cmpneq_ps(v0, zero), _mm_cmpneq_ps(v1, zero))) != 0)
        {
            settle();
            return false;
        }
        const __m128 x10 = _mm_load_ps(restX1), x11 = _mm_load_ps(restX1 + 4);
        _mm_storeu_ps(out, _mm_and_ps(_mm_load_ps(restX2), v0));
        _mm_storeu_ps(out + 4, _mm_and_ps(_mm_load_ps(restX2 + 4), v1));
        _mm_store_ps(restX2, x10);
        _mm_store_ps(restX2 + 4, x11);
        _mm_store_ps(restX1, v0);
        _mm_store_ps(restX1 + 4, v1);
        return true;
    }
    return stepAtRestAnyCount(in, out);
}

// stepAtRest for any count of lanes and for the lanes' first rest, apart so the full group's
// straight lines above save no registers for it.
bool ClipLanes::stepAtRestAnyCount(const float* in, float* out)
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
    bool still = canRest && _mm_movemask_ps(moved) == 0;
    for (int l = 4 * quads; l < count; ++l)
        still = still && in[l] * up[l] == 0.0f;
    if (still && !resting)
    {
        // The lanes come to rest once their last two inputs are zeros.
        __m128d moving = _mm_setzero_pd();
        for (int l = 0; l < 4 * quads; l += 2)
            moving = _mm_or_pd(moving, _mm_or_pd(_mm_cmpneq_pd(_mm_load_pd(a.x1 + l), _mm_setzero_pd()),
                                                 _mm_cmpneq_pd(_mm_load_pd(a.x2 + l), _mm_setzero_pd())));
        still = _mm_movemask_pd(moving) == 0;
        for (int l = 4 * quads; l < count; ++l)
            still = still && a.x1[l] == 0.0 && a.x2[l] == 0.0;
        if (!still) return false;
        for (int l = 0; l < count; ++l)
        {
            restX1[l] = static_cast<float>(a.x1[l]);
            restX2[l] = static_cast<float>(a.x2[l]);
        }
        resting = true;
        bool keepZeros = count == 8;
        for (int l = 0; l < count; ++l)
            keepZeros = keepZeros && down[l] > 0.0f && down[l] <= FLT_MAX;
        restEight = keepZeros;
    }
    if (!still)
    {
        settle();
        return false;
    }
    for (int q = 0; q < quads; ++q)
    {
        const int l = 4 * q;
        const __m128 x1 = _mm_load_ps(restX1 + l);
        _mm_storeu_ps(out + l, _mm_mul_ps(_mm_and_ps(_mm_load_ps(restX2 + l), v[q]), _mm_loadu_ps(down + l)));
        _mm_store_ps(restX2 + l, x1);
        _mm_store_ps(restX1 + l, v[q]);
    }
    for (int l = 4 * quads; l < count; ++l)
    {
        const float x = in[l] * up[l];
        const float y = std::bit_cast<float>(std::bit_cast<std::uint32_t>(restX2[l]) & std::bit_cast<std::uint32_t>(x));
        out[l] = y * down[l];
        restX2[l] = restX1[l];
        restX1[l] = x;
    }
    return true;
}

void ClipLanes::settleLanes()
{
    resting = false;
    restEight = false;
    for (int l = 0; l < count; ++l)
    {
        const double x1 = static_cast<double>(restX1[l]);
        a.x1[l] = x1;
        a.x2[l] = static_cast<double>(restX2[l]);
        a.P[l] = x1;
        a.D[l] = 0.0;
    }
}

void ClipLanes::step()
{
    settle();
    const bool wide = Simd::avx2InUse();
    const int width = wide ? 4 : 2;
    const int padded = (count + width - 1) & -width;
    if (wide)
        clipLanesAvx2(a, padded);
    else
        clipLanesSse2(a, padded);
}

void ClipLanes::stepAhead(const float* in, float* out, int stride, int samples)
{
    settle();
    // No samples leave every lane as it is; returning here also tells the compiler x is filled.
    if (samples <= 0) return;
    constexpr int S = kMaxLanes;
    const bool wide = Simd::avx2InUse();
    // A full group of eight, the common case, in straight lines: the same float products and
    // conversions as the plain float and double, eight lanes to a register on AVX.
    const bool eight = count == 8;
    if (eight && wide)
    {
        clipAheadEightAvx2(a, in, out, stride, samples, up, down);
        return;
    }
    const int width = wide ? 4 : 2;
    const int padded = (count + width - 1) & -width;
    alignas(32) double x[kMaxAhead * S], y[kMaxAhead * S];
    if (eight)
    {
        const __m128 up0 = _mm_loadu_ps(up), up1 = _mm_loadu_ps(up + 4);
        for (int j = 0; j < samples; ++j)
        {
            const __m128 v0 = _mm_mul_ps(_mm_loadu_ps(in + j * stride), up0);
            const __m128 v1 = _mm_mul_ps(_mm_loadu_ps(in + j * stride + 4), up1);
            _mm_store_pd(x + j * S, _mm_cvtps_pd(v0));
            _mm_store_pd(x + j * S + 2, _mm_cvtps_pd(_mm_movehl_ps(v0, v0)));
            _mm_store_pd(x + j * S + 4, _mm_cvtps_pd(v1));
            _mm_store_pd(x + j * S + 6, _mm_cvtps_pd(_mm_movehl_ps(v1, v1)));
        }
    }
    else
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
    if (eight)
    {
        const __m128 down0 = _mm_loadu_ps(down), down1 = _mm_loadu_ps(down + 4);
        for (int j = 0; j < samples; ++j)
        {
            const double* from = y + j * S;
            const __m128 v0 = _mm_movelh_ps(_mm_cvtpd_ps(_mm_load_pd(from)), _mm_cvtpd_ps(_mm_load_pd(from + 2)));
            const __m128 v1 = _mm_movelh_ps(_mm_cvtpd_ps(_mm_load_pd(from + 4)), _mm_cvtpd_ps(_mm_load_pd(from + 6)));
            _mm_storeu_ps(out + j * stride, _mm_mul_ps(v0, down0));
            _mm_storeu_ps(out + j * stride + 4, _mm_mul_ps(v1, down1));
        }
    }
    else
        for (int j = 0; j < samples; ++j)
            for (int l = 0; l < count; ++l)
                out[j * stride + l] = static_cast<float>(y[j * S + l]) * down[l];
}
