#include "modules/ClipLanes.h"

#include <emmintrin.h>

#include "modules/SvfCore.h"

namespace
{
// Two doubles on an SSE2 register; a comparison's result is a register of all-one or
// all-zero lanes.
struct D2
{
    static constexpr int kLanes = 2;
    __m128d v;

    D2() = default;
    D2(__m128d x) : v(x) {}
    explicit D2(double s) : v(_mm_set1_pd(s)) {}
    static D2 load(const double* p) { return _mm_load_pd(p); }
    void store(double* p) const { _mm_store_pd(p, v); }
};

D2 operator+(D2 a, D2 b)
{
    return _mm_add_pd(a.v, b.v);
}
D2 operator-(D2 a, D2 b)
{
    return _mm_sub_pd(a.v, b.v);
}
D2 operator*(D2 a, D2 b)
{
    return _mm_mul_pd(a.v, b.v);
}
D2 operator/(D2 a, D2 b)
{
    return _mm_div_pd(a.v, b.v);
}
D2 abs(D2 a)
{
    return _mm_andnot_pd(_mm_set1_pd(-0.0), a.v);
}
D2 less(D2 a, D2 b)
{
    return _mm_cmplt_pd(a.v, b.v);
}
D2 lessEqual(D2 a, D2 b)
{
    return _mm_cmple_pd(a.v, b.v);
}
D2 greater(D2 a, D2 b)
{
    return _mm_cmpgt_pd(a.v, b.v);
}
D2 equal(D2 a, D2 b)
{
    return _mm_cmpeq_pd(a.v, b.v);
}
D2 select(D2 m, D2 a, D2 b)
{
    return _mm_or_pd(_mm_and_pd(m.v, a.v), _mm_andnot_pd(m.v, b.v));
}
bool anyLane(D2 m)
{
    return _mm_movemask_pd(m.v) != 0;
}
bool allLanes(D2 m)
{
    return _mm_movemask_pd(m.v) == 3;
}

// ClipMath::logParts(double) on both lanes: the high words' integer work in 32-bit lanes 0
// and 2, the low words kept as they are.
ClipMath::LogParts<D2, D2> logParts(D2 x)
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
} // namespace

void clipLanesSse2(ClipMath::LaneArrays& a, int count)
{
    ClipMath::stepLanes<D2>(a, count, ADAA2::kMinStep);
}

void clipMapSse2(int which, const double* x, double* y, int count)
{
    ClipMath::mapLanes<D2>(which, x, y, count);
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
