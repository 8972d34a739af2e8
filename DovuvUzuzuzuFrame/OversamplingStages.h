#pragma once

// The oversampling filters' stages written once over a register type R, compiled per width:
// OversamplingFilter.cpp instantiates them on SSE2 registers (Simd.h's F4 for one filter,
// F4x2 for two), OversamplingFilterAvx2.cpp on AVX ones (F8 for two filters, a in its low
// half and b in its high one; the 128-bit V4 in AVX's three-operand forms for one). Every
// width runs the same subtract, multiply and add per lane and only moves values otherwise,
// so each filter's bits are those of the plain SSE2 chain on every width.
//
// StageLanes<R> says how R holds the filters' four-lane vectors (two consecutive stereo
// frames: path 0 in lanes 0 and 1, path 1 in lanes 2 and 3) and moves them; each width's
// translation unit specialises it for its registers. With one filter the b arguments are
// a's again and unused.

#include <emmintrin.h>

#include "DovuvUzuzuzuFrame/OversamplingFilter.h"

namespace OversamplingStages
{
using Vec4 = OversamplingFilter::Vec4;
using StageState = OversamplingFilter::StageState;

// Per register: kFilters (1 or 2), kOneFrameAStep (whether the first up stage takes its
// frames one by one) and
//   vec(a, b), storeVec(a, b, x): a Vec4 of each filter;
//   vectors(pa, pb), storeVectors(pa, pb, x): four floats of each filter;
//   pairs(pa, pb), storePairs(pa, pb, x): two floats of each, in lanes 0 and 1;
//   channels(la, ra, lb, rb): (l[0], r[0], l[1], r[1]) of each filter;
//   frame(la, ra, lb, rb): (l, r, l, r) of each;
//   earlier(v), later(v): (v0, v1, v0, v1) and (v2, v3, v2, v3) of each;
//   low(x, y), high(x, y): (x0, x1, y0, y1) and (x2, x3, y2, y3) of each.
template <class R>
struct StageLanes;

// StageLanes of one filter in a 128-bit register type R4 (its lanes in R4::v): SSE2's F4, or
// V4 in a file built with AVX, where the same operations take the three-operand forms.
template <class R4>
struct OneFilterLanes
{
    static constexpr int kFilters = 1;
    static constexpr bool kOneFrameAStep = false;
    static R4 vec(const Vec4& a, const Vec4&) { return R4(_mm_loadu_ps(a.v)); }
    static void storeVec(Vec4& a, Vec4&, R4 x) { _mm_storeu_ps(a.v, x.v); }
    static R4 vectors(const float* a, const float*) { return R4(_mm_loadu_ps(a)); }
    static void storeVectors(float* a, float*, R4 x) { _mm_storeu_ps(a, x.v); }
    static __m128 twoFloats(const float* p)
    {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static R4 pairs(const float* a, const float*) { return R4(twoFloats(a)); }
    static void storePairs(float* a, float*, R4 x)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(a), _mm_castps_si128(x.v));
    }
    static R4 channels(const float* l, const float* r, const float*, const float*)
    {
        return R4(_mm_unpacklo_ps(twoFloats(l), twoFloats(r)));
    }
    static R4 frame(float l, float r, float, float) { return R4(_mm_setr_ps(l, r, l, r)); }
    static R4 earlier(R4 v) { return R4(_mm_movelh_ps(v.v, v.v)); }
    static R4 later(R4 v) { return R4(_mm_movehl_ps(v.v, v.v)); }
    static R4 low(R4 x, R4 y) { return R4(_mm_shuffle_ps(x.v, y.v, _MM_SHUFFLE(1, 0, 1, 0))); }
    static R4 high(R4 x, R4 y) { return R4(_mm_shuffle_ps(x.v, y.v, _MM_SHUFFLE(3, 2, 3, 2))); }
};

// y[n] = a (x[n] - y[n-1]) + x[n-1] for each section of the chain. The chain's coefficients
// and states stay in registers for the whole stage: through memory, every section's
// recursion would also wait for a store to forward to the next load.
template <class R, int Sections>
struct Chain
{
    using L = StageLanes<R>;
    R a[Sections];
    R y[Sections];
    R x1;

    Chain(const Vec4* coefficients, const StageState& sa, const StageState& sb)
    {
        for (int i = 0; i < Sections; ++i)
        {
            a[i] = L::vec(coefficients[i], coefficients[i]);
            y[i] = L::vec(sa.y[i], sb.y[i]);
        }
        x1 = L::vec(sa.x1, sb.x1);
    }

    void save(StageState& sa, StageState& sb) const
    {
        for (int i = 0; i < Sections; ++i)
            L::storeVec(sa.y[i], sb.y[i], y[i]);
        L::storeVec(sa.x1, sb.x1, x1);
    }

    R run(R x)
    {
        R prevIn = x1;
        x1 = x;
        for (int i = 0; i < Sections; ++i)
        {
            const R out = a[i] * (x - y[i]) + prevIn;
            prevIn = y[i];
            y[i] = out;
            x = out;
        }
        return x;
    }
};

// m frames at src become 2m frames (m vectors) at dst, two input frames a step: both are
// read before either output vector is written, which keeps the in-place use (the 4m floats
// at dst ending where the 2m at src end) safe.
template <class R, int Sections>
void upTwo(const Vec4* c, StageState& sa, float* dstA, const float* srcA, StageState& sb, float* dstB,
           const float* srcB, int m)
{
    using L = StageLanes<R>;
    Chain<R, Sections> chain(c, sa, sb);
    int k = 0;
    for (; k + 1 < m; k += 2)
    {
        const R frames = L::vectors(srcA + 2 * k, srcB + 2 * k);
        L::storeVectors(dstA + 4 * k, dstB + 4 * k, chain.run(L::earlier(frames)));
        L::storeVectors(dstA + 4 * k + 4, dstB + 4 * k + 4, chain.run(L::later(frames)));
    }
    if (k < m)
        L::storeVectors(dstA + 4 * k, dstB + 4 * k,
                        chain.run(L::earlier(L::pairs(srcA + 2 * k, srcB + 2 * k))));
    chain.save(sa, sb);
}

// The first stage, reading the channels.
template <class R, int Sections>
void upFromChannelsTwo(const Vec4* c, StageState& sa, float* dstA, const float* leftA, const float* rightA,
                       StageState& sb, float* dstB, const float* leftB, const float* rightB, int m)
{
    using L = StageLanes<R>;
    Chain<R, Sections> chain(c, sa, sb);
    int k = 0;
    // Two frames a step where a register holds both filters' vectors; a pair of registers
    // has none to spare for them, and takes its frames one by one.
    if constexpr (!L::kOneFrameAStep)
        for (; k + 1 < m; k += 2)
        {
            const R frames = L::channels(leftA + k, rightA + k, leftB + k, rightB + k);
            L::storeVectors(dstA + 4 * k, dstB + 4 * k, chain.run(L::earlier(frames)));
            L::storeVectors(dstA + 4 * k + 4, dstB + 4 * k + 4, chain.run(L::later(frames)));
        }
    for (; k < m; ++k)
        L::storeVectors(dstA + 4 * k, dstB + 4 * k,
                        chain.run(L::frame(leftA[k], rightA[k], leftB[k], rightB[k])));
    chain.save(sa, sb);
}

// The short chain's first two up stages in one loop: each vector the first stage gives (two
// frames) goes straight through the second stage, so the second stage's recursion runs
// beside the first's instead of after it, and the first stage's frames never go through
// memory. Each chain sees the frames in the order of the two stages run one after the
// other; m frames from the channels become 4m frames at dst.
template <class R>
void upTwoStagesFromChannelsTwo(const Vec4* c, StageState& sa0, StageState& sa1, float* dstA,
                                const float* leftA, const float* rightA, StageState& sb0, StageState& sb1,
                                float* dstB, const float* leftB, const float* rightB, int m)
{
    using L = StageLanes<R>;
    Chain<R, 2> first(c, sa0, sb0);
    Chain<R, 2> second(c, sa1, sb1);
    int k = 0;
    for (; k + 1 < m; k += 2)
    {
        const R frames = L::channels(leftA + k, rightA + k, leftB + k, rightB + k);
        const R y0 = first.run(L::earlier(frames));
        const R y1 = first.run(L::later(frames));
        L::storeVectors(dstA + 8 * k, dstB + 8 * k, second.run(L::earlier(y0)));
        L::storeVectors(dstA + 8 * k + 4, dstB + 8 * k + 4, second.run(L::later(y0)));
        L::storeVectors(dstA + 8 * k + 8, dstB + 8 * k + 8, second.run(L::earlier(y1)));
        L::storeVectors(dstA + 8 * k + 12, dstB + 8 * k + 12, second.run(L::later(y1)));
    }
    if (k < m)
    {
        const R y = first.run(L::frame(leftA[k], rightA[k], leftB[k], rightB[k]));
        L::storeVectors(dstA + 8 * k, dstB + 8 * k, second.run(L::earlier(y)));
        L::storeVectors(dstA + 8 * k + 4, dstB + 8 * k + 4, second.run(L::later(y)));
    }
    first.save(sa0, sb0);
    second.save(sa1, sb1);
}

// A down stage of the long chain: 2m frames (m vectors, load(k) giving vector k of each
// filter) become m frames at buf[0, 2m). Frame k is the path-0 result of vector k plus the
// path-1 result of vector k - 1 (the carry): two vectors give two frames in one addition,
// (path 0 of k, path 0 of k + 1) plus (carry, path 1 of k), with `last` holding the carry in
// its high two lanes as the vector it came from had it; a last odd vector takes the carry in
// the low two lanes. The frames are stored below the vectors already read.
template <class R, class Load>
void downFrom(const Vec4* c, StageState& sa, float* bufA, StageState& sb, float* bufB, int m, Load load)
{
    using L = StageLanes<R>;
    Chain<R, OversamplingFilter::kMaxSections> chain(c, sa, sb);
    R last = L::earlier(L::pairs(sa.carry, sb.carry));
    int k = 0;
    for (; k + 3 < m; k += 4)
    {
        const R y0 = chain.run(load(k));
        const R y1 = chain.run(load(k + 1));
        const R y2 = chain.run(load(k + 2));
        const R y3 = chain.run(load(k + 3));
        L::storeVectors(bufA + 2 * k, bufB + 2 * k, L::low(y0, y1) + L::high(last, y0));
        L::storeVectors(bufA + 2 * k + 4, bufB + 2 * k + 4, L::low(y2, y3) + L::high(y1, y2));
        last = y3;
    }
    for (; k + 1 < m; k += 2)
    {
        const R y0 = chain.run(load(k));
        const R y1 = chain.run(load(k + 1));
        L::storeVectors(bufA + 2 * k, bufB + 2 * k, L::low(y0, y1) + L::high(last, y0));
        last = y1;
    }
    R carry = L::later(last);
    if (k < m)
    {
        const R y = chain.run(load(k));
        L::storePairs(bufA + 2 * k, bufB + 2 * k, y + carry);
        carry = L::later(y);
    }
    L::storePairs(sa.carry, sb.carry, carry);
    chain.save(sa, sb);
}

template <class R>
void down(const Vec4* c, StageState& sa, float* bufA, StageState& sb, float* bufB, int m)
{
    using L = StageLanes<R>;
    downFrom<R>(c, sa, bufA, sb, bufB, m, [&](int k) { return L::vectors(bufA + 4 * k, bufB + 4 * k); });
}
} // namespace OversamplingStages
