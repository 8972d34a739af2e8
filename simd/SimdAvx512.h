#pragma once

// Sixteen floats in one AVX-512 register: SimdAvx2.h's F8 on sixteen lanes, with its rounding
// contract (Simd.h). For the files built with AVX-512F and no other; internal linkage, as F8.

#if !defined(__AVX512F__)
#error "included only where the file is built with AVX-512F"
#endif

// gcc 12's AVX-512 intrinsics start their "undefined" registers from themselves, which its
// flow analysis reports as uninitialized once they are inlined (fixed in gcc 13).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "simd/SimdAvx2.h"

namespace
{
struct F16
{
    static constexpr int kLanes = 16;
    __m512 v;

    F16() = default;
    F16(__m512 x) : v(x) {}
    explicit F16(float s) : v(_mm512_set1_ps(s)) {}
    // lo in lanes 0-7, hi in lanes 8-15.
    F16(F8 lo, F8 hi)
        : v(_mm512_castpd_ps(
              _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(lo.v)), _mm256_castps_pd(hi.v), 1)))
    {
    }
    F8 low() const { return _mm512_castps512_ps256(v); }
    F8 high() const { return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)); }
    void store(float* p) const { _mm512_storeu_ps(p, v); }
};

// AVX-512F has the bit operations on integer lanes only.
inline __m512i bitsOf(__m512 x)
{
    return _mm512_castps_si512(x);
}

inline F16 operator+(F16 a, F16 b)
{
    return _mm512_add_ps(a.v, b.v);
}
inline F16 operator-(F16 a, F16 b)
{
    return _mm512_sub_ps(a.v, b.v);
}
inline F16 operator*(F16 a, F16 b)
{
    return _mm512_mul_ps(a.v, b.v);
}
inline F16 operator/(F16 a, F16 b)
{
    return _mm512_div_ps(a.v, b.v);
}
inline F16 operator-(F16 a)
{
    return _mm512_castsi512_ps(_mm512_xor_si512(bitsOf(a.v), bitsOf(_mm512_set1_ps(-0.0f))));
}
inline F16 abs(F16 a)
{
    return _mm512_castsi512_ps(_mm512_andnot_si512(bitsOf(_mm512_set1_ps(-0.0f)), bitsOf(a.v)));
}
// NaN stays NaN as with minps/maxps: the operand order decides.
inline F16 min(F16 a, F16 b)
{
    return _mm512_min_ps(a.v, b.v);
}
inline F16 max(F16 a, F16 b)
{
    return _mm512_max_ps(a.v, b.v);
}
// Lane l's a > b as bit l (ordered: a NaN lane gives 0).
inline unsigned greaterBits(F16 a, F16 b)
{
    return _mm512_cmp_ps_mask(a.v, b.v, _CMP_GT_OQ);
}
inline F16 clamp(F16 x, F16 lo, F16 hi)
{
    return max(lo, min(hi, x));
}
inline F16 sqrt(F16 a)
{
    return _mm512_sqrt_ps(a.v);
}
inline F16 addExponent(F16 p, F16 sum, F16)
{
    return _mm512_castsi512_ps(_mm512_add_epi32(bitsOf(p.v), _mm512_slli_epi32(bitsOf(sum.v), 23)));
}
inline F16 roundedInteger(F16 sum, F16 magic)
{
    return _mm512_cvtepi32_ps(_mm512_sub_epi32(bitsOf(sum.v), bitsOf(magic.v)));
}

// SimdAvx2.h's fused products and sums on sixteen lanes.
inline F16 mulAdd(F16 a, F16 b, F16 c)
{
    return _mm512_fmadd_ps(a.v, b.v, c.v);
}
inline F16 mulSub(F16 a, F16 b, F16 c)
{
    return _mm512_fmsub_ps(a.v, b.v, c.v);
}
inline F16 negMulAdd(F16 a, F16 b, F16 c)
{
    return _mm512_fnmadd_ps(a.v, b.v, c.v);
}

// FastMath.h's fastExp2 on sixteen lanes, in three operations fewer: the integer part is the
// floor of w where the template rounds w - 1/2 through kRoundMagic, and goes into the exponent
// by scaling where the template adds it to the exponent field. The two integer parts differ
// only where w is an integer that w - 1/2 rounds (ties to even) to w - 1: the fraction is then
// 1 there and 0 here, and the polynomial's 2 at 1 (exact) times the lower power is the higher
// power. Scaling a normal result by a power of two is exact, and the clamps keep it normal:
// every lane gives the template's bits (TravellerNetworkTest checks them).
template <class K>
inline F16 fastExp2(F16 w, const K& k)
{
    w = clamp(w, k.expLow(), k.expHigh());
    const __m512 n = _mm512_roundscale_ps(w.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const F16 f = w - F16(n);
    const F16 p = mulAdd(mulAdd(mulAdd(mulAdd(k.exp4(), f, k.exp3()), f, k.exp2()), f, k.exp1()), f, k.one());
    return _mm512_scalef_ps(p.v, n);
}

// The math of FastMath.h, found for F16 by argument-dependent lookup.
using Simd::fastExp;
using Simd::fastTanhNet;
} // namespace
