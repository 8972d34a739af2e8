// Built with AVX2 (see DovuvUzuzuzuFrame/CMakeLists.txt). Everything here but the entry
// points has internal linkage, so no AVX code stands in for an inline function the rest of
// the program shares; no multiply-add is fused (no FMA flag), so every lane rounds as the
// SSE2 stages do. The stages are OversamplingStages.h's, on AVX registers; only the
// staggered down stage below is this width's own.
#include "DovuvUzuzuzuFrame/OversamplingFilterAvx2.h"

#include "DovuvUzuzuzuFrame/OversamplingStages.h"

#if defined(__AVX2__)
#include "simd/SimdAvx2.h"

namespace
{
using OversamplingAvx2::StageState;
using OversamplingAvx2::Vec4;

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
    static F8 vec(const Vec4& a, const Vec4& b) { return vectors(a.v, b.v); }
    static void storeVec(Vec4& a, Vec4& b, F8 x) { storeVectors(a.v, b.v, x); }
    static F8 vectors(const float* a, const float* b)
    {
        return ofHalves(V4::loadUnaligned(a), V4::loadUnaligned(b));
    }
    static void storeVectors(float* a, float* b, F8 x)
    {
        lowHalf(x).storeUnaligned(a);
        highHalf(x).storeUnaligned(b);
    }
    static F8 pairs(const float* a, const float* b) { return ofHalves(V4::loadPair(a), V4::loadPair(b)); }
    static void storePairs(float* a, float* b, F8 x)
    {
        lowHalf(x).storeLowPair(a);
        highHalf(x).storeLowPair(b);
    }
    static F8 channels(const float* la, const float* ra, const float* lb, const float* rb)
    {
        return ofHalves(interleaveLow(V4::loadPair(la), V4::loadPair(ra)),
                        interleaveLow(V4::loadPair(lb), V4::loadPair(rb)));
    }
    static F8 frame(float la, float ra, float lb, float rb)
    {
        return F8::ofLanes(la, ra, la, ra, lb, rb, lb, rb);
    }
    static F8 earlier(F8 v) { return lowPairs(v); }
    static F8 later(F8 v) { return highPairs(v); }
    static F8 low(F8 x, F8 y) { return pick<0, 1, 0, 1>(x, y); }
    static F8 high(F8 x, F8 y) { return pick<2, 3, 2, 3>(x, y); }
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
// One section's y[n] = a (x[n] - y[n-1]) + x[n-1] on both halves of a register.
inline F8 section(F8 a, F8 x, F8 y, F8 previousIn)
{
    return a * (x - y) + previousIn;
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
    // Every loop below is unrolled, so the arrays of registers stay in registers: gcc's own
    // estimate leaves some of them rolled for the layer's register type, and the arrays then
    // go through the stack (measured 9 % slower at factor 2).
    V4 c[kSections], y[kSections], in[kSections];
#pragma GCC unroll 8
    for (int i = 0; i < kSections; ++i)
    {
        c[i] = V4::loadUnaligned(a[i].v);
        y[i] = V4::loadUnaligned(s.y[i].v);
    }
    // in[i]: section i's previous input.
    in[0] = V4::loadUnaligned(s.x1.v);
#pragma GCC unroll 8
    for (int i = 1; i < kSections; ++i)
        in[i] = y[i - 1];
    const auto run = [&](int i, V4 x)
    {
        const V4 out = c[i] * (x - y[i]) + in[i];
        in[i] = x;
        y[i] = out;
        return out;
    };

    // Fill: section i takes vectors 0 .. kFill - kLag[i] - 1, each section's results
    // replacing its inputs in v. Section 3's first input in the stagger is section 2's
    // result for vector kFill - kLag[3], one older than section 2's last.
    V4 v[kFill];
#pragma GCC unroll 8
    for (int k = 0; k < kFill; ++k)
        v[k] = V4::loadUnaligned(buf + 4 * k);
    V4 olderOfTwo = y[2];
#pragma GCC unroll 8
    for (int i = 0; i < kSections; ++i)
    {
#pragma GCC unroll 8
        for (int k = 0; k < kFill - kLag[i]; ++k)
            v[k] = run(i, v[k]);
        if (i == 2) olderOfTwo = v[kFill - kLag[3]];
    }

    const F8 cA = ofHalves(c[0], c[3]), cB = ofHalves(c[1], c[4]), cC = ofHalves(c[2], c[5]);
    F8 yA = ofHalves(y[0], y[3]), yB = ofHalves(y[1], y[4]), yC = ofHalves(y[2], y[5]);
    F8 pA = ofHalves(in[0], in[3]), pB = ofHalves(in[1], in[4]), pC = ofHalves(in[2], in[5]);
    // C of two steps back; only its low half (section 2) is read.
    F8 yCBefore = withLowHalf(olderOfTwo);

    // Steps t and t + 1: section 5 gives its results for vectors t - kFill and t - kFill + 1
    // in the high halves, which make frames t - kFill and t - kFill + 1 with `last`'s high
    // half (section 5's result for the vector before, whose path-1 lanes carry).
    const auto twoSteps = [&](int t, F8 last)
    {
        const F8 vectors = F8::loadUnaligned(buf + 4 * t);
        const F8 xA0 = lowHalves(vectors, yCBefore);
        const F8 yA0 = section(cA, xA0, yA, pA);
        const F8 yB0 = section(cB, yA, yB, pB);
        const F8 yC0 = section(cC, yB, yC, pC);
        const F8 xA1 = highThenLow(vectors, yC);
        const F8 yA1 = section(cA, xA1, yA0, xA0);
        const F8 yB1 = section(cB, yA0, yB0, yA);
        const F8 yC1 = section(cC, yB0, yC0, yB);
        const F8 sum = pick<0, 1, 0, 1>(yC0, yC1) + pick<2, 3, 2, 3>(last, yC0);
        highHalf(sum).storeUnaligned(buf + 2 * (t - kFill));
        pA = xA1;
        pB = yA0;
        pC = yB0;
        yA = yA1;
        yB = yB1;
        yCBefore = yC0;
        yC = yC1;
    };
    const V4 carry = V4::loadPair(s.carry);
    twoSteps(kFill, ofHalves(carry, lowHalves(carry, carry)));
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
        const F8 xA0 = ofHalves(V4::loadUnaligned(buf + 4 * t), lowHalf(yCBefore));
        const F8 yA0 = section(cA, xA0, yA, pA);
        const F8 yB0 = section(cB, yA, yB, pB);
        const F8 yC0 = section(cC, yB, yC, pC);
        const V4 before = highHalf(yC);
        (highHalf(yC0) + highHalves(before, before)).storeLowPair(buf + 2 * (t - kFill));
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
    V4 before = y[kSections - 1];
#pragma GCC unroll 8
    for (int i = 1; i < kSections; ++i)
    {
        const V4 latest = y[i];
#pragma GCC unroll 8
        for (int k = kFill - kLag[i]; k < kFill; ++k)
            v[k] = run(i, v[k]);
        if (i == kSections - 1)
            before = latest;
        else
            v[kFill - 1 - kLag[i]] = latest;
        if (i == 2) v[kFill - 2 - kLag[i]] = lowHalf(yCBefore);
    }
#pragma GCC unroll 8
    for (int k = 0; k < kFill; k += 2)
    {
        (pick<0, 1, 0, 1>(v[k], v[k + 1]) + pick<2, 3, 2, 3>(before, v[k]))
            .storeUnaligned(buf + 2 * (m - kFill + k));
        before = v[k + 1];
    }
    highHalves(v[kFill - 1], v[kFill - 1]).storeLowPair(s.carry);
#pragma GCC unroll 8
    for (int i = 0; i < kSections; ++i)
        y[i].storeUnaligned(s.y[i].v);
    in[0].storeUnaligned(s.x1.v);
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
                                         using Lanes = OversamplingStages::StageLanes<F8>;
                                         const F8 left = Lanes::vectors(bufA + 4 * k, bufB + 4 * k);
                                         const F8 right = Lanes::vectors(rightA + 4 * k, rightB + 4 * k);
                                         return blend<0xAA>(left, pick<0, 0, 2, 2>(right));
                                     });
}
} // namespace OversamplingAvx2
#elif defined(__x86_64__) || defined(__i386__)
#error "OversamplingFilterAvx2.cpp must be built with -mavx2 on x86"
#endif
