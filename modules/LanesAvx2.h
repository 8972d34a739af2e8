#pragma once

// Eight floats in one AVX register, with the operations the filter cores' lane loops and the
// section network's Newton iterations need, each equal to SvfSimd's SSE2 form lane by lane
// (IEEE division and square root) but for mulAdd, mulSub and negMulAdd: in a file built with
// fused multiply-adds (FilterNewtonAvx2.cpp, FilterCoresAvx512.cpp) they fuse and round once,
// elsewhere they round twice as the SSE2 form does. No other operation fuses (those files are
// built without contraction), so a lane's bits depend only on what the code says. For the
// files built with AVX2 or more and no other: everything here has internal linkage, so no AVX
// code can stand in for an inline function the rest of the program shares.

#if !defined(__AVX2__)
#error "included only where the file is built with AVX2"
#endif

#include <immintrin.h>

#include "modules/SvfMath.h"

namespace
{
struct F8
{
    static constexpr int kLanes = 8;
    __m256 v;

    F8() = default;
    F8(__m256 x) : v(x) {}
    explicit F8(float s) : v(_mm256_set1_ps(s)) {}
    static F8 load(const float* p) { return _mm256_load_ps(p); }
    static F8 gather(const float* const* lanes, int at)
    {
        return _mm256_setr_ps(lanes[0][at], lanes[1][at], lanes[2][at], lanes[3][at], lanes[4][at],
                              lanes[5][at], lanes[6][at], lanes[7][at]);
    }
    // SvfSimd::F4::gatherPairs on eight lanes: lanes 0, 1, 4, 5 and 2, 3, 6, 7 in two
    // registers, whose shuffles sort both halves at once. (Its own loads: SvfSimd's inline
    // helper must not be compiled here.)
    static void gatherPairs(const float* const* lanes, int at, F8& first, F8& second)
    {
        const auto pairs = [at](const float* p, const float* q)
        {
            return _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p + at))),
                                reinterpret_cast<const __m64*>(q + at));
        };
        const __m256 l0145 = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs(lanes[0], lanes[1])),
                                                  pairs(lanes[4], lanes[5]), 1);
        const __m256 l2367 = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs(lanes[2], lanes[3])),
                                                  pairs(lanes[6], lanes[7]), 1);
        first = _mm256_shuffle_ps(l0145, l2367, _MM_SHUFFLE(2, 0, 2, 0));
        second = _mm256_shuffle_ps(l0145, l2367, _MM_SHUFFLE(3, 1, 3, 1));
    }
    void store(float* p) const { _mm256_store_ps(p, v); }
};

inline F8 operator+(F8 a, F8 b)
{
    return _mm256_add_ps(a.v, b.v);
}
inline F8 operator-(F8 a, F8 b)
{
    return _mm256_sub_ps(a.v, b.v);
}
inline F8 operator*(F8 a, F8 b)
{
    return _mm256_mul_ps(a.v, b.v);
}
inline F8 operator/(F8 a, F8 b)
{
    return _mm256_div_ps(a.v, b.v);
}
inline F8 operator-(F8 a)
{
    return _mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f));
}
inline F8 abs(F8 a)
{
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v);
}
inline bool anyGreater(F8 a, F8 b)
{
    return _mm256_movemask_ps(_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)) != 0;
}

inline F8 min(F8 a, F8 b)
{
    return _mm256_min_ps(a.v, b.v);
}
inline F8 max(F8 a, F8 b)
{
    return _mm256_max_ps(a.v, b.v);
}
inline F8 clamp(F8 x, F8 lo, F8 hi)
{
    return max(lo, min(hi, x));
}

#if defined(__FMA__)
inline F8 mulAdd(F8 a, F8 b, F8 c)
{
    return _mm256_fmadd_ps(a.v, b.v, c.v);
}
inline F8 mulSub(F8 a, F8 b, F8 c)
{
    return _mm256_fmsub_ps(a.v, b.v, c.v);
}
inline F8 negMulAdd(F8 a, F8 b, F8 c)
{
    return _mm256_fnmadd_ps(a.v, b.v, c.v);
}
#endif

inline F8 fastTanhNet(F8 v)
{
    const F8 v2 = v * v;
    const F8 q =
        v * mulAdd(v2, mulAdd(v2, mulAdd(v2, F8(0.000234439343f), F8(0.00820550136f)), F8(0.166796193f)),
                   F8(0.99997288f));
    return q / F8(_mm256_sqrt_ps(mulAdd(q, q, F8(1.0f)).v));
}

// A network's four lanes are read and written with 16-byte accesses, as they were stored.
inline F8 loadHalves(const F8*, const float* lo, const float* hi)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(lo)), _mm_load_ps(hi), 1);
}
inline void storeHalves(F8 x, float* lo, float* hi)
{
    _mm_store_ps(lo, _mm256_castps256_ps128(x.v));
    _mm_store_ps(hi, _mm256_extractf128_ps(x.v, 1));
}
// TravellerNewton.h's non-finite test on eight lanes (a yes also where a sum of finite
// values overflows; the per-lane test that follows finds nothing to clear then).
inline bool anyNonFinite(F8 a, F8 b, F8 c, F8 d)
{
    const F8 sum = (a + b) + (c + d);
    const F8 x = sum - sum;
    return _mm256_movemask_ps(_mm256_cmp_ps(x.v, x.v, _CMP_UNORD_Q)) != 0;
}
// The SSE2 form's exponent scaling (TravellerNewton.h, roundedExponent) on eight lanes:
// sum's bits shifted are those of sum less magic shifted.
inline __m256i roundedExponent(__m256 sum)
{
    return _mm256_slli_epi32(_mm256_castps_si256(sum), 23);
}
inline F8 addExponent(F8 p, F8 sum, F8)
{
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(p.v), roundedExponent(sum.v)));
}
// SvfSimd::fastExp on eight lanes with the exponent's shorter scaling (roundedExponent): the
// same operations, so the same bits in every lane, NaN included, but where a file built with
// fused multiply-adds fuses the polynomial's steps. The clamp keeps NaN as minps/maxps do (the
// operand order decides).
inline F8 fastExp(F8 z)
{
    const __m256 magic = _mm256_set1_ps(SvfMath::kRoundMagic);
    const F8 w = clamp(z * F8(1.44269502f), F8(-126.0f), F8(127.0f));
    const __m256 sum = _mm256_add_ps(_mm256_sub_ps(w.v, _mm256_set1_ps(0.5f)), magic);
    const F8 f = w - F8(_mm256_sub_ps(sum, magic));
    const F8 p = mulAdd(
        mulAdd(mulAdd(mulAdd(F8(0.0136962803f), f, F8(0.0517539121f)), f, F8(0.241545498f)), f, F8(0.69300431f)), f,
        F8(1.0f));
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(p.v), roundedExponent(sum)));
}
} // namespace
