#pragma once

// Four floats or two doubles in one SSE2 register, with the handful of operations the
// filter cores' lane loops need, and the cores' polynomial exp and tanh on whole registers.
// Results equal the scalar forms in SvfMath lane by lane (the same operations in the same
// order; SSE2 has no fused multiply-add to change the rounding).

#include <emmintrin.h>

#include <cstdint>

namespace SvfSimd
{

struct F4
{
    using Scalar = float;
    static constexpr int kLanes = 4;
    __m128 v;

    F4() = default;
    F4(__m128 x) : v(x) {}
    explicit F4(float s) : v(_mm_set1_ps(s)) {}
    static F4 load(const float* p) { return _mm_load_ps(p); }
    // Lane l from lanes[l][at].
    static F4 gather(const float* const* lanes, int at)
    {
        return _mm_setr_ps(lanes[0][at], lanes[1][at], lanes[2][at], lanes[3][at]);
    }
    // gather(lanes, at) into first and gather(lanes, at + 1) into second: each lane's two
    // neighbouring floats in one 64-bit load, sorted into the two registers by shuffles.
    static void gatherPairs(const float* const* lanes, int at, F4& first, F4& second)
    {
        const __m128 l01 = pairsOf(lanes[0] + at, lanes[1] + at), l23 = pairsOf(lanes[2] + at, lanes[3] + at);
        first = _mm_shuffle_ps(l01, l23, _MM_SHUFFLE(2, 0, 2, 0));
        second = _mm_shuffle_ps(l01, l23, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // p[0], p[1], q[0], q[1].
    static __m128 pairsOf(const float* p, const float* q)
    {
        return _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))),
                            reinterpret_cast<const __m64*>(q));
    }
    void store(float* p) const { _mm_store_ps(p, v); }
};

inline F4 operator+(F4 a, F4 b)
{
    return _mm_add_ps(a.v, b.v);
}
inline F4 operator-(F4 a, F4 b)
{
    return _mm_sub_ps(a.v, b.v);
}
inline F4 operator*(F4 a, F4 b)
{
    return _mm_mul_ps(a.v, b.v);
}
inline F4 operator/(F4 a, F4 b)
{
    return _mm_div_ps(a.v, b.v);
}
inline F4 operator-(F4 a)
{
    return _mm_xor_ps(a.v, _mm_set1_ps(-0.0f));
}
inline F4 min(F4 a, F4 b)
{
    return _mm_min_ps(a.v, b.v);
}
inline F4 max(F4 a, F4 b)
{
    return _mm_max_ps(a.v, b.v);
}
inline F4 abs(F4 a)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v);
}
inline F4 sqrt(F4 a)
{
    return _mm_sqrt_ps(a.v);
}
// Whether any lane of a is greater than its lane of b; NaN lanes compare false.
inline bool anyGreater(F4 a, F4 b)
{
    return _mm_movemask_ps(_mm_cmpgt_ps(a.v, b.v)) != 0;
}
// Whether any lane is NaN.
inline bool anyUnordered(F4 a)
{
    return _mm_movemask_ps(_mm_cmpunord_ps(a.v, a.v)) != 0;
}

// NaN stays NaN (the operand order of minps/maxps decides), as in the scalar forms.
inline F4 clamp(F4 x, F4 lo, F4 hi)
{
    return max(lo, min(hi, x));
}

inline F4 fastExp(F4 z)
{
    const __m128 magic = _mm_set1_ps(12582912.0f);
    const F4 w = clamp(z * F4(1.44269502f), F4(-126.0f), F4(127.0f));
    const __m128 sum = _mm_add_ps(_mm_sub_ps(w.v, _mm_set1_ps(0.5f)), magic);
    const __m128i n = _mm_sub_epi32(_mm_castps_si128(sum), _mm_castps_si128(magic));
    const F4 f = w - F4(_mm_sub_ps(sum, magic));
    const F4 p =
        (((F4(0.0136962803f) * f + F4(0.0517539121f)) * f + F4(0.241545498f)) * f + F4(0.69300431f)) * f + F4(1.0f);
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(p.v), _mm_slli_epi32(n, 23)));
}

inline F4 fastTanhNet(F4 v)
{
    const F4 v2 = v * v;
    const F4 q = v * (F4(0.99997288f) + v2 * (F4(0.166796193f) + v2 * (F4(0.00820550136f) + v2 * F4(0.000234439343f))));
    return q / sqrt(q * q + F4(1.0f));
}

inline F4 fastTanhSvf(F4 v)
{
    const F4 v2 = v * v;
    const F4 q = v * (F4(1.0f) + v2 * (F4(0.16489087f) + v2 * F4(0.00985467993f)));
    return q / sqrt(q * q + F4(1.0f));
}

// Eight lanes in two registers stepped together: the two halves' operations interleave,
// so one register's latencies are filled by the other's work. Lane by lane the same as F4.
struct F4x2
{
    using Scalar = float;
    static constexpr int kLanes = 8;
    F4 lo, hi;

    F4x2() = default;
    F4x2(F4 l, F4 h) : lo(l), hi(h) {}
    explicit F4x2(float s) : lo(s), hi(s) {}
    static F4x2 load(const float* p) { return {F4::load(p), F4::load(p + 4)}; }
    // F4::gatherPairs on the four lanes of each half.
    static void gatherPairs(const float* const* lanes, int at, F4x2& first, F4x2& second)
    {
        F4::gatherPairs(lanes, at, first.lo, second.lo);
        F4::gatherPairs(lanes + 4, at, first.hi, second.hi);
    }
    void store(float* p) const
    {
        lo.store(p);
        hi.store(p + 4);
    }
};

inline F4x2 operator+(F4x2 a, F4x2 b)
{
    return {a.lo + b.lo, a.hi + b.hi};
}
inline F4x2 operator-(F4x2 a, F4x2 b)
{
    return {a.lo - b.lo, a.hi - b.hi};
}
inline F4x2 operator*(F4x2 a, F4x2 b)
{
    return {a.lo * b.lo, a.hi * b.hi};
}
inline F4x2 operator/(F4x2 a, F4x2 b)
{
    return {a.lo / b.lo, a.hi / b.hi};
}
inline F4x2 operator-(F4x2 a)
{
    return {-a.lo, -a.hi};
}
inline F4x2 abs(F4x2 a)
{
    return {abs(a.lo), abs(a.hi)};
}
inline bool anyGreater(F4x2 a, F4x2 b)
{
    return _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(a.lo.v, b.lo.v), _mm_cmpgt_ps(a.hi.v, b.hi.v))) != 0;
}
inline F4x2 fastExp(F4x2 z)
{
    return {fastExp(z.lo), fastExp(z.hi)};
}
inline F4x2 fastTanhSvf(F4x2 v)
{
    return {fastTanhSvf(v.lo), fastTanhSvf(v.hi)};
}
inline F4x2 fastTanhNet(F4x2 v)
{
    return {fastTanhNet(v.lo), fastTanhNet(v.hi)};
}
inline F4x2 min(F4x2 a, F4x2 b)
{
    return {min(a.lo, b.lo), min(a.hi, b.hi)};
}
inline F4x2 max(F4x2 a, F4x2 b)
{
    return {max(a.lo, b.lo), max(a.hi, b.hi)};
}
inline F4x2 clamp(F4x2 x, F4x2 lo, F4x2 hi)
{
    return {clamp(x.lo, lo.lo, hi.lo), clamp(x.hi, lo.hi, hi.hi)};
}

struct D2
{
    using Scalar = double;
    static constexpr int kLanes = 2;
    __m128d v;

    D2() = default;
    D2(__m128d x) : v(x) {}
    explicit D2(double s) : v(_mm_set1_pd(s)) {}
    static D2 load(const double* p) { return _mm_load_pd(p); }
    void store(double* p) const { _mm_store_pd(p, v); }
};

inline D2 operator+(D2 a, D2 b)
{
    return _mm_add_pd(a.v, b.v);
}
inline D2 operator-(D2 a, D2 b)
{
    return _mm_sub_pd(a.v, b.v);
}
inline D2 operator*(D2 a, D2 b)
{
    return _mm_mul_pd(a.v, b.v);
}
inline D2 operator/(D2 a, D2 b)
{
    return _mm_div_pd(a.v, b.v);
}
inline D2 operator-(D2 a)
{
    return _mm_xor_pd(a.v, _mm_set1_pd(-0.0));
}
inline D2 min(D2 a, D2 b)
{
    return _mm_min_pd(a.v, b.v);
}
inline D2 max(D2 a, D2 b)
{
    return _mm_max_pd(a.v, b.v);
}
inline D2 abs(D2 a)
{
    return _mm_andnot_pd(_mm_set1_pd(-0.0), a.v);
}
inline D2 sqrt(D2 a)
{
    return _mm_sqrt_pd(a.v);
}
inline bool anyGreater(D2 a, D2 b)
{
    return _mm_movemask_pd(_mm_cmpgt_pd(a.v, b.v)) != 0;
}
// Whether any lane is NaN.
inline bool anyUnordered(D2 a)
{
    return _mm_movemask_pd(_mm_cmpunord_pd(a.v, a.v)) != 0;
}
inline D2 clamp(D2 x, D2 lo, D2 hi)
{
    return max(lo, min(hi, x));
}

// Comparisons give registers of all-one or all-zero lanes, for select and the lane tests.
inline D2 less(D2 a, D2 b)
{
    return _mm_cmplt_pd(a.v, b.v);
}
inline D2 lessEqual(D2 a, D2 b)
{
    return _mm_cmple_pd(a.v, b.v);
}
inline D2 greater(D2 a, D2 b)
{
    return _mm_cmpgt_pd(a.v, b.v);
}
inline D2 equal(D2 a, D2 b)
{
    return _mm_cmpeq_pd(a.v, b.v);
}
inline D2 select(D2 m, D2 a, D2 b)
{
    return _mm_or_pd(_mm_and_pd(m.v, a.v), _mm_andnot_pd(m.v, b.v));
}
inline bool anyLane(D2 m)
{
    return _mm_movemask_pd(m.v) != 0;
}
inline bool allLanes(D2 m)
{
    return _mm_movemask_pd(m.v) == 3;
}
inline int laneBits(D2 m)
{
    return _mm_movemask_pd(m.v);
}

inline D2 fastExp(D2 z)
{
    const D2 w = clamp(z * D2(1.4426950408889634), D2(-1022.0), D2(1023.0));
    // floor: truncate, then step down where truncation went up (negative fractions).
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(w.v));
    const __m128d fl = _mm_sub_pd(t, _mm_and_pd(_mm_cmpgt_pd(t, w.v), _mm_set1_pd(1.0)));
    const D2 f = w - D2(fl);
    D2 p = (((D2(0.013696280528407528) * f + D2(0.05175391331182067)) * f + D2(0.2415454936200987)) * f +
            D2(0.6930043125396731)) *
               f +
           D2(1.0);
    p = min(p, D2(1.99999999999));
    // The integer in the low mantissa bits of 2^52 + 2^51 + n.
    const __m128d magic = _mm_set1_pd(6755399441055744.0);
    const __m128i n = _mm_sub_epi64(_mm_castpd_si128(_mm_add_pd(fl, magic)), _mm_castpd_si128(magic));
    return _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(p.v), _mm_slli_epi64(n, 52)));
}

inline D2 fastTanhNet(D2 v)
{
    const D2 v2 = v * v;
    const D2 q = v * (D2(0.999972863) + v2 * (D2(0.166796193) + v2 * (D2(0.008205501647) + v2 * D2(0.0002344393379))));
    return q / sqrt(q * q + D2(1.0));
}

template <class T, int N>
struct RegisterOf;
template <>
struct RegisterOf<float, 4>
{
    using type = F4;
};
template <>
struct RegisterOf<double, 2>
{
    using type = D2;
};

} // namespace SvfSimd
