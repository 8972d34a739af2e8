#pragma once

// Eight floats in one AVX register (Simd.h's F4 on eight lanes), with the operations the
// filter cores' lane loops, the section network's Newton iterations and the other lane
// kernels need. The rounding contract is Simd.h's: each operation equals F4's lane by lane
// (IEEE division and square root) but for mulAdd, mulSub and negMulAdd, which fuse and round
// once in a file built with fused multiply-adds and round twice elsewhere. For the files
// built with AVX2 or more and no other: everything here has internal linkage, so no AVX
// code can stand in for an inline function the rest of the program shares.

#if !defined(__AVX2__)
#error "included only where the file is built with AVX2"
#endif

#include <immintrin.h>

#include "simd/Simd.h"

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
    static F8 loadUnaligned(const float* p) { return _mm256_loadu_ps(p); }
    // The lanes l0, l1, ... (from registers where the caller's floats lie in them).
    static F8 ofLanes(float l0, float l1, float l2, float l3, float l4, float l5, float l6, float l7)
    {
        return _mm256_setr_ps(l0, l1, l2, l3, l4, l5, l6, l7);
    }
    static F8 gather(const float* const* lanes, int at)
    {
        return _mm256_setr_ps(lanes[0][at], lanes[1][at], lanes[2][at], lanes[3][at], lanes[4][at],
                              lanes[5][at], lanes[6][at], lanes[7][at]);
    }
    // F4::gatherPairs on eight lanes: lanes 0, 1, 4, 5 and 2, 3, 6, 7 in two
    // registers, whose shuffles sort both halves at once. (Its own loads: Simd.h's inline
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
    void storeUnaligned(float* p) const { _mm256_storeu_ps(p, v); }
    // The first n lanes (0 < n < 8) from or to p; the other lanes read 0, and neither read
    // nor write memory.
    static __m256i firstLanes(int n)
    {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static F8 loadFirst(const float* p, int n) { return _mm256_maskload_ps(p, firstLanes(n)); }
    void storeFirst(float* p, int n) const { _mm256_maskstore_ps(p, firstLanes(n), v); }
};

// Simd.h's F4 in a file built with AVX: the same four lanes in AVX's three-operand forms, for
// kernels that also run one 128-bit register at a time there (F4 itself must not be
// compiled in these files).
struct V4
{
    static constexpr int kLanes = 4;
    __m128 v;

    V4() = default;
    V4(__m128 x) : v(x) {}
    explicit V4(float s) : v(_mm_set1_ps(s)) {}
    static V4 loadUnaligned(const float* p) { return _mm_loadu_ps(p); }
    void storeUnaligned(float* p) const { _mm_storeu_ps(p, v); }
    // p[0], p[1] into lanes 0 and 1 (lanes 2 and 3 zero), and lanes 0 and 1 to p[0], p[1]:
    // 8-byte accesses.
    static V4 loadPair(const float* p)
    {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    void storeLowPair(float* p) const
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
    }
};

inline V4 operator+(V4 a, V4 b)
{
    return _mm_add_ps(a.v, b.v);
}
inline V4 operator-(V4 a, V4 b)
{
    return _mm_sub_ps(a.v, b.v);
}
inline V4 operator*(V4 a, V4 b)
{
    return _mm_mul_ps(a.v, b.v);
}

// Simd.h's rearrangements of F4 on V4.
inline V4 interleaveLow(V4 a, V4 b)
{
    return _mm_unpacklo_ps(a.v, b.v);
}
inline V4 lowHalves(V4 a, V4 b)
{
    return _mm_movelh_ps(a.v, b.v);
}
inline V4 highHalves(V4 a, V4 b)
{
    return _mm_movehl_ps(a.v, b.v);
}
template <int i0, int i1, int i2, int i3>
inline V4 pick(V4 a, V4 b)
{
    return _mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(i3, i2, i1, i0));
}
// Simd.h's I4 on eight lanes.
struct I8
{
    static constexpr int kLanes = 8;
    using Float = F8;
    __m256i v;

    I8() = default;
    I8(__m256i x) : v(x) {}
    explicit I8(std::uint32_t s) : v(_mm256_set1_epi32(static_cast<int>(s))) {}
    template <class Make>
    static I8 fromLanes(Make make)
    {
        return _mm256_setr_epi32(static_cast<int>(make(0)), static_cast<int>(make(1)), static_cast<int>(make(2)),
                                 static_cast<int>(make(3)), static_cast<int>(make(4)), static_cast<int>(make(5)),
                                 static_cast<int>(make(6)), static_cast<int>(make(7)));
    }
    std::uint32_t last() const { return static_cast<std::uint32_t>(_mm256_extract_epi32(v, 7)); }
    static I8 load(const std::int32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    F8 bitsAsFloats() const { return _mm256_castsi256_ps(v); }
};

inline I8 operator+(I8 a, I8 b)
{
    return _mm256_add_epi32(a.v, b.v);
}
inline I8 operator*(I8 a, I8 b)
{
    return _mm256_mullo_epi32(a.v, b.v);
}
inline I8 operator&(I8 a, I8 b)
{
    return _mm256_and_si256(a.v, b.v);
}
inline I8 operator|(I8 a, I8 b)
{
    return _mm256_or_si256(a.v, b.v);
}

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
// Whether any lane is NaN.
inline bool anyUnordered(F8 a)
{
    return _mm256_movemask_ps(_mm256_cmp_ps(a.v, a.v, _CMP_UNORD_Q)) != 0;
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
inline F8 sqrt(F8 a)
{
    return _mm256_sqrt_ps(a.v);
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
// Lanes 0 and 1 of four networks (a, b in the low half, c, d in the high half), each read
// and written with an 8-byte access; the networks' lanes 2 and 3 are not touched.
inline F8 loadLanePairs(const F8*, const float* a, const float* b, const float* c, const float* d)
{
    const auto two = [](const float* p, const float* q)
    {
        return _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))),
                            reinterpret_cast<const __m64*>(q));
    };
    return _mm256_insertf128_ps(_mm256_castps128_ps256(two(a, b)), two(c, d), 1);
}
inline void storeLanePairs(F8 x, float* a, float* b, float* c, float* d)
{
    const __m128 lo = _mm256_castps256_ps128(x.v), hi = _mm256_extractf128_ps(x.v, 1);
    _mm_storel_pi(reinterpret_cast<__m64*>(a), lo);
    _mm_storeh_pi(reinterpret_cast<__m64*>(b), lo);
    _mm_storel_pi(reinterpret_cast<__m64*>(c), hi);
    _mm_storeh_pi(reinterpret_cast<__m64*>(d), hi);
}
// Bit h set where a lane of half h (lanes 4h to 4h + 3) of a is greater than b's.
inline int halvesGreater(F8 a, F8 b)
{
    const int lanes = _mm256_movemask_ps(_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ));
    return ((lanes & 0x0F) != 0 ? 1 : 0) | ((lanes & 0xF0) != 0 ? 2 : 0);
}
// x with half h's lanes taken from y.
inline F8 withHalfOf(F8 x, F8 y, int h)
{
    return h == 0 ? _mm256_blend_ps(x.v, y.v, 0x0F) : _mm256_blend_ps(x.v, y.v, 0xF0);
}
// TravellerNewton.h's non-finite test on eight lanes (a yes also where a sum of finite
// values overflows; the per-lane test that follows finds nothing to clear then).
inline bool anyNonFinite(F8 a, F8 b, F8 c, F8 d)
{
    const F8 sum = (a + b) + (c + d);
    const F8 x = sum - sum;
    return _mm256_movemask_ps(_mm256_cmp_ps(x.v, x.v, _CMP_UNORD_Q)) != 0;
}
// Simd.h's exponent scaling (roundedExponent) on eight lanes: sum's bits shifted are those of
// sum less magic shifted.
inline __m256i roundedExponent(__m256 sum)
{
    return _mm256_slli_epi32(_mm256_castps_si256(sum), 23);
}
inline F8 addExponent(F8 p, F8 sum, F8)
{
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(p.v), roundedExponent(sum.v)));
}
inline F8 roundedInteger(F8 sum, F8 magic)
{
    return _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_castps_si256(sum.v), _mm256_castps_si256(magic.v)));
}

// Simd.h's comparisons, select and truncation on eight lanes (a blend picks the same lanes
// as and/andnot/or for masks of whole lanes).
inline F8 less(F8 a, F8 b)
{
    return _mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ);
}
inline F8 greater(F8 a, F8 b)
{
    return _mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ);
}
inline F8 greaterEqual(F8 a, F8 b)
{
    return _mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ);
}
inline F8 andBits(F8 a, F8 b)
{
    return _mm256_and_ps(a.v, b.v);
}
inline F8 select(F8 m, F8 a, F8 b)
{
    return _mm256_blendv_ps(b.v, a.v, m.v);
}
inline bool allLanes(F8 m)
{
    return _mm256_movemask_ps(m.v) == 0xFF;
}
inline bool anyLane(F8 m)
{
    return _mm256_movemask_ps(m.v) != 0;
}
inline F8 orBits(F8 a, F8 b)
{
    return _mm256_or_ps(a.v, b.v);
}
inline F8 xorBits(F8 a, F8 b)
{
    return _mm256_xor_ps(a.v, b.v);
}
inline F8 andNotBits(F8 a, F8 b)
{
    return _mm256_andnot_ps(a.v, b.v);
}
inline int laneBits(F8 m)
{
    return _mm256_movemask_ps(m.v);
}
inline F8 shiftedIn(F8 x, float carried)
{
    const __m256 turned = _mm256_permutevar8x32_ps(x.v, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
    return _mm256_blend_ps(turned, _mm256_set1_ps(carried), 1);
}
// The lanes [p7, x0, ..., x6]: as shiftedIn(x, p7) for a carried value still in a register's
// last lane (the block before's), in two operations.
inline F8 shiftedIn(F8 x, F8 previous)
{
    return _mm256_permutevar8x32_ps(_mm256_blend_ps(x.v, previous.v, 0x80),
                                    _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
}
inline float lastLane(F8 x)
{
    const __m128 high = _mm256_extractf128_ps(x.v, 1);
    return _mm_cvtss_f32(_mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 3, 3)));
}
inline I8 truncate(F8 a)
{
    return _mm256_cvttps_epi32(a.v);
}
inline I8 greater(I8 a, I8 b)
{
    return _mm256_cmpgt_epi32(a.v, b.v);
}
inline I8 operator-(I8 a, I8 b)
{
    return _mm256_sub_epi32(a.v, b.v);
}
inline I8 equal(I8 a, I8 b)
{
    return _mm256_cmpeq_epi32(a.v, b.v);
}

inline I8 roundToInt(F8 a)
{
    return _mm256_cvtps_epi32(a.v);
}
inline F8 toFloats(I8 a)
{
    return _mm256_cvtepi32_ps(a.v);
}
inline I8 asInts(F8 m)
{
    return _mm256_castps_si256(m.v);
}
inline I8 select(I8 m, I8 a, I8 b)
{
    return _mm256_or_si256(_mm256_and_si256(m.v, a.v), _mm256_andnot_si256(m.v, b.v));
}
inline F8 scaleByExponent(F8 p, I8 n)
{
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(p.v), _mm256_slli_epi32(n.v, 23)));
}

// Four doubles: Simd.h's D2, doubled (the clippers' lanes).
struct D4
{
    static constexpr int kLanes = 4;
    __m256d v;

    D4() = default;
    D4(__m256d x) : v(x) {}
    explicit D4(double s) : v(_mm256_set1_pd(s)) {}
    static D4 load(const double* p) { return _mm256_load_pd(p); }
    void store(double* p) const { _mm256_store_pd(p, v); }
    // Lane l from base[index[l]], and stored there.
    static D4 gather(const double* base, const std::int32_t* index)
    {
        // The masked form with every lane on: gcc's plain one reads an unset register.
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base,
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(index)), all, 8);
    }
    void scatter(double* base, const std::int32_t* index) const
    {
        const __m128d low = _mm256_castpd256_pd128(v), high = _mm256_extractf128_pd(v, 1);
        _mm_storel_pd(base + index[0], low);
        _mm_storeh_pd(base + index[1], low);
        _mm_storel_pd(base + index[2], high);
        _mm_storeh_pd(base + index[3], high);
    }
};

inline D4 operator+(D4 a, D4 b)
{
    return _mm256_add_pd(a.v, b.v);
}
inline D4 operator-(D4 a, D4 b)
{
    return _mm256_sub_pd(a.v, b.v);
}
inline D4 operator*(D4 a, D4 b)
{
    return _mm256_mul_pd(a.v, b.v);
}
inline D4 operator/(D4 a, D4 b)
{
    return _mm256_div_pd(a.v, b.v);
}
inline D4 abs(D4 a)
{
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v);
}
inline D4 less(D4 a, D4 b)
{
    return _mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ);
}
inline D4 lessEqual(D4 a, D4 b)
{
    return _mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ);
}
inline D4 greater(D4 a, D4 b)
{
    return _mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ);
}
inline D4 equal(D4 a, D4 b)
{
    return _mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ);
}
inline D4 select(D4 m, D4 a, D4 b)
{
    return _mm256_blendv_pd(b.v, a.v, m.v);
}
inline bool anyLane(D4 m)
{
    return _mm256_movemask_pd(m.v) != 0;
}
inline bool allLanes(D4 m)
{
    return _mm256_movemask_pd(m.v) == 15;
}
inline int laneBits(D4 m)
{
    return _mm256_movemask_pd(m.v);
}
inline D4 andBits(D4 a, D4 b)
{
    return _mm256_and_pd(a.v, b.v);
}
inline D4 orBits(D4 a, D4 b)
{
    return _mm256_or_pd(a.v, b.v);
}
// The lanes' bits as 32-bit integer lanes (lane l's low word in lane 2l), and back.
inline I8 asInts(D4 x)
{
    return _mm256_castpd_si256(x.v);
}
inline D4 asDoubles(I8 x)
{
    return _mm256_castsi256_pd(x.v);
}
// Lanes 0, 2, 4 and 6 converted exactly to doubles (Simd.h's toDoubles of pick<0, 2, 1, 3>
// on each half).
inline D4 evenLanesToDoubles(I8 a)
{
    return _mm256_cvtepi32_pd(
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(a.v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6))));
}
// Four floats converted exactly to doubles, and four doubles rounded to floats.
inline D4 toDoubles(V4 a)
{
    return _mm256_cvtps_pd(a.v);
}
inline V4 toFloats(D4 a)
{
    return _mm256_cvtpd_ps(a.v);
}

// Simd.h's integer steps on eight lanes: bits, shifts (of 32-bit lanes, logical and
// arithmetic, and of 64-bit pairs) and picks within each half.
inline I8 operator^(I8 a, I8 b)
{
    return _mm256_xor_si256(a.v, b.v);
}
template <int n>
inline I8 shiftRight(I8 a)
{
    return _mm256_srli_epi32(a.v, n);
}
template <int n>
inline I8 shiftRightSigned(I8 a)
{
    return _mm256_srai_epi32(a.v, n);
}
template <int n>
inline I8 shiftLeftPairs(I8 a)
{
    return _mm256_slli_epi64(a.v, n);
}
template <int n>
inline I8 shiftRightPairs(I8 a)
{
    return _mm256_srli_epi64(a.v, n);
}
template <int i0, int i1, int i2, int i3>
inline I8 pick(I8 a)
{
    return _mm256_shuffle_epi32(a.v, _MM_SHUFFLE(i3, i2, i1, i0));
}
// Whether no bit is set in both a and b.
inline bool noCommonBits(I8 a, I8 b)
{
    return _mm256_testz_si256(a.v, b.v) != 0;
}

// F8's rearrangements: they only move bits. Within each half as Simd.h's on F4:
// [a0, b0, a1, b1 | a4, b4, a5, b5], [a2, b2, a3, b3 | a6, b6, a7, b7] and
// [a[i0], a[i1], b[i2], b[i3]] per half.
inline F8 interleaveLow(F8 a, F8 b)
{
    return _mm256_unpacklo_ps(a.v, b.v);
}
inline F8 interleaveHigh(F8 a, F8 b)
{
    return _mm256_unpackhi_ps(a.v, b.v);
}
template <int i0, int i1, int i2, int i3>
inline F8 pick(F8 a, F8 b)
{
    return _mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(i3, i2, i1, i0));
}
template <int i0, int i1, int i2, int i3>
inline F8 pick(F8 x)
{
    return _mm256_permute_ps(x.v, _MM_SHUFFLE(i3, i2, i1, i0));
}
// Pairs of lanes as doubles: [x0, x1, x0, x1 | x4, x5, x4, x5] and [x2, x3, x2, x3 | ...].
inline F8 lowPairs(F8 x)
{
    return _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(x.v), _mm256_castps_pd(x.v)));
}
inline F8 highPairs(F8 x)
{
    return _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(x.v), _mm256_castps_pd(x.v)));
}
// Across the halves: [a.low, b.low], [a.high, b.high] and [a.high, b.low].
inline F8 lowHalves(F8 a, F8 b)
{
    return _mm256_permute2f128_ps(a.v, b.v, 0x20);
}
inline F8 highHalves(F8 a, F8 b)
{
    return _mm256_permute2f128_ps(a.v, b.v, 0x31);
}
inline F8 highThenLow(F8 a, F8 b)
{
    return _mm256_permute2f128_ps(a.v, b.v, 0x21);
}
inline V4 lowHalf(F8 x)
{
    return _mm256_castps256_ps128(x.v);
}
inline V4 highHalf(F8 x)
{
    return _mm256_extractf128_ps(x.v, 1);
}
inline F8 ofHalves(V4 low, V4 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low.v), high.v, 1);
}
// A register whose low half is low (its high half not to be read).
inline F8 withLowHalf(V4 low)
{
    return _mm256_castps128_ps256(low.v);
}
// Lane l from a where bit l of mask is clear, from b where it is set.
template <int mask>
inline F8 blend(F8 a, F8 b)
{
    return _mm256_blend_ps(a.v, b.v, mask);
}
// Lane l from x[index[l]].
inline F8 permute(F8 x, I8 index)
{
    return _mm256_permutevar8x32_ps(x.v, index.v);
}
// Each half's lanes one up, a zero into lanes 0 and 4: [0, x0, x1, x2 | 0, x4, x5, x6].
inline F8 shiftedUpInHalves(F8 x)
{
    return _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(x.v), 4));
}
// Unordered or unequal, as Simd.h's notEqual.
inline F8 notEqual(F8 a, F8 b)
{
    return _mm256_cmp_ps(a.v, b.v, _CMP_NEQ_UQ);
}
// The math of FastMath.h, found for F8 by argument-dependent lookup.
using Simd::exp2Cubic;
using Simd::fastExp;
using Simd::fastTanhNet;
using Simd::fastTanhSvf;
} // namespace
