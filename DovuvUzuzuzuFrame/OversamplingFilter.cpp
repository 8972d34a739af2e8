#include "DovuvUzuzuzuFrame/OversamplingFilter.h"

#include "DovuvUzuzuzuFrame/OversamplingFilterAvx2.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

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

// y[n] = a (x[n] - y[n-1]) + x[n-1] for each section of the chain, four lanes at once in
// one SSE register (the same multiply, subtract and add per lane as scalar code). The
// chain's coefficients and states stay in registers for the whole stage: through memory,
// every section's recursion would also wait for a store to forward to the next load.
template <int Sections>
struct Chain
{
    __m128 a[Sections];
    __m128 y[Sections];
    __m128 x1;

    Chain(const CoefficientSet& set, const StageState& s)
    {
        for (int i = 0; i < Sections; ++i)
        {
            a[i] = _mm_loadu_ps(set.a[i].v);
            y[i] = _mm_loadu_ps(s.y[i].v);
        }
        x1 = _mm_loadu_ps(s.x1.v);
    }

    void save(StageState& s) const
    {
        for (int i = 0; i < Sections; ++i)
            _mm_storeu_ps(s.y[i].v, y[i]);
        _mm_storeu_ps(s.x1.v, x1);
    }

    __m128 run(__m128 x)
    {
        __m128 prevIn = x1;
        x1 = x;
        for (int i = 0; i < Sections; ++i)
        {
            const __m128 out = _mm_add_ps(_mm_mul_ps(a[i], _mm_sub_ps(x, y[i])), prevIn);
            prevIn = y[i];
            y[i] = out;
            x = out;
        }
        return x;
    }
};

inline __m128 twoFloats(const float* p)
{
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// One frame (L, R) widened into a vector (L, R, L, R).
inline __m128 widen(const float* frame)
{
    const __m128 lr = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(frame)));
    return _mm_movelh_ps(lr, lr);
}

// m frames at src become 2m frames (m vectors) at dst, each vector being already two
// output frames. dst may be the same buffer as src when the 4m floats at dst end where
// the 2m at src end: vector k is then written below every frame not yet read.
template <int Sections>
void upStage(const CoefficientSet& set, StageState& s, float* dst, const float* src, int m)
{
    Chain<Sections> chain(set, s);
    for (int k = 0; k < m; ++k)
        _mm_storeu_ps(dst + 4 * k, chain.run(widen(src + 2 * k)));
    chain.save(s);
}

// The first stage reads the two channels directly.
template <int Sections>
void upStageFromChannels(const CoefficientSet& set, StageState& s, float* dst, const float* left,
                         const float* right, int m)
{
    Chain<Sections> chain(set, s);
    for (int k = 0; k < m; ++k)
        _mm_storeu_ps(dst + 4 * k, chain.run(_mm_setr_ps(left[k], right[k], left[k], right[k])));
    chain.save(s);
}

// 2m frames (m vectors) at buf[0, 4m) become m frames at buf[0, 2m): frame k is the path-0
// result of vector k plus the path-1 result of vector k - 1.
void downStage(const CoefficientSet& set, StageState& s, float* buf, int m)
{
    Chain<OversamplingFilter::kMaxSections> chain(set, s);
    __m128 carry = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.carry)));
    // Two vectors a step: frames k and k + 1 are (path 0 of k, path 0 of k + 1) plus
    // (carry, path 1 of k), added and stored at once below the vectors already read.
    __m128 last = _mm_movelh_ps(carry, carry);
    int k = 0;
    for (; k + 3 < m; k += 4)
    {
        const __m128 y0 = chain.run(_mm_loadu_ps(buf + 4 * k));
        const __m128 y1 = chain.run(_mm_loadu_ps(buf + 4 * k + 4));
        const __m128 y2 = chain.run(_mm_loadu_ps(buf + 4 * k + 8));
        const __m128 y3 = chain.run(_mm_loadu_ps(buf + 4 * k + 12));
        _mm_storeu_ps(buf + 2 * k, _mm_add_ps(_mm_shuffle_ps(y0, y1, _MM_SHUFFLE(1, 0, 1, 0)),
                                              _mm_shuffle_ps(last, y0, _MM_SHUFFLE(3, 2, 3, 2))));
        _mm_storeu_ps(buf + 2 * k + 4, _mm_add_ps(_mm_shuffle_ps(y2, y3, _MM_SHUFFLE(1, 0, 1, 0)),
                                                  _mm_shuffle_ps(y1, y2, _MM_SHUFFLE(3, 2, 3, 2))));
        last = y3;
    }
    for (; k + 1 < m; k += 2)
    {
        const __m128 y0 = chain.run(_mm_loadu_ps(buf + 4 * k));
        const __m128 y1 = chain.run(_mm_loadu_ps(buf + 4 * k + 4));
        _mm_storeu_ps(buf + 2 * k, _mm_add_ps(_mm_shuffle_ps(y0, y1, _MM_SHUFFLE(1, 0, 1, 0)),
                                              _mm_shuffle_ps(last, y0, _MM_SHUFFLE(3, 2, 3, 2))));
        last = y1;
    }
    carry = _mm_movehl_ps(last, last);
    for (; k < m; ++k)
    {
        const __m128 y = chain.run(_mm_loadu_ps(buf + 4 * k));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(buf + 2 * k), _mm_castps_si128(_mm_add_ps(y, carry)));
        carry = _mm_movehl_ps(y, y);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(s.carry), _mm_castps_si128(carry));
    chain.save(s);
}

// The stages above for two filters that share nothing, in one loop: each filter's chain
// runs exactly as alone, and the two recursions fill each other's latencies.
template <int Sections>
void upStageTwo(const CoefficientSet& set, StageState& sa, float* dstA, const float* srcA, StageState& sb,
                float* dstB, const float* srcB, int m)
{
    Chain<Sections> a(set, sa), b(set, sb);
    for (int k = 0; k < m; ++k)
    {
        _mm_storeu_ps(dstA + 4 * k, a.run(widen(srcA + 2 * k)));
        _mm_storeu_ps(dstB + 4 * k, b.run(widen(srcB + 2 * k)));
    }
    a.save(sa);
    b.save(sb);
}

template <int Sections>
void upStageFromChannelsTwo(const CoefficientSet& set, StageState& sa, float* dstA, const float* leftA,
                            const float* rightA, StageState& sb, float* dstB, const float* leftB, const float* rightB,
                            int m)
{
    Chain<Sections> a(set, sa), b(set, sb);
    for (int k = 0; k < m; ++k)
    {
        _mm_storeu_ps(dstA + 4 * k, a.run(_mm_setr_ps(leftA[k], rightA[k], leftA[k], rightA[k])));
        _mm_storeu_ps(dstB + 4 * k, b.run(_mm_setr_ps(leftB[k], rightB[k], leftB[k], rightB[k])));
    }
    a.save(sa);
    b.save(sb);
}

// The short chain's first two up stages of both filters in one loop: each vector the first
// stage gives (two frames) goes straight through the second stage, whose recursion then
// runs beside the first's; every chain sees the frames in the order of the stages run one
// after the other.
void upTwoStagesFromChannelsTwo(const CoefficientSet& set, StageState& sa0, StageState& sa1, float* dstA,
                                const float* leftA, const float* rightA, StageState& sb0, StageState& sb1,
                                float* dstB, const float* leftB, const float* rightB, int m)
{
    Chain<2> a0(set, sa0), a1(set, sa1), b0(set, sb0), b1(set, sb1);
    // Two frames of each filter a step, read from two-float loads of the channels.
    int k = 0;
    for (; k + 1 < m; k += 2)
    {
        const __m128 framesA = _mm_unpacklo_ps(twoFloats(leftA + k), twoFloats(rightA + k));
        const __m128 framesB = _mm_unpacklo_ps(twoFloats(leftB + k), twoFloats(rightB + k));
        const __m128 yA0 = a0.run(_mm_movelh_ps(framesA, framesA));
        const __m128 yB0 = b0.run(_mm_movelh_ps(framesB, framesB));
        _mm_storeu_ps(dstA + 8 * k, a1.run(_mm_movelh_ps(yA0, yA0)));
        _mm_storeu_ps(dstB + 8 * k, b1.run(_mm_movelh_ps(yB0, yB0)));
        _mm_storeu_ps(dstA + 8 * k + 4, a1.run(_mm_movehl_ps(yA0, yA0)));
        _mm_storeu_ps(dstB + 8 * k + 4, b1.run(_mm_movehl_ps(yB0, yB0)));
        const __m128 yA1 = a0.run(_mm_movehl_ps(framesA, framesA));
        const __m128 yB1 = b0.run(_mm_movehl_ps(framesB, framesB));
        _mm_storeu_ps(dstA + 8 * k + 8, a1.run(_mm_movelh_ps(yA1, yA1)));
        _mm_storeu_ps(dstB + 8 * k + 8, b1.run(_mm_movelh_ps(yB1, yB1)));
        _mm_storeu_ps(dstA + 8 * k + 12, a1.run(_mm_movehl_ps(yA1, yA1)));
        _mm_storeu_ps(dstB + 8 * k + 12, b1.run(_mm_movehl_ps(yB1, yB1)));
    }
    for (; k < m; ++k)
    {
        const __m128 yA = a0.run(_mm_setr_ps(leftA[k], rightA[k], leftA[k], rightA[k]));
        const __m128 yB = b0.run(_mm_setr_ps(leftB[k], rightB[k], leftB[k], rightB[k]));
        _mm_storeu_ps(dstA + 8 * k, a1.run(_mm_movelh_ps(yA, yA)));
        _mm_storeu_ps(dstB + 8 * k, b1.run(_mm_movelh_ps(yB, yB)));
        _mm_storeu_ps(dstA + 8 * k + 4, a1.run(_mm_movehl_ps(yA, yA)));
        _mm_storeu_ps(dstB + 8 * k + 4, b1.run(_mm_movehl_ps(yB, yB)));
    }
    a0.save(sa0);
    a1.save(sa1);
    b0.save(sb0);
    b1.save(sb1);
}

void downStageTwo(const CoefficientSet& set, StageState& sa, float* bufA, StageState& sb, float* bufB, int m)
{
    Chain<OversamplingFilter::kMaxSections> a(set, sa), b(set, sb);
    __m128 carryA = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sa.carry)));
    __m128 carryB = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sb.carry)));
    // Two vectors of each filter a step, as downStage takes them.
    __m128 lastA = _mm_movelh_ps(carryA, carryA), lastB = _mm_movelh_ps(carryB, carryB);
    int k = 0;
    for (; k + 1 < m; k += 2)
    {
        const __m128 yA0 = a.run(_mm_loadu_ps(bufA + 4 * k));
        const __m128 yB0 = b.run(_mm_loadu_ps(bufB + 4 * k));
        const __m128 yA1 = a.run(_mm_loadu_ps(bufA + 4 * k + 4));
        const __m128 yB1 = b.run(_mm_loadu_ps(bufB + 4 * k + 4));
        _mm_storeu_ps(bufA + 2 * k, _mm_add_ps(_mm_shuffle_ps(yA0, yA1, _MM_SHUFFLE(1, 0, 1, 0)),
                                               _mm_shuffle_ps(lastA, yA0, _MM_SHUFFLE(3, 2, 3, 2))));
        _mm_storeu_ps(bufB + 2 * k, _mm_add_ps(_mm_shuffle_ps(yB0, yB1, _MM_SHUFFLE(1, 0, 1, 0)),
                                               _mm_shuffle_ps(lastB, yB0, _MM_SHUFFLE(3, 2, 3, 2))));
        lastA = yA1;
        lastB = yB1;
    }
    carryA = _mm_movehl_ps(lastA, lastA);
    carryB = _mm_movehl_ps(lastB, lastB);
    for (; k < m; ++k)
    {
        const __m128 yA = a.run(_mm_loadu_ps(bufA + 4 * k));
        const __m128 yB = b.run(_mm_loadu_ps(bufB + 4 * k));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bufA + 2 * k), _mm_castps_si128(_mm_add_ps(yA, carryA)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bufB + 2 * k), _mm_castps_si128(_mm_add_ps(yB, carryB)));
        carryA = _mm_movehl_ps(yA, yA);
        carryB = _mm_movehl_ps(yB, yB);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(sa.carry), _mm_castps_si128(carryA));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(sb.carry), _mm_castps_si128(carryB));
    a.save(sa);
    b.save(sb);
}

// Frames n of `in` de-interleaved into the two channels, each value times gain; four
// frames a step, each lane's product as the plain loop's. Both registers are read before
// either channel is written, so `left` may be `in` itself.
void deinterleave(float* left, float* right, const float* in, int n, float gain)
{
    const __m128 g = _mm_set1_ps(gain);
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m128 v0 = _mm_loadu_ps(in + 2 * k);
        const __m128 v1 = _mm_loadu_ps(in + 2 * k + 4);
        _mm_storeu_ps(left + k, _mm_mul_ps(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0)), g));
        _mm_storeu_ps(right + k, _mm_mul_ps(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1)), g));
    }
    for (; k < n; ++k)
    {
        left[k] = in[2 * k] * gain;
        right[k] = in[2 * k + 1] * gain;
    }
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
        const CoefficientSet& set = factor >= 16 ? kLongA : kLongB;
        int vectors = count * factor / 2;
        for (int j = stages - 1; j >= 0; --j)
        {
#if defined(__x86_64__)
            if (avx2)
                OversamplingAvx2::downStage(set.a, down_[j], in, vectors);
            else
#endif
                downStage(set, down_[j], in, vectors);
            vectors /= 2;
        }
        gain = 1.0f / static_cast<float>(factor);
    }
    deinterleave(left, right, in, count, gain);
}

void OversamplingFilter::upsampleTwo(OversamplingFilter& a, float* outA, const float* leftA, const float* rightA,
                                     OversamplingFilter& b, float* outB, const float* leftB, const float* rightB,
                                     int count, int factor, bool avx2)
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
    const bool longSet = factor >= 16;
    const CoefficientSet& set = longSet ? kLongA : kShort;
    float* const endA = outA + 2 * static_cast<long>(factor) * count;
    float* const endB = outB + 2 * static_cast<long>(factor) * count;
    int frames = count;
    for (int j = 0; j < stages; ++j)
    {
        float* dstA = endA - 4 * static_cast<long>(frames);
        float* dstB = endB - 4 * static_cast<long>(frames);
        const float* srcA = endA - 2 * static_cast<long>(frames);
        const float* srcB = endB - 2 * static_cast<long>(frames);
#if defined(__x86_64__)
        if (avx2)
        {
            if (j == 0 && !longSet && stages >= 2)
            {
                // The first two stages in one pass; a third stage reads where the second
                // stage's frames end.
                float* const firstA = endA - 8 * static_cast<long>(frames);
                float* const firstB = endB - 8 * static_cast<long>(frames);
                OversamplingAvx2::upTwoStagesFromChannelsTwo(set.a, a.up_[0], a.up_[1], firstA, leftA, rightA, b.up_[0],
                                                             b.up_[1], firstB, leftB, rightB, frames);
                frames *= 4;
                ++j;
                continue;
            }
            if (j == 0)
                OversamplingAvx2::upStageFromChannelsTwo(set.a, set.sections, a.up_[j], dstA, leftA, rightA, b.up_[j],
                                                         dstB, leftB, rightB, frames);
            else
                OversamplingAvx2::upStageTwo(set.a, set.sections, a.up_[j], dstA, srcA, b.up_[j], dstB, srcB, frames);
            frames *= 2;
            continue;
        }
#endif
        if (longSet)
        {
            if (j == 0)
                upStageFromChannelsTwo<kMaxSections>(set, a.up_[j], dstA, leftA, rightA, b.up_[j], dstB, leftB,
                                                     rightB, frames);
            else
                upStageTwo<kMaxSections>(set, a.up_[j], dstA, srcA, b.up_[j], dstB, srcB, frames);
        }
        else if (j == 0 && stages >= 2)
        {
            upTwoStagesFromChannelsTwo(set, a.up_[0], a.up_[1], endA - 8 * static_cast<long>(frames), leftA, rightA,
                                       b.up_[0], b.up_[1], endB - 8 * static_cast<long>(frames), leftB, rightB, frames);
            frames *= 4;
            ++j;
            continue;
        }
        else
        {
            if (j == 0)
                upStageFromChannelsTwo<2>(set, a.up_[j], dstA, leftA, rightA, b.up_[j], dstB, leftB, rightB, frames);
            else
                upStageTwo<2>(set, a.up_[j], dstA, srcA, b.up_[j], dstB, srcB, frames);
        }
        frames *= 2;
    }
}

void OversamplingFilter::downsampleTwo(OversamplingFilter& a, float* leftA, float* rightA, float* inA,
                                       OversamplingFilter& b, float* leftB, float* rightB, float* inB, int count,
                                       int factor, bool avx2)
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
    int vectors = count * factor / 2;
    for (int j = stages - 1; j >= 0; --j)
    {
#if defined(__x86_64__)
        if (avx2)
            OversamplingAvx2::downStageTwo(set.a, a.down_[j], inA, b.down_[j], inB, vectors);
        else
#endif
            downStageTwo(set, a.down_[j], inA, b.down_[j], inB, vectors);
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
    if (count <= 0) return;
    const int stages = std::max(stagesFor(factor), 0);
#if defined(__x86_64__)
    if (avx2 && stages > 0)
    {
        // As downsampleTwo of (a, c), the first stage reading b's and d's frames straight
        // from their buffers as the right channels.
        moveDownLanes(b, 0, a, 1, false, stages);
        moveDownLanes(d, 0, c, 1, false, stages);
        const CoefficientSet& set = factor >= 16 ? kLongA : kLongB;
        int vectors = count * factor / 2;
        OversamplingAvx2::downStageTwoMono(set.a, a.down_[stages - 1], inA, inB, c.down_[stages - 1], inC, inD,
                                           vectors);
        for (int j = stages - 2; j >= 0; --j)
        {
            vectors /= 2;
            OversamplingAvx2::downStageTwo(set.a, a.down_[j], inA, c.down_[j], inC, vectors);
        }
        const float gain = 1.0f / static_cast<float>(factor);
        deinterleave(outA, outB, inA, count, gain);
        deinterleave(outC, outD, inC, count, gain);
        moveDownLanes(a, 1, b, 0, true, stages);
        moveDownLanes(c, 1, d, 0, true, stages);
        return;
    }
#endif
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
    downsampleTwo(a, outA, outB, inA, c, outC, outD, inC, count, factor, avx2);
    moveDownLanes(a, 1, b, 0, true, stages);
    moveDownLanes(c, 1, d, 0, true, stages);
}
