// Built with AVX2 (see DovuvUzuzuzuFrame/CMakeLists.txt). Everything here but the entry
// points has internal linkage, so no AVX code stands in for an inline function the rest of
// the program shares; no multiply-add is fused (no FMA flag), so every lane rounds as the
// SSE2 stages do.
#include "DovuvUzuzuzuFrame/OversamplingFilterAvx2.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace
{
using OversamplingAvx2::StageState;
using OversamplingAvx2::Vec4;

inline __m256 halves(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

inline __m256 loadTwo(const Vec4& low, const Vec4& high)
{
    return halves(_mm_loadu_ps(low.v), _mm_loadu_ps(high.v));
}

inline void storeTwo(Vec4& low, Vec4& high, __m256 v)
{
    _mm_storeu_ps(low.v, _mm256_castps256_ps128(v));
    _mm_storeu_ps(high.v, _mm256_extractf128_ps(v, 1));
}

// One frame (L, R) widened into (L, R, L, R), as the SSE2 stages read it.
inline __m128 widen(const float* frame)
{
    const __m128 lr = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(frame)));
    return _mm_movelh_ps(lr, lr);
}

inline __m128 twoFloats(const float* p)
{
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

inline void storeTwoFloats(float* p, __m128 v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
}

// The SSE2 chain's y[n] = a (x[n] - y[n-1]) + x[n-1] per section, two filters' lanes at once.
template <int Sections>
struct Chain
{
    __m256 a[Sections];
    __m256 y[Sections];
    __m256 x1;

    Chain(const Vec4* coefficients, const StageState& sa, const StageState& sb)
    {
        for (int i = 0; i < Sections; ++i)
        {
            a[i] = loadTwo(coefficients[i], coefficients[i]);
            y[i] = loadTwo(sa.y[i], sb.y[i]);
        }
        x1 = loadTwo(sa.x1, sb.x1);
    }

    void save(StageState& sa, StageState& sb) const
    {
        for (int i = 0; i < Sections; ++i)
            storeTwo(sa.y[i], sb.y[i], y[i]);
        storeTwo(sa.x1, sb.x1, x1);
    }

    __m256 run(__m256 x)
    {
        __m256 prevIn = x1;
        x1 = x;
        for (int i = 0; i < Sections; ++i)
        {
            const __m256 out = _mm256_add_ps(_mm256_mul_ps(a[i], _mm256_sub_ps(x, y[i])), prevIn);
            prevIn = y[i];
            y[i] = out;
            x = out;
        }
        return x;
    }
};

// Two frames of each filter, (L, R, L', R') in each half, as the chain's two inputs:
// (L, R, L, R) and (L', R', L', R').
inline __m256 earlierFrames(__m256 v)
{
    return _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(v), _mm256_castps_pd(v)));
}

inline __m256 laterFrames(__m256 v)
{
    return _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(v), _mm256_castps_pd(v)));
}

inline void storeFrames(float* dstA, float* dstB, __m256 y)
{
    _mm_storeu_ps(dstA, _mm256_castps256_ps128(y));
    _mm_storeu_ps(dstB, _mm256_extractf128_ps(y, 1));
}

// Two input frames a step: both are read before either output vector is written, which
// keeps the in-place use (outputs ending where the inputs end) safe.
template <int Sections>
void upTwo(const Vec4* c, StageState& sa, float* dstA, const float* srcA, StageState& sb, float* dstB,
           const float* srcB, int m)
{
    Chain<Sections> chain(c, sa, sb);
    int k = 0;
    for (; k + 1 < m; k += 2)
    {
        const __m256 frames = halves(_mm_loadu_ps(srcA + 2 * k), _mm_loadu_ps(srcB + 2 * k));
        const __m256 y0 = chain.run(earlierFrames(frames));
        storeFrames(dstA + 4 * k, dstB + 4 * k, y0);
        const __m256 y1 = chain.run(laterFrames(frames));
        storeFrames(dstA + 4 * k + 4, dstB + 4 * k + 4, y1);
    }
    if (k < m) storeFrames(dstA + 4 * k, dstB + 4 * k, chain.run(halves(widen(srcA + 2 * k), widen(srcB + 2 * k))));
    chain.save(sa, sb);
}

template <int Sections>
void upFromChannelsTwo(const Vec4* c, StageState& sa, float* dstA, const float* leftA, const float* rightA,
                       StageState& sb, float* dstB, const float* leftB, const float* rightB, int m)
{
    Chain<Sections> chain(c, sa, sb);
    int k = 0;
    for (; k + 1 < m; k += 2)
    {
        const __m256 frames = halves(_mm_unpacklo_ps(twoFloats(leftA + k), twoFloats(rightA + k)),
                                     _mm_unpacklo_ps(twoFloats(leftB + k), twoFloats(rightB + k)));
        storeFrames(dstA + 4 * k, dstB + 4 * k, chain.run(earlierFrames(frames)));
        storeFrames(dstA + 4 * k + 4, dstB + 4 * k + 4, chain.run(laterFrames(frames)));
    }
    if (k < m)
    {
        const __m256 y = chain.run(
            _mm256_setr_ps(leftA[k], rightA[k], leftA[k], rightA[k], leftB[k], rightB[k], leftB[k], rightB[k]));
        _mm_storeu_ps(dstA + 4 * k, _mm256_castps256_ps128(y));
        _mm_storeu_ps(dstB + 4 * k, _mm256_extractf128_ps(y, 1));
    }
    chain.save(sa, sb);
}
} // namespace

namespace OversamplingAvx2
{
// The first two up stages of the short chain in one loop: each vector the first stage
// gives (two frames) goes straight through the second stage, so the second stage's
// recursion runs beside the first's instead of after it, and the first stage's frames
// never go through memory. Each chain sees the frames in the order of the two stages run
// one after the other.
void upTwoStagesFromChannelsTwo(const Vec4* c, StageState& sa0, StageState& sa1, float* dstA, const float* leftA,
                                const float* rightA, StageState& sb0, StageState& sb1, float* dstB,
                                const float* leftB, const float* rightB, int m)
{
    Chain<2> first(c, sa0, sb0);
    Chain<2> second(c, sa1, sb1);
    int k = 0;
    for (; k + 1 < m; k += 2)
    {
        const __m256 frames = halves(_mm_unpacklo_ps(twoFloats(leftA + k), twoFloats(rightA + k)),
                                     _mm_unpacklo_ps(twoFloats(leftB + k), twoFloats(rightB + k)));
        const __m256 y0 = first.run(earlierFrames(frames));
        const __m256 y1 = first.run(laterFrames(frames));
        storeFrames(dstA + 8 * k, dstB + 8 * k, second.run(earlierFrames(y0)));
        storeFrames(dstA + 8 * k + 4, dstB + 8 * k + 4, second.run(laterFrames(y0)));
        storeFrames(dstA + 8 * k + 8, dstB + 8 * k + 8, second.run(earlierFrames(y1)));
        storeFrames(dstA + 8 * k + 12, dstB + 8 * k + 12, second.run(laterFrames(y1)));
    }
    if (k < m)
    {
        const __m256 y = first.run(
            _mm256_setr_ps(leftA[k], rightA[k], leftA[k], rightA[k], leftB[k], rightB[k], leftB[k], rightB[k]));
        storeFrames(dstA + 8 * k, dstB + 8 * k, second.run(earlierFrames(y)));
        storeFrames(dstA + 8 * k + 4, dstB + 8 * k + 4, second.run(laterFrames(y)));
    }
    first.save(sa0, sb0);
    second.save(sa1, sb1);
}


void upStageTwo(const Vec4* a, int sections, StageState& sa, float* dstA, const float* srcA, StageState& sb,
                float* dstB, const float* srcB, int m)
{
    if (sections == 2)
        upTwo<2>(a, sa, dstA, srcA, sb, dstB, srcB, m);
    else
        upTwo<OversamplingFilter::kMaxSections>(a, sa, dstA, srcA, sb, dstB, srcB, m);
}

void upStageFromChannelsTwo(const Vec4* a, int sections, StageState& sa, float* dstA, const float* leftA,
                            const float* rightA, StageState& sb, float* dstB, const float* leftB, const float* rightB,
                            int m)
{
    if (sections == 2)
        upFromChannelsTwo<2>(a, sa, dstA, leftA, rightA, sb, dstB, leftB, rightB, m);
    else
        upFromChannelsTwo<OversamplingFilter::kMaxSections>(a, sa, dstA, leftA, rightA, sb, dstB, leftB, rightB, m);
}

namespace
{
// The plain order: every vector through the six sections before the next one.
void downStageInOrder(const Vec4* a, StageState& s, float* buf, int m)
{
    // The SSE2 stage's operations on 128-bit registers, two vectors a step: frame k is the
    // path-0 result of vector k plus the path-1 result of vector k - 1, so vectors k and
    // k + 1 give frames k and k + 1 in one addition, (path 0 of k, path 0 of k + 1) plus
    // (carry, path 1 of k), with `last` holding the carry in its high two lanes. Both
    // vectors are read before the two frames are written, below them.
    __m128 y[OversamplingFilter::kMaxSections];
    __m128 c[OversamplingFilter::kMaxSections];
    for (int i = 0; i < OversamplingFilter::kMaxSections; ++i)
    {
        c[i] = _mm_loadu_ps(a[i].v);
        y[i] = _mm_loadu_ps(s.y[i].v);
    }
    __m128 x1 = _mm_loadu_ps(s.x1.v);
    const auto run = [&](__m128 x)
    {
        __m128 prevIn = x1;
        x1 = x;
        for (int i = 0; i < OversamplingFilter::kMaxSections; ++i)
        {
            const __m128 out = _mm_add_ps(_mm_mul_ps(c[i], _mm_sub_ps(x, y[i])), prevIn);
            prevIn = y[i];
            y[i] = out;
            x = out;
        }
        return x;
    };
    __m128 last = _mm_movelh_ps(twoFloats(s.carry), twoFloats(s.carry));
    int k = 0;
    for (; k + 3 < m; k += 4)
    {
        const __m128 y0 = run(_mm_loadu_ps(buf + 4 * k));
        const __m128 y1 = run(_mm_loadu_ps(buf + 4 * k + 4));
        const __m128 y2 = run(_mm_loadu_ps(buf + 4 * k + 8));
        const __m128 y3 = run(_mm_loadu_ps(buf + 4 * k + 12));
        _mm_storeu_ps(buf + 2 * k, _mm_add_ps(_mm_shuffle_ps(y0, y1, _MM_SHUFFLE(1, 0, 1, 0)),
                                              _mm_shuffle_ps(last, y0, _MM_SHUFFLE(3, 2, 3, 2))));
        _mm_storeu_ps(buf + 2 * k + 4, _mm_add_ps(_mm_shuffle_ps(y2, y3, _MM_SHUFFLE(1, 0, 1, 0)),
                                                  _mm_shuffle_ps(y1, y2, _MM_SHUFFLE(3, 2, 3, 2))));
        last = y3;
    }
    for (; k + 1 < m; k += 2)
    {
        const __m128 y0 = run(_mm_loadu_ps(buf + 4 * k));
        const __m128 y1 = run(_mm_loadu_ps(buf + 4 * k + 4));
        _mm_storeu_ps(buf + 2 * k, _mm_add_ps(_mm_shuffle_ps(y0, y1, _MM_SHUFFLE(1, 0, 1, 0)),
                                              _mm_shuffle_ps(last, y0, _MM_SHUFFLE(3, 2, 3, 2))));
        last = y1;
    }
    __m128 carry = _mm_movehl_ps(last, last);
    if (k < m)
    {
        const __m128 yk = run(_mm_loadu_ps(buf + 4 * k));
        storeTwoFloats(buf + 2 * k, _mm_add_ps(yk, carry));
        carry = _mm_movehl_ps(yk, yk);
    }
    storeTwoFloats(s.carry, carry);
    for (int i = 0; i < OversamplingFilter::kMaxSections; ++i)
        _mm_storeu_ps(s.y[i].v, y[i]);
    _mm_storeu_ps(s.x1.v, x1);
}
} // namespace

namespace
{
inline __m128 lowHalf(__m256 v) { return _mm256_castps256_ps128(v); }
inline __m128 highHalf(__m256 v) { return _mm256_extractf128_ps(v, 1); }

// One section's y[n] = a (x[n] - y[n-1]) + x[n-1] on both halves of a register.
inline __m256 section(__m256 a, __m256 x, __m256 y, __m256 previousIn)
{
    return _mm256_add_ps(_mm256_mul_ps(a, _mm256_sub_ps(x, y)), previousIn);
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

namespace
{
// `load(k)` gives vector k of both filters (a's in the low half).
template <class Load>
void downStageTwoFrom(const Vec4* a, StageState& sa, float* bufA, StageState& sb, float* bufB, int m, Load load)
{
    // Frame k of each filter: the path-0 result of its vector k plus the path-1 result of
    // vector k - 1 (the carry). Two vectors a step give two frames in one addition:
    // (path 0 of k, path 0 of k + 1) plus (carry, path 1 of k), with `last` holding the
    // carry in the high two lanes of each half as the vector it came from had it; a last
    // odd vector takes the carry in the low two lanes.
    Chain<OversamplingFilter::kMaxSections> chain(a, sa, sb);
    __m256 last = earlierFrames(halves(twoFloats(sa.carry), twoFloats(sb.carry)));
    int k = 0;
    for (; k + 3 < m; k += 4)
    {
        const __m256 y0 = chain.run(load(k));
        const __m256 y1 = chain.run(load(k + 1));
        const __m256 y2 = chain.run(load(k + 2));
        const __m256 y3 = chain.run(load(k + 3));
        storeFrames(bufA + 2 * k, bufB + 2 * k,
                    _mm256_add_ps(_mm256_shuffle_ps(y0, y1, _MM_SHUFFLE(1, 0, 1, 0)),
                                  _mm256_shuffle_ps(last, y0, _MM_SHUFFLE(3, 2, 3, 2))));
        storeFrames(bufA + 2 * k + 4, bufB + 2 * k + 4,
                    _mm256_add_ps(_mm256_shuffle_ps(y2, y3, _MM_SHUFFLE(1, 0, 1, 0)),
                                  _mm256_shuffle_ps(y1, y2, _MM_SHUFFLE(3, 2, 3, 2))));
        last = y3;
    }
    for (; k + 1 < m; k += 2)
    {
        const __m256 y0 = chain.run(load(k));
        const __m256 y1 = chain.run(load(k + 1));
        const __m256 sum = _mm256_add_ps(_mm256_shuffle_ps(y0, y1, _MM_SHUFFLE(1, 0, 1, 0)),
                                         _mm256_shuffle_ps(last, y0, _MM_SHUFFLE(3, 2, 3, 2)));
        storeFrames(bufA + 2 * k, bufB + 2 * k, sum);
        last = y1;
    }
    __m256 carry = _mm256_permute_ps(last, _MM_SHUFFLE(3, 2, 3, 2));
    if (k < m)
    {
        const __m256 y = chain.run(load(k));
        const __m256 sum = _mm256_add_ps(y, carry);
        storeTwoFloats(bufA + 2 * k, _mm256_castps256_ps128(sum));
        storeTwoFloats(bufB + 2 * k, _mm256_extractf128_ps(sum, 1));
        carry = _mm256_permute_ps(y, _MM_SHUFFLE(3, 2, 3, 2));
    }
    storeTwoFloats(sa.carry, _mm256_castps256_ps128(carry));
    storeTwoFloats(sb.carry, _mm256_extractf128_ps(carry, 1));
    chain.save(sa, sb);
}
} // namespace

void downStageTwo(const Vec4* a, StageState& sa, float* bufA, StageState& sb, float* bufB, int m)
{
    downStageTwoFrom(a, sa, bufA, sb, bufB, m,
                     [&](int k) { return halves(_mm_loadu_ps(bufA + 4 * k), _mm_loadu_ps(bufB + 4 * k)); });
}

void downStageTwoMono(const Vec4* a, StageState& sa, float* bufA, const float* rightA, StageState& sb, float* bufB,
                      const float* rightB, int m)
{
    // Vector k of each filter: frames 2k and 2k + 1 of its own left channel, with the right
    // channel's frames in lanes 1 and 3.
    downStageTwoFrom(a, sa, bufA, sb, bufB, m,
                     [&](int k)
                     {
                         const __m256 left = halves(_mm_loadu_ps(bufA + 4 * k), _mm_loadu_ps(bufB + 4 * k));
                         const __m256 right = halves(_mm_loadu_ps(rightA + 4 * k), _mm_loadu_ps(rightB + 4 * k));
                         return _mm256_blend_ps(left, _mm256_permute_ps(right, _MM_SHUFFLE(2, 2, 0, 0)), 0xAA);
                     });
}
} // namespace OversamplingAvx2
#elif defined(__x86_64__)
#error "OversamplingFilterAvx2.cpp must be built with -mavx2 on x86-64"
#endif
