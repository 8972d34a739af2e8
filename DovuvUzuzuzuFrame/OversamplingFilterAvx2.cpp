// Built with AVX2 (see DovuvUzuzuzuFrame/CMakeLists.txt). Everything here but the entry
// points has internal linkage, so no AVX code stands in for an inline function the rest of
// the program shares; no multiply-add is fused (no FMA flag), so every lane rounds as the
// SSE2 stages do. The stages are OversamplingStages.h's, on AVX registers; only the
// staggered down stage below is this width's own.
#include "DovuvUzuzuzuFrame/OversamplingFilterAvx2.h"

#include "DovuvUzuzuzuFrame/OversamplingStages.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "modules/simd/SimdAvx2.h"

namespace
{
using OversamplingAvx2::StageState;
using OversamplingAvx2::Vec4;

inline __m256 halves(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

inline __m128 twoFloats(const float* p)
{
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

inline void storeTwoFloats(float* p, __m128 v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
}
} // namespace

// One filter's vector in a 128-bit register (V4, AVX's three-operand forms).
template <>
struct OversamplingStages::StageLanes<V4> : OversamplingStages::OneFilterLanes<V4>
{
};

// Two filters' vectors in one AVX register, a's in the low half and b's in the high one.
template <>
struct OversamplingStages::StageLanes<F8>
{
    static constexpr int kFilters = 2;
    static constexpr bool kOneFrameAStep = false;
    static F8 vec(const Vec4& a, const Vec4& b) { return halves(_mm_loadu_ps(a.v), _mm_loadu_ps(b.v)); }
    static void storeVec(Vec4& a, Vec4& b, F8 x) { storeVectors(a.v, b.v, x); }
    static F8 vectors(const float* a, const float* b) { return halves(_mm_loadu_ps(a), _mm_loadu_ps(b)); }
    static void storeVectors(float* a, float* b, F8 x)
    {
        _mm_storeu_ps(a, _mm256_castps256_ps128(x.v));
        _mm_storeu_ps(b, _mm256_extractf128_ps(x.v, 1));
    }
    static F8 pairs(const float* a, const float* b) { return halves(twoFloats(a), twoFloats(b)); }
    static void storePairs(float* a, float* b, F8 x)
    {
        storeTwoFloats(a, _mm256_castps256_ps128(x.v));
        storeTwoFloats(b, _mm256_extractf128_ps(x.v, 1));
    }
    static F8 channels(const float* la, const float* ra, const float* lb, const float* rb)
    {
        return halves(_mm_unpacklo_ps(twoFloats(la), twoFloats(ra)), _mm_unpacklo_ps(twoFloats(lb), twoFloats(rb)));
    }
    static F8 frame(float la, float ra, float lb, float rb) { return _mm256_setr_ps(la, ra, la, ra, lb, rb, lb, rb); }
    static F8 earlier(F8 v) { return _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(v.v), _mm256_castps_pd(v.v))); }
    static F8 later(F8 v) { return _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(v.v), _mm256_castps_pd(v.v))); }
    static F8 low(F8 x, F8 y) { return _mm256_shuffle_ps(x.v, y.v, _MM_SHUFFLE(1, 0, 1, 0)); }
    static F8 high(F8 x, F8 y) { return _mm256_shuffle_ps(x.v, y.v, _MM_SHUFFLE(3, 2, 3, 2)); }
};

namespace OversamplingAvx2
{
void upTwoStagesFromChannelsTwo(const Vec4* c, StageState& sa0, StageState& sa1, float* dstA, const float* leftA,
                                const float* rightA, StageState& sb0, StageState& sb1, float* dstB,
                                const float* leftB, const float* rightB, int m)
{
    OversamplingStages::upTwoStagesFromChannelsTwo<F8>(c, sa0, sa1, dstA, leftA, rightA, sb0, sb1, dstB, leftB,
                                                       rightB, m);
}

void upStageTwo(const Vec4* a, int sections, StageState& sa, float* dstA, const float* srcA, StageState& sb,
                float* dstB, const float* srcB, int m)
{
    if (sections == 2)
        OversamplingStages::upTwo<F8, 2>(a, sa, dstA, srcA, sb, dstB, srcB, m);
    else
        OversamplingStages::upTwo<F8, OversamplingFilter::kMaxSections>(a, sa, dstA, srcA, sb, dstB, srcB, m);
}

void upStageFromChannelsTwo(const Vec4* a, int sections, StageState& sa, float* dstA, const float* leftA,
                            const float* rightA, StageState& sb, float* dstB, const float* leftB, const float* rightB,
                            int m)
{
    if (sections == 2)
        OversamplingStages::upFromChannelsTwo<F8, 2>(a, sa, dstA, leftA, rightA, sb, dstB, leftB, rightB, m);
    else
        OversamplingStages::upFromChannelsTwo<F8, OversamplingFilter::kMaxSections>(a, sa, dstA, leftA, rightA, sb,
                                                                                     dstB, leftB, rightB, m);
}

namespace
{
inline __m128 lowHalf(__m256 v) { return _mm256_castps256_ps128(v); }
inline __m128 highHalf(__m256 v) { return _mm256_extractf128_ps(v, 1); }

// One section's y[n] = a (x[n] - y[n-1]) + x[n-1] on both halves of a register.
inline __m256 section(__m256 a, __m256 x, __m256 y, __m256 previousIn)
{
    return _mm256_add_ps(_mm256_mul_ps(a, _mm256_sub_ps(x, y)), previousIn);
}

// The plain order: every vector through the six sections before the next one.
void downStageInOrder(const Vec4* a, StageState& s, float* buf, int m)
{
    OversamplingStages::down<V4>(a, s, buf, s, buf, m);
}
} // namespace

void downStage(const Vec4* a, StageState& s, float* buf, int m)
{
    // The six sections staggered in time over three AVX registers: A holds sections 0 and
    // 3, B sections 1 and 4, C sections 2 and 5, and in step t section i takes vector
    // t - kLag[i]. Each section's input is then a result of an earlier step (the previous
    // one, or for section 3 the one before it, which keeps the copy across the register's
    // halves off the recursions' path), so the three registers' updates in a step depend
    // only on the step before: three subtractions, multiplications and additions on eight
    // lanes where the vector-by-vector order takes six of each on four. Every section still
    // sees its vectors in order through the same operations, so the bits stay those of the
    // in-order stage. Where the stagger fills and drains, the first and last kFill vectors
    // go section by section.
    constexpr int kSections = OversamplingFilter::kMaxSections;
    constexpr int kLag[kSections] = {0, 1, 2, 4, 5, 6};
    constexpr int kFill = kLag[kSections - 1];
    if (m < 2 * kFill + 4)
    {
        downStageInOrder(a, s, buf, m);
        return;
    }
    __m128 c[kSections], y[kSections], in[kSections];
    for (int i = 0; i < kSections; ++i)
    {
        c[i] = _mm_loadu_ps(a[i].v);
        y[i] = _mm_loadu_ps(s.y[i].v);
    }
    // in[i]: section i's previous input.
    in[0] = _mm_loadu_ps(s.x1.v);
    for (int i = 1; i < kSections; ++i)
        in[i] = y[i - 1];
    const auto run = [&](int i, __m128 x)
    {
        const __m128 out = _mm_add_ps(_mm_mul_ps(c[i], _mm_sub_ps(x, y[i])), in[i]);
        in[i] = x;
        y[i] = out;
        return out;
    };

    // Fill: section i takes vectors 0 .. kFill - kLag[i] - 1, each section's results
    // replacing its inputs in v. Section 3's first input in the stagger is section 2's
    // result for vector kFill - kLag[3], one older than section 2's last.
    __m128 v[kFill];
    for (int k = 0; k < kFill; ++k)
        v[k] = _mm_loadu_ps(buf + 4 * k);
    __m128 olderOfTwo = y[2];
    for (int i = 0; i < kSections; ++i)
    {
        for (int k = 0; k < kFill - kLag[i]; ++k)
            v[k] = run(i, v[k]);
        if (i == 2) olderOfTwo = v[kFill - kLag[3]];
    }

    const __m256 cA = halves(c[0], c[3]), cB = halves(c[1], c[4]), cC = halves(c[2], c[5]);
    __m256 yA = halves(y[0], y[3]), yB = halves(y[1], y[4]), yC = halves(y[2], y[5]);
    __m256 pA = halves(in[0], in[3]), pB = halves(in[1], in[4]), pC = halves(in[2], in[5]);
    // C of two steps back; only its low half (section 2) is read.
    __m256 yCBefore = _mm256_castps128_ps256(olderOfTwo);

    // Steps t and t + 1: section 5 gives its results for vectors t - kFill and t - kFill + 1
    // in the high halves, which make frames t - kFill and t - kFill + 1 with `last`'s high
    // half (section 5's result for the vector before, whose path-1 lanes carry).
    const auto twoSteps = [&](int t, __m256 last)
    {
        const __m256 vectors = _mm256_loadu_ps(buf + 4 * t);
        const __m256 xA0 = _mm256_permute2f128_ps(vectors, yCBefore, 0x20);
        const __m256 yA0 = section(cA, xA0, yA, pA);
        const __m256 yB0 = section(cB, yA, yB, pB);
        const __m256 yC0 = section(cC, yB, yC, pC);
        const __m256 xA1 = _mm256_permute2f128_ps(vectors, yC, 0x21);
        const __m256 yA1 = section(cA, xA1, yA0, xA0);
        const __m256 yB1 = section(cB, yA0, yB0, yA);
        const __m256 yC1 = section(cC, yB0, yC0, yB);
        const __m256 sum = _mm256_add_ps(_mm256_shuffle_ps(yC0, yC1, _MM_SHUFFLE(1, 0, 1, 0)),
                                         _mm256_shuffle_ps(last, yC0, _MM_SHUFFLE(3, 2, 3, 2)));
        _mm_storeu_ps(buf + 2 * (t - kFill), highHalf(sum));
        pA = xA1;
        pB = yA0;
        pC = yB0;
        yA = yA1;
        yB = yB1;
        yCBefore = yC0;
        yC = yC1;
    };
    const __m128 carry = twoFloats(s.carry);
    twoSteps(kFill, halves(carry, _mm_movelh_ps(carry, carry)));
    int t = kFill + 2;
    for (; t + 3 < m; t += 4)
    {
        twoSteps(t, yC);
        twoSteps(t + 2, yC);
    }
    if (t + 1 < m)
    {
        twoSteps(t, yC);
        t += 2;
    }
    if (t < m)
    {
        const __m256 xA0 = halves(_mm_loadu_ps(buf + 4 * t), lowHalf(yCBefore));
        const __m256 yA0 = section(cA, xA0, yA, pA);
        const __m256 yB0 = section(cB, yA, yB, pB);
        const __m256 yC0 = section(cC, yB, yC, pC);
        const __m128 before = highHalf(yC);
        storeTwoFloats(buf + 2 * (t - kFill), _mm_add_ps(highHalf(yC0), _mm_movehl_ps(before, before)));
        pA = xA0;
        pB = yA;
        pC = yB;
        yA = yA0;
        yB = yB0;
        yCBefore = yC;
        yC = yC0;
    }

    // Drain: v[j] becomes vector m - kFill + j. Section i still has vectors m - kLag[i] ..
    // m - 1 to take; below them in v goes its last result from the stagger (and, for
    // section 2, the one before it), which are section i + 1's first inputs here.
    y[0] = lowHalf(yA);
    y[3] = highHalf(yA);
    y[1] = lowHalf(yB);
    y[4] = highHalf(yB);
    y[2] = lowHalf(yC);
    y[5] = highHalf(yC);
    in[0] = lowHalf(pA);
    in[3] = highHalf(pA);
    in[1] = lowHalf(pB);
    in[4] = highHalf(pB);
    in[2] = lowHalf(pC);
    in[5] = highHalf(pC);
    v[kFill - 1] = y[0];
    __m128 before = y[kSections - 1];
    for (int i = 1; i < kSections; ++i)
    {
        const __m128 latest = y[i];
        for (int k = kFill - kLag[i]; k < kFill; ++k)
            v[k] = run(i, v[k]);
        if (i == kSections - 1)
            before = latest;
        else
            v[kFill - 1 - kLag[i]] = latest;
        if (i == 2) v[kFill - 2 - kLag[i]] = lowHalf(yCBefore);
    }
    for (int k = 0; k < kFill; k += 2)
    {
        _mm_storeu_ps(buf + 2 * (m - kFill + k), _mm_add_ps(_mm_shuffle_ps(v[k], v[k + 1], _MM_SHUFFLE(1, 0, 1, 0)),
                                                            _mm_shuffle_ps(before, v[k], _MM_SHUFFLE(3, 2, 3, 2))));
        before = v[k + 1];
    }
    storeTwoFloats(s.carry, _mm_movehl_ps(v[kFill - 1], v[kFill - 1]));
    for (int i = 0; i < kSections; ++i)
        _mm_storeu_ps(s.y[i].v, y[i]);
    _mm_storeu_ps(s.x1.v, in[0]);
}

void downStageTwo(const Vec4* a, StageState& sa, float* bufA, StageState& sb, float* bufB, int m)
{
    OversamplingStages::down<F8>(a, sa, bufA, sb, bufB, m);
}

void downStageTwoMono(const Vec4* a, StageState& sa, float* bufA, const float* rightA, StageState& sb, float* bufB,
                      const float* rightB, int m)
{
    // Vector k of each filter: frames 2k and 2k + 1 of its own left channel, with the right
    // channel's frames in lanes 1 and 3.
    OversamplingStages::downFrom<F8>(a, sa, bufA, sb, bufB, m,
                                     [&](int k)
                                     {
                                         const __m256 left =
                                             halves(_mm_loadu_ps(bufA + 4 * k), _mm_loadu_ps(bufB + 4 * k));
                                         const __m256 right =
                                             halves(_mm_loadu_ps(rightA + 4 * k), _mm_loadu_ps(rightB + 4 * k));
                                         return F8(_mm256_blend_ps(
                                             left, _mm256_permute_ps(right, _MM_SHUFFLE(2, 2, 0, 0)), 0xAA));
                                     });
}
} // namespace OversamplingAvx2
#elif defined(__x86_64__) || defined(__i386__)
#error "OversamplingFilterAvx2.cpp must be built with -mavx2 on x86"
#endif
