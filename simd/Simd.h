#pragma once

// The register types the engine's lane kernels are written over, and their operators. A
// kernel is written once, as a template over the register type R, and compiled once per
// width: the SSE2 types here in the ordinary translation units, F8 (SimdAvx2.h) and F16
// (SimdAvx512.h) in translation units of their own built with -mavx2 / -mavx512f. Which
// width runs is the process's choice (SimdPath.h).
//
// The rounding contract, which every path keeps so that all of them give the same bits:
//  - +, -, *, /, sqrt, min, max are the IEEE operations lane by lane; min and max return
//    their second operand where either is NaN (minps/maxps), so clamp(x, lo, hi) keeps a NaN.
//  - mulAdd(a, b, c), mulSub and negMulAdd are a product and a sum. On the SSE2 types, and
//    on F8 in a file built without -mfma, they round twice, as the plain expression does. A
//    file built with fused multiply-adds (FilterNewtonAvx2.cpp, FilterCoresAvx512.cpp) fuses
//    them and they round once: only code whose every path fuses the same steps may call
//    them expecting equal bits, and no other operation fuses (those files are built with
//    -ffp-contract=off).
//  - Comparisons give whole-lane masks (ordered: false where a lane is NaN), select, andBits
//    and the loads, stores and shuffles only move bits, and the integer steps (I4, I8:
//    wrapping 32-bit lanes; addExponent and scaleByExponent, the 2^x rounding by
//    kRoundMagic) are exact. roundToInt rounds by the control word, as the scalar
//    conversions do; truncate rounds toward zero.
// So a lane's bits depend only on what the kernel writes, not on the register it runs in.
//
// The AVX types (F8, I8, V4, D4 in SimdAvx2.h, F16 in SimdAvx512.h) have internal linkage:
// no AVX code can stand in for an inline function or a template instance the rest of the
// program shares. For the same reason an AVX translation unit instantiates kernels on those
// types only, never on the SSE2 ones, and is optimised in every configuration, so that what
// it calls from other shared headers (the standard library's included) is inlined rather
// than emitted as a copy the linker may keep for the whole program; the wide_symbols test
// fails on any global symbol of a wide unit that does not name its width.

#include <emmintrin.h>

#include <bit>
#include <cstdint>

// a b + c, a b - c and c - a b: a product and a sum, written so in the Newton iterations'
// chains of dependent operations. They round twice here, as the plain expression does, for
// every register and scalar type; a register type whose file is built with fused
// multiply-adds overloads them with one instruction that rounds once (SimdAvx2.h), one step
// of the chain where the pair takes two.
template <class R>
inline R mulAdd(R a, R b, R c)
{
    return a * b + c;
}
template <class R>
inline R mulSub(R a, R b, R c)
{
    return a * b - c;
}
template <class R>
inline R negMulAdd(R a, R b, R c)
{
    return c - a * b;
}

namespace Simd
{

inline constexpr float kRoundMagic = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer

// FastMath.h's kernels on one float: the scalar forms of the filters and the framework's
// conversions call them with R = float. The clamp keeps a NaN (both tests fail), as the
// registers' does; the exponent is added in wrapping unsigned arithmetic, as on the lanes.
inline float clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}
inline float addExponent(float p, float sum, float)
{
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(p) + (std::bit_cast<std::uint32_t>(sum) << 23));
}
// The integer n that sum = (x - 0.5) + kRoundMagic rounded x to, as a float: the bits of sum
// less those of the magic number. While |x| < 2^22 that is sum - magic; beyond, where sum
// leaves the magic number's binade, the bits still give one integer on every width, so a
// 2^x of any input gives the same bits in every file (the envelope's, the LFO's and the
// delays' rates always read it so).
inline float roundedInteger(float sum, float magic)
{
    return static_cast<float>(
        static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(sum) - std::bit_cast<std::uint32_t>(magic)));
}

// Four floats or two doubles in one SSE2 register.

struct F4
{
    using Scalar = float;
    static constexpr int kLanes = 4;
    __m128 v;

    F4() = default;
    F4(__m128 x) : v(x) {}
    explicit F4(float s) : v(_mm_set1_ps(s)) {}
    static F4 load(const float* p) { return _mm_load_ps(p); }
    static F4 loadUnaligned(const float* p) { return _mm_loadu_ps(p); }
    // The lanes l0, l1, ... (from registers where the caller's floats lie in them).
    static F4 ofLanes(float l0, float l1, float l2, float l3) { return _mm_setr_ps(l0, l1, l2, l3); }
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
    void storeUnaligned(float* p) const { _mm_storeu_ps(p, v); }
    // Lanes 0, 1 or lanes 2, 3 to p[0], p[1], in one 8-byte store.
    void storeLowPair(float* p) const { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
    void storeHighPair(float* p) const { _mm_storeh_pi(reinterpret_cast<__m64*>(p), v); }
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

// The rounded exponent n of 2^x's sum = (w - 0.5) + kRoundMagic, moved into a float's
// exponent field: the bits of sum less those of the magic number are n, and n << 23 is the
// field. The magic number's low nine bits are zero, so they drop out of the shift: sum's
// bits shifted give the same word with one operation less.
inline __m128i roundedExponent(__m128 sum)
{
    return _mm_slli_epi32(_mm_castps_si128(sum), 23);
}
// p times 2^n, n the integer sum rounds to (see FastMath.h); the magic number is implied.
inline F4 addExponent(F4 p, F4 sum, F4)
{
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(p.v), roundedExponent(sum.v)));
}
inline F4 roundedInteger(F4 sum, F4 magic)
{
    return _mm_cvtepi32_ps(_mm_sub_epi32(_mm_castps_si128(sum.v), _mm_castps_si128(magic.v)));
}

// Rearrangements: they only move bits.
// The lanes [a[i0], a[i1], b[i2], b[i3]] (shufps).
template <int i0, int i1, int i2, int i3>
inline F4 pick(F4 a, F4 b)
{
    return _mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(i3, i2, i1, i0));
}
// The lanes [x[i0], x[i1], x[i2], x[i3]].
template <int i0, int i1, int i2, int i3>
inline F4 pick(F4 x)
{
    return pick<i0, i1, i2, i3>(x, x);
}
// Lane l in every lane.
template <int l>
inline F4 broadcast(F4 x)
{
    return pick<l, l, l, l>(x);
}
// [a0, b0, a1, b1] and [a2, b2, a3, b3].
inline F4 interleaveLow(F4 a, F4 b)
{
    return _mm_unpacklo_ps(a.v, b.v);
}
inline F4 interleaveHigh(F4 a, F4 b)
{
    return _mm_unpackhi_ps(a.v, b.v);
}
// [a0, a1, b0, b1] and [b2, b3, a2, a3] (movelhps, movehlps).
inline F4 lowHalves(F4 a, F4 b)
{
    return _mm_movelh_ps(a.v, b.v);
}
inline F4 highHalves(F4 a, F4 b)
{
    return _mm_movehl_ps(a.v, b.v);
}
inline float firstLane(F4 x)
{
    return _mm_cvtss_f32(x.v);
}
// Unordered or unequal, as cmpneqps: true where either lane is NaN.
inline F4 notEqual(F4 a, F4 b)
{
    return _mm_cmpneq_ps(a.v, b.v);
}
inline bool anyLane(F4 m)
{
    return _mm_movemask_ps(m.v) != 0;
}
// The four registers turned so that register k holds lane k of each (a 4 x 4 transpose).
inline void transpose(F4& a, F4& b, F4& c, F4& d)
{
    _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v);
}
// The processor's estimate of 1 / sqrt(x) (rsqrtss, about 12 bits), where a value only
// steers a gain.
inline float reciprocalSqrtEstimate(float x)
{
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
}
// Flush-to-zero and denormals-are-zero from construction to destruction, the caller's control
// word put back however the scope ends.
class FlushDenormals
{
public:
    FlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushAndZeroBits); }
    ~FlushDenormals() { _mm_setcsr(saved); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    static constexpr unsigned kFlushAndZeroBits = 0x8040;
    unsigned saved;
};

// One float rounded to an integer by the control word (to nearest, ties to even), as the
// lanes' roundToInt does: lrint in one instruction.
inline std::int32_t roundToInt(float x)
{
    return _mm_cvtss_si32(_mm_set_ss(x));
}

// Four 32-bit integers in one SSE2 register, wrapping modulo 2^32, for the integer steps of
// lane kernels (the white noise generator). Exact on every width.
struct I4
{
    static constexpr int kLanes = 4;
    using Float = F4;
    __m128i v;

    I4() = default;
    I4(__m128i x) : v(x) {}
    explicit I4(std::uint32_t s) : v(_mm_set1_epi32(static_cast<int>(s))) {}
    // Lane l from make(l).
    template <class Make>
    static I4 fromLanes(Make make)
    {
        return _mm_setr_epi32(static_cast<int>(make(0)), static_cast<int>(make(1)), static_cast<int>(make(2)),
                              static_cast<int>(make(3)));
    }
    std::uint32_t last() const
    {
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3))));
    }
    // The lanes' bits as floats.
    F4 bitsAsFloats() const { return _mm_castsi128_ps(v); }
    static I4 ofLanes(int l0, int l1, int l2, int l3) { return _mm_setr_epi32(l0, l1, l2, l3); }
    static I4 load(const std::int32_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    void store(std::int32_t* p) const { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
};

inline I4 operator+(I4 a, I4 b)
{
    return _mm_add_epi32(a.v, b.v);
}
// The low 32 bits of each lane's product (SSE2 has no 32-bit lane multiply of its own).
inline I4 operator*(I4 a, I4 b)
{
    const __m128i even = _mm_mul_epu32(a.v, b.v);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a.v, 32), _mm_srli_epi64(b.v, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
inline I4 operator&(I4 a, I4 b)
{
    return _mm_and_si128(a.v, b.v);
}
inline I4 operator|(I4 a, I4 b)
{
    return _mm_or_si128(a.v, b.v);
}

// Comparisons give registers of all-one or all-zero lanes, for select, andBits and allLanes
// (as D2's below). The truncating conversion and the integer comparison work on I4.
inline F4 less(F4 a, F4 b)
{
    return _mm_cmplt_ps(a.v, b.v);
}
inline F4 greater(F4 a, F4 b)
{
    return _mm_cmpgt_ps(a.v, b.v);
}
inline F4 greaterEqual(F4 a, F4 b)
{
    return _mm_cmpge_ps(a.v, b.v);
}
inline F4 andBits(F4 a, F4 b)
{
    return _mm_and_ps(a.v, b.v);
}
// m ? a : b lane by lane, for masks as comparisons leave them.
inline F4 select(F4 m, F4 a, F4 b)
{
    return _mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v));
}
inline bool allLanes(F4 m)
{
    return _mm_movemask_ps(m.v) == 0xF;
}
inline F4 orBits(F4 a, F4 b)
{
    return _mm_or_ps(a.v, b.v);
}
inline F4 xorBits(F4 a, F4 b)
{
    return _mm_xor_ps(a.v, b.v);
}
// ~a & b.
inline F4 andNotBits(F4 a, F4 b)
{
    return _mm_andnot_ps(a.v, b.v);
}
// Lane l's mask as bit l.
inline int laneBits(F4 m)
{
    return _mm_movemask_ps(m.v);
}
// The lanes [carried, x0, x1, x2]: each lane takes the one before it.
inline F4 shiftedIn(F4 x, float carried)
{
    return _mm_move_ss(_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(2, 1, 0, 3)), _mm_set_ss(carried));
}
// The lanes [from0, x0, x1, x2]: shiftedIn for a carried value in lane 0 of a register.
inline F4 shiftedIn(F4 x, F4 from)
{
    return _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(x.v), 4)), from.v);
}
inline float lastLane(F4 x)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(3, 3, 3, 3)));
}
// Each lane converted to an integer, rounding toward zero.
inline I4 truncate(F4 a)
{
    return _mm_cvttps_epi32(a.v);
}
inline I4 greater(I4 a, I4 b)
{
    return _mm_cmpgt_epi32(a.v, b.v);
}
inline I4 operator-(I4 a, I4 b)
{
    return _mm_sub_epi32(a.v, b.v);
}
inline I4 equal(I4 a, I4 b)
{
    return _mm_cmpeq_epi32(a.v, b.v);
}

// Each lane rounded to an integer by the control word (to nearest, as the scalar
// conversions round), and back to a float.
inline I4 roundToInt(F4 a)
{
    return _mm_cvtps_epi32(a.v);
}
inline F4 toFloats(I4 a)
{
    return _mm_cvtepi32_ps(a.v);
}
// A float mask as integer lanes, and m ? a : b on integer lanes.
inline I4 asInts(F4 m)
{
    return _mm_castps_si128(m.v);
}
inline I4 select(I4 m, I4 a, I4 b)
{
    return _mm_or_si128(_mm_and_si128(m.v, a.v), _mm_andnot_si128(m.v, b.v));
}
// p 2^n, n added to the exponent field (n within the normal floats' exponents).
inline F4 scaleByExponent(F4 p, I4 n)
{
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(p.v), _mm_slli_epi32(n.v, 23)));
}
inline I4 operator^(I4 a, I4 b)
{
    return _mm_xor_si128(a.v, b.v);
}
// Shifts by n bits of each 32-bit lane (logical, and arithmetic: the sign copied in) and of
// each 64-bit pair of lanes (logical).
template <int n>
inline I4 shiftRight(I4 a)
{
    return _mm_srli_epi32(a.v, n);
}
template <int n>
inline I4 shiftRightSigned(I4 a)
{
    return _mm_srai_epi32(a.v, n);
}
template <int n>
inline I4 shiftLeftPairs(I4 a)
{
    return _mm_slli_epi64(a.v, n);
}
template <int n>
inline I4 shiftRightPairs(I4 a)
{
    return _mm_srli_epi64(a.v, n);
}
// The lanes [a[i0], a[i1], a[i2], a[i3]].
template <int i0, int i1, int i2, int i3>
inline I4 pick(I4 a)
{
    return _mm_shuffle_epi32(a.v, _MM_SHUFFLE(i3, i2, i1, i0));
}
// Whether every lane of a equals its lane of b.
inline bool allEqual(I4 a, I4 b)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a.v, b.v)) == 0xffff;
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
// F4's comparisons, select and lane test on both halves.
inline F4x2 greater(F4x2 a, F4x2 b)
{
    return {greater(a.lo, b.lo), greater(a.hi, b.hi)};
}
inline F4x2 greaterEqual(F4x2 a, F4x2 b)
{
    return {greaterEqual(a.lo, b.lo), greaterEqual(a.hi, b.hi)};
}
inline F4x2 andBits(F4x2 a, F4x2 b)
{
    return {andBits(a.lo, b.lo), andBits(a.hi, b.hi)};
}
inline F4x2 select(F4x2 m, F4x2 a, F4x2 b)
{
    return {select(m.lo, a.lo, b.lo), select(m.hi, a.hi, b.hi)};
}
inline bool anyLane(F4x2 m)
{
    return _mm_movemask_ps(_mm_or_ps(m.lo.v, m.hi.v)) != 0;
}
inline F4x2 sqrt(F4x2 a)
{
    return {sqrt(a.lo), sqrt(a.hi)};
}
inline F4x2 addExponent(F4x2 p, F4x2 sum, F4x2 magic)
{
    return {addExponent(p.lo, sum.lo, magic.lo), addExponent(p.hi, sum.hi, magic.hi)};
}
inline F4x2 roundedInteger(F4x2 sum, F4x2 magic)
{
    return {roundedInteger(sum.lo, magic.lo), roundedInteger(sum.hi, magic.hi)};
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
    static D2 ofLanes(double l0, double l1) { return _mm_setr_pd(l0, l1); }
    // Lane l from base[index[l]], and stored there.
    static D2 gather(const double* base, const std::int32_t* index)
    {
        return _mm_loadh_pd(_mm_load_sd(base + index[0]), base + index[1]);
    }
    void scatter(double* base, const std::int32_t* index) const
    {
        _mm_storel_pd(base + index[0], v);
        _mm_storeh_pd(base + index[1], v);
    }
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
inline D2 notEqual(D2 a, D2 b)
{
    return _mm_cmpneq_pd(a.v, b.v);
}
inline D2 andBits(D2 a, D2 b)
{
    return _mm_and_pd(a.v, b.v);
}
inline D2 orBits(D2 a, D2 b)
{
    return _mm_or_pd(a.v, b.v);
}
// The lanes' bits as 32-bit integer lanes (lane l's low word in lane 2l), and back.
inline I4 asInts(D2 x)
{
    return _mm_castpd_si128(x.v);
}
inline D2 asDoubles(I4 x)
{
    return _mm_castsi128_pd(x.v);
}
// Lanes 0 and 1 of a converted exactly to doubles, and a's lanes rounded to floats in lanes
// 0 and 1 (lanes 2 and 3 zero).
inline D2 toDoubles(F4 a)
{
    return _mm_cvtps_pd(a.v);
}
inline D2 toDoubles(I4 a)
{
    return _mm_cvtepi32_pd(a.v);
}
inline F4 toFloats(D2 a)
{
    return _mm_cvtpd_ps(a.v);
}
inline double firstLane(D2 x)
{
    return _mm_cvtsd_f64(x.v);
}
// [a1, b1].
inline D2 interleaveHigh(D2 a, D2 b)
{
    return _mm_unpackhi_pd(a.v, b.v);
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


} // namespace Simd

#include "simd/FastMath.h"
