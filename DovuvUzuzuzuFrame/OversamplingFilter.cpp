#include "DovuvUzuzuzuFrame/OversamplingFilter.h"

#include "DovuvUzuzuzuFrame/OversamplingFilterAvx2.h"
#include "DovuvUzuzuzuFrame/OversamplingStages.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cstring>

#include "simd/Simd.h"
#include "simd/SimdKernels.h"

namespace
{
using Vec4 = OversamplingFilter::Vec4;
using StageState = OversamplingFilter::StageState;

// Section coefficients as vectors: path 0 in the two low lanes, path 1 in the two high lanes.
struct CoefficientSet
{
    int sections;
    Vec4 a[OversamplingFilter::kMaxSections];
};

constexpr Vec4 pair(float p0, float p1) { return Vec4{{p0, p0, p1, p1}}; }

const CoefficientSet kShort = {2, {pair(0.12073212f, 0.39036217f), pair(0.66320205f, 0.89078683f)}};
const CoefficientSet kLongA = {6,
                               {pair(1.6774667e-2f, 6.5013193e-2f), pair(0.13902149f, 0.2309413f),
                                pair(0.33250111f, 0.43649423f), pair(0.53766108f, 0.63296098f),
                                pair(0.72141838f, 0.80378085f), pair(0.88218582f, 0.95996875f)}};
const CoefficientSet kLongB = {6,
                               {pair(3.6681503e-2f, 0.13654763f), pair(0.27463177f, 0.42313862f),
                                pair(0.56109899f, 0.67754006f), pair(0.76974183f, 0.83988965f),
                                pair(0.89226079f, 0.93154198f), pair(0.96209455f, 0.98781639f)}};

} // namespace

// The SSE2 registers' lanes: F4 holds one filter's vector, F4x2 one of each of two filters.
template <>
struct OversamplingStages::StageLanes<Simd::F4> : OversamplingStages::OneFilterLanes<Simd::F4>
{
};

template <>
struct OversamplingStages::StageLanes<Simd::F4x2>
{
    using F4x2 = Simd::F4x2;
    using One = StageLanes<Simd::F4>;
    static constexpr int kFilters = 2;
    static constexpr bool kOneFrameAStep = true;
    static F4x2 vec(const Vec4& a, const Vec4& b) { return {One::vec(a, a), One::vec(b, b)}; }
    static void storeVec(Vec4& a, Vec4& b, F4x2 x)
    {
        One::storeVec(a, a, x.lo);
        One::storeVec(b, b, x.hi);
    }
    static F4x2 vectors(const float* a, const float* b) { return {One::vectors(a, a), One::vectors(b, b)}; }
    static void storeVectors(float* a, float* b, F4x2 x)
    {
        One::storeVectors(a, a, x.lo);
        One::storeVectors(b, b, x.hi);
    }
    static F4x2 pairs(const float* a, const float* b) { return {One::pairs(a, a), One::pairs(b, b)}; }
    static void storePairs(float* a, float* b, F4x2 x)
    {
        One::storePairs(a, a, x.lo);
        One::storePairs(b, b, x.hi);
    }
    static F4x2 channels(const float* la, const float* ra, const float* lb, const float* rb)
    {
        return {One::channels(la, ra, la, ra), One::channels(lb, rb, lb, rb)};
    }
    static F4x2 frame(float la, float ra, float lb, float rb)
    {
        return {One::frame(la, ra, la, ra), One::frame(lb, rb, lb, rb)};
    }
    static F4x2 earlier(F4x2 v) { return {One::earlier(v.lo), One::earlier(v.hi)}; }
    static F4x2 later(F4x2 v) { return {One::later(v.lo), One::later(v.hi)}; }
    static F4x2 low(F4x2 x, F4x2 y) { return {One::low(x.lo, y.lo), One::low(x.hi, y.hi)}; }
    static F4x2 high(F4x2 x, F4x2 y) { return {One::high(x.lo, y.lo), One::high(x.hi, y.hi)}; }
};

namespace
{
template <int Sections>
using Chain = OversamplingStages::Chain<Simd::F4, Sections>;
using Lanes4 = OversamplingStages::StageLanes<Simd::F4>;

// m frames at src become 2m frames (m vectors) at dst, each vector being already two
// output frames, one frame a step. dst may be the same buffer as src when the 4m floats at
// dst end where the 2m at src end: vector k is then written below every frame not yet read.
template <int Sections>
void upStage(const CoefficientSet& set, StageState& s, float* dst, const float* src, int m)
{
    Chain<Sections> chain(set.a, s, s);
    for (int k = 0; k < m; ++k)
        Lanes4::storeVectors(dst + 4 * k, nullptr, chain.run(Lanes4::earlier(Lanes4::pairs(src + 2 * k, nullptr))));
    chain.save(s, s);
}

// The first stage reads the two channels directly.
template <int Sections>
void upStageFromChannels(const CoefficientSet& set, StageState& s, float* dst, const float* left,
                         const float* right, int m)
{
    Chain<Sections> chain(set.a, s, s);
    for (int k = 0; k < m; ++k)
        Lanes4::storeVectors(dst + 4 * k, nullptr, chain.run(Lanes4::frame(left[k], right[k], 0.0f, 0.0f)));
    chain.save(s, s);
}

// Frames n of `in` de-interleaved into the two channels, each value times gain; four
// frames a step, each lane's product as the plain loop's. Both registers are read before
// either channel is written, so `left` may be `in` itself.
void deinterleave(float* left, float* right, const float* in, int n, float gain)
{
    using Simd::F4;
    const F4 g(gain);
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const F4 v0 = F4::loadUnaligned(in + 2 * k);
        const F4 v1 = F4::loadUnaligned(in + 2 * k + 4);
        (Simd::pick<0, 2, 0, 2>(v0, v1) * g).storeUnaligned(left + k);
        (Simd::pick<1, 3, 1, 3>(v0, v1) * g).storeUnaligned(right + k);
    }
    for (; k < n; ++k)
    {
        left[k] = in[2 * k] * gain;
        right[k] = in[2 * k + 1] * gain;
    }
}

// The stages each register width runs, in the forms of OversamplingFilterAvx2.h; the SSE2
// entries run the same operations on SSE2 registers (F4 for one filter, F4x2 for two).
struct StageKernels
{
    // One filter's down stages, the last one first, over the factor's vectors (the long
    // chain of a factor of 16 or more, longA, or the other one).
    void (*downStages)(bool longA, StageState* states, float* buf, int stages, int vectors);
    void (*downStageTwo)(const Vec4* a, StageState& sa, float* bufA, StageState& sb, float* bufB, int m);
    // Only AVX registers have it: the SSE2 path copies the right channels in first.
    void (*downStageTwoMono)(const Vec4* a, StageState& sa, float* bufA, const float* rightA, StageState& sb,
                             float* bufB, const float* rightB, int m);
    void (*upStageTwo)(const Vec4* a, int sections, StageState& sa, float* dstA, const float* srcA, StageState& sb,
                       float* dstB, const float* srcB, int m);
    void (*upStageFromChannelsTwo)(const Vec4* a, int sections, StageState& sa, float* dstA, const float* leftA,
                                   const float* rightA, StageState& sb, float* dstB, const float* leftB,
                                   const float* rightB, int m);
    void (*upTwoStagesFromChannelsTwo)(const Vec4* a, StageState& sa0, StageState& sa1, float* dstA,
                                       const float* leftA, const float* rightA, StageState& sb0, StageState& sb1,
                                       float* dstB, const float* leftB, const float* rightB, int m);
};

namespace Sse2Stages
{
void downStage(const Vec4* a, StageState& s, float* buf, int m)
{
    OversamplingStages::down<Simd::F4>(a, s, buf, s, buf, m);
}
void downStageTwo(const Vec4* a, StageState& sa, float* bufA, StageState& sb, float* bufB, int m)
{
    OversamplingStages::down<Simd::F4x2>(a, sa, bufA, sb, bufB, m);
}
// The long chain has kMaxSections sections, the short one two.
void upStageTwo(const Vec4* a, int sections, StageState& sa, float* dstA, const float* srcA, StageState& sb,
                float* dstB, const float* srcB, int m)
{
    if (sections == OversamplingFilter::kMaxSections)
        OversamplingStages::upTwo<Simd::F4x2, OversamplingFilter::kMaxSections>(a, sa, dstA, srcA, sb, dstB, srcB,
                                                                                 m);
    else
        OversamplingStages::upTwo<Simd::F4x2, 2>(a, sa, dstA, srcA, sb, dstB, srcB, m);
}
void upStageFromChannelsTwo(const Vec4* a, int sections, StageState& sa, float* dstA, const float* leftA,
                            const float* rightA, StageState& sb, float* dstB, const float* leftB, const float* rightB,
                            int m)
{
    if (sections == OversamplingFilter::kMaxSections)
        OversamplingStages::upFromChannelsTwo<Simd::F4x2, OversamplingFilter::kMaxSections>(
            a, sa, dstA, leftA, rightA, sb, dstB, leftB, rightB, m);
    else
        OversamplingStages::upFromChannelsTwo<Simd::F4x2, 2>(a, sa, dstA, leftA, rightA, sb, dstB, leftB, rightB, m);
}
} // namespace Sse2Stages

// The stage loop written out around each width's stage, so the coefficients' addresses stay
// the constant sets' (on SSE2 registers the stage runs short of registers, and the compiler
// reads the coefficients again rather than keep the states in memory).
template <void (*downStage)(const Vec4*, StageState&, float*, int)>
void downStages(bool longA, StageState* states, float* buf, int stages, int vectors)
{
    const CoefficientSet& set = longA ? kLongA : kLongB;
    for (int j = stages - 1; j >= 0; --j)
    {
        downStage(set.a, states[j], buf, vectors);
        vectors /= 2;
    }
}

constexpr Simd::Kernels<StageKernels> kStageKernels{
    StageKernels{&downStages<&Sse2Stages::downStage>, &Sse2Stages::downStageTwo, nullptr, &Sse2Stages::upStageTwo,
                 &Sse2Stages::upStageFromChannelsTwo, &OversamplingStages::upTwoStagesFromChannelsTwo<Simd::F4x2>},
    []
    {
        return StageKernels{&downStages<&OversamplingAvx2::downStage>,
                            &OversamplingAvx2::downStageTwo,
                            &OversamplingAvx2::downStageTwoMono,
                            &OversamplingAvx2::upStageTwo,
                            &OversamplingAvx2::upStageFromChannelsTwo,
                            &OversamplingAvx2::upTwoStagesFromChannelsTwo};
    }};

const StageKernels& stageKernels(Simd::Path registers)
{
    return kStageKernels[registers];
}

Simd::Path registersOf(bool avx2)
{
    return avx2 ? Simd::Path::avx2 : Simd::Path::sse2;
}

int stagesFor(int factor)
{
    switch (factor)
    {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    default: return -1;
    }
}
} // namespace

void OversamplingFilter::reset()
{
    std::memset(up_, 0, sizeof up_);
    std::memset(down_, 0, sizeof down_);
}

void OversamplingFilter::upsample_Interleave(float* out, const float* left, const float* right, int count, int factor)
{
    if (count <= 0)
        return;
    int stages = stagesFor(factor);
    if (factor != 1 && stages < 0)
    {
        AM_STD::logPrintf("The given oversampling factor %d has not been implemented for upsample_Interleave()",
                          factor);
        factor = 1;
    }
    if (factor == 1)
    {
        for (int k = 0; k < count; ++k)
        {
            out[2 * k] = left[k];
            out[2 * k + 1] = right[k];
        }
        return;
    }
    // Every stage writes its frames so that they end where the buffer ends, which lets it
    // run forward in place over the previous stage's frames; the last stage fills it all.
    const bool longSet = factor >= 16;
    const CoefficientSet& set = longSet ? kLongA : kShort;
    float* const end = out + 2 * static_cast<long>(factor) * count;
    int frames = count;
    for (int j = 0; j < stages; ++j)
    {
        float* dst = end - 4 * static_cast<long>(frames);
        const float* src = end - 2 * static_cast<long>(frames);
        if (longSet)
        {
            if (j == 0)
                upStageFromChannels<kMaxSections>(set, up_[j], dst, left, right, frames);
            else
                upStage<kMaxSections>(set, up_[j], dst, src, frames);
        }
        else
        {
            if (j == 0)
                upStageFromChannels<2>(set, up_[j], dst, left, right, frames);
            else
                upStage<2>(set, up_[j], dst, src, frames);
        }
        frames *= 2;
    }
}

void OversamplingFilter::downsample_DeInterleave(float* left, float* right, float* in, int count, int factor,
                                                 bool avx2)
{
    downsample_DeInterleave(left, right, in, count, factor, registersOf(avx2));
}

void OversamplingFilter::downsample_DeInterleave(float* left, float* right, float* in, int count, int factor,
                                                 Simd::Path registers)
{
    if (count <= 0)
        return;
    int stages = stagesFor(factor);
    if (factor != 1 && stages < 0)
    {
        AM_STD::logPrintf(
            "The given oversampling factor %d has not been implemented for downsample_DeInterleave()", factor);
        factor = 1;
    }
    float gain = 1.0f;
    if (factor != 1)
    {
        stageKernels(registers).downStages(factor >= 16, down_, in, stages, count * factor / 2);
        gain = 1.0f / static_cast<float>(factor);
    }
    deinterleave(left, right, in, count, gain);
}

void OversamplingFilter::upsampleTwo(OversamplingFilter& a, float* outA, const float* leftA, const float* rightA,
                                     OversamplingFilter& b, float* outB, const float* leftB, const float* rightB,
                                     int count, int factor, bool avx2)
{
    upsampleTwo(a, outA, leftA, rightA, b, outB, leftB, rightB, count, factor, registersOf(avx2));
}

void OversamplingFilter::upsampleTwo(OversamplingFilter& a, float* outA, const float* leftA, const float* rightA,
                                     OversamplingFilter& b, float* outB, const float* leftB, const float* rightB,
                                     int count, int factor, Simd::Path registers)
{
    const int stages = stagesFor(factor);
    if (count <= 0 || stages < 0)
    {
        // Nothing to filter, or a factor the single call handles (and reports).
        a.upsample_Interleave(outA, leftA, rightA, count, factor);
        b.upsample_Interleave(outB, leftB, rightB, count, factor);
        return;
    }
    // As upsample_Interleave, both filters' stages in one loop.
    const StageKernels& k = stageKernels(registers);
    const bool longSet = factor >= 16;
    const CoefficientSet& set = longSet ? kLongA : kShort;
    float* const endA = outA + 2 * static_cast<long>(factor) * count;
    float* const endB = outB + 2 * static_cast<long>(factor) * count;
    int frames = count;
    for (int j = 0; j < stages; ++j)
    {
        if (j == 0 && !longSet && stages >= 2)
        {
            // The first two stages of the short chain in one pass; a third stage reads where
            // the second stage's frames end.
            k.upTwoStagesFromChannelsTwo(set.a, a.up_[0], a.up_[1], endA - 8 * static_cast<long>(frames), leftA,
                                         rightA, b.up_[0], b.up_[1], endB - 8 * static_cast<long>(frames), leftB,
                                         rightB, frames);
            frames *= 4;
            ++j;
            continue;
        }
        float* dstA = endA - 4 * static_cast<long>(frames);
        float* dstB = endB - 4 * static_cast<long>(frames);
        if (j == 0)
            k.upStageFromChannelsTwo(set.a, set.sections, a.up_[j], dstA, leftA, rightA, b.up_[j], dstB, leftB,
                                     rightB, frames);
        else
            k.upStageTwo(set.a, set.sections, a.up_[j], dstA, endA - 2 * static_cast<long>(frames), b.up_[j], dstB,
                         endB - 2 * static_cast<long>(frames), frames);
        frames *= 2;
    }
}

void OversamplingFilter::downsampleTwo(OversamplingFilter& a, float* leftA, float* rightA, float* inA,
                                       OversamplingFilter& b, float* leftB, float* rightB, float* inB, int count,
                                       int factor, bool avx2)
{
    downsampleTwo(a, leftA, rightA, inA, b, leftB, rightB, inB, count, factor, registersOf(avx2));
}

void OversamplingFilter::downsampleTwo(OversamplingFilter& a, float* leftA, float* rightA, float* inA,
                                       OversamplingFilter& b, float* leftB, float* rightB, float* inB, int count,
                                       int factor, Simd::Path registers)
{
    const int stages = stagesFor(factor);
    if (count <= 0 || stages < 0)
    {
        a.downsample_DeInterleave(leftA, rightA, inA, count, factor);
        b.downsample_DeInterleave(leftB, rightB, inB, count, factor);
        return;
    }
    // As downsample_DeInterleave, both filters' stages in one loop.
    const CoefficientSet& set = factor >= 16 ? kLongA : kLongB;
    const auto downStageTwo = stageKernels(registers).downStageTwo;
    int vectors = count * factor / 2;
    for (int j = stages - 1; j >= 0; --j)
    {
        downStageTwo(set.a, a.down_[j], inA, b.down_[j], inB, vectors);
        vectors /= 2;
    }
    const float gain = 1.0f / static_cast<float>(factor);
    deinterleave(leftA, rightA, inA, count, gain);
    deinterleave(leftB, rightB, inB, count, gain);
}

void OversamplingFilter::moveDownLanes(OversamplingFilter& from, int fromLane, OversamplingFilter& to, int toLane,
                                       bool clear, int stages)
{
    // Lanes 0 and 2 hold a filter's left channel, lanes 1 and 3 its right one.
    const auto lanes = [&](Vec4& f, Vec4& t)
    {
        t.v[toLane] = f.v[fromLane];
        t.v[toLane + 2] = f.v[fromLane + 2];
        if (clear) f.v[fromLane] = f.v[fromLane + 2] = 0.0f;
    };
    for (int j = 0; j < stages; ++j)
    {
        StageState& f = from.down_[j];
        StageState& t = to.down_[j];
        lanes(f.x1, t.x1);
        for (int i = 0; i < kMaxSections; ++i)
            lanes(f.y[i], t.y[i]);
        t.carry[toLane] = f.carry[fromLane];
        if (clear) f.carry[fromLane] = 0.0f;
    }
}

void OversamplingFilter::downsampleMonoPair(OversamplingFilter& a, float* outA, float* inA, OversamplingFilter& b,
                                            float* outB, const float* inB, int count, int factor)
{
    if (count <= 0) return;
    const int stages = std::max(stagesFor(factor), 0);
    const int frames = count * (stages == 0 ? 1 : factor);
    for (int k = 0; k < frames; ++k)
        inA[2 * k + 1] = inB[2 * k];
    moveDownLanes(b, 0, a, 1, false, stages);
    a.downsample_DeInterleave(outA, outB, inA, count, factor);
    moveDownLanes(a, 1, b, 0, true, stages);
}

void OversamplingFilter::downsampleMonoPairs(OversamplingFilter& a, float* outA, float* inA, OversamplingFilter& b,
                                             float* outB, const float* inB, OversamplingFilter& c, float* outC,
                                             float* inC, OversamplingFilter& d, float* outD, const float* inD,
                                             int count, int factor, bool avx2)
{
    downsampleMonoPairs(a, outA, inA, b, outB, inB, c, outC, inC, d, outD, inD, count, factor, registersOf(avx2));
}

void OversamplingFilter::downsampleMonoPairs(OversamplingFilter& a, float* outA, float* inA, OversamplingFilter& b,
                                             float* outB, const float* inB, OversamplingFilter& c, float* outC,
                                             float* inC, OversamplingFilter& d, float* outD, const float* inD,
                                             int count, int factor, Simd::Path registers)
{
    if (count <= 0) return;
    const int stages = std::max(stagesFor(factor), 0);
    const StageKernels& k = stageKernels(registers);
    if (k.downStageTwoMono && stages > 0)
    {
        // As downsampleTwo of (a, c), the first stage reading b's and d's frames straight
        // from their buffers as the right channels.
        moveDownLanes(b, 0, a, 1, false, stages);
        moveDownLanes(d, 0, c, 1, false, stages);
        const CoefficientSet& set = factor >= 16 ? kLongA : kLongB;
        int vectors = count * factor / 2;
        k.downStageTwoMono(set.a, a.down_[stages - 1], inA, inB, c.down_[stages - 1], inC, inD, vectors);
        for (int j = stages - 2; j >= 0; --j)
        {
            vectors /= 2;
            k.downStageTwo(set.a, a.down_[j], inA, c.down_[j], inC, vectors);
        }
        const float gain = 1.0f / static_cast<float>(factor);
        deinterleave(outA, outB, inA, count, gain);
        deinterleave(outC, outD, inC, count, gain);
        moveDownLanes(a, 1, b, 0, true, stages);
        moveDownLanes(c, 1, d, 0, true, stages);
        return;
    }
    // On SSE2 registers the two-filter loop has no registers to spare for the merge, so
    // b's and d's frames are copied into the right channels first.
    const int frames = count * (stages == 0 ? 1 : factor);
    for (int k = 0; k < frames; ++k)
    {
        inA[2 * k + 1] = inB[2 * k];
        inC[2 * k + 1] = inD[2 * k];
    }
    moveDownLanes(b, 0, a, 1, false, stages);
    moveDownLanes(d, 0, c, 1, false, stages);
    downsampleTwo(a, outA, outB, inA, c, outC, outD, inC, count, factor, registers);
    moveDownLanes(a, 1, b, 0, true, stages);
    moveDownLanes(c, 1, d, 0, true, stages);
}
