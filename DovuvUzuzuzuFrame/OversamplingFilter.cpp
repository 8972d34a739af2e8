#include "DovuvUzuzuzuFrame/OversamplingFilter.h"

#include "ObjectLibrary/AM_STD_Log.h"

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
// one SSE register (the same multiply, subtract and add per lane as scalar code).
inline void runChain(const CoefficientSet& set, StageState& s, float* vec)
{
    __m128 x = _mm_loadu_ps(vec);
    __m128 prevIn = _mm_loadu_ps(s.x1.v);
    _mm_storeu_ps(s.x1.v, x);
    for (int i = 0; i < set.sections; ++i)
    {
        const __m128 yPrev = _mm_loadu_ps(s.y[i].v);
        const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(set.a[i].v), _mm_sub_ps(x, yPrev)), prevIn);
        prevIn = yPrev;
        _mm_storeu_ps(s.y[i].v, y);
        x = y;
    }
    _mm_storeu_ps(vec, x);
}

// m frames at buf[0, 2m) become 2m frames at buf[0, 4m). Each frame is first widened into
// a vector (L, R, L, R), back to front so the widening works in place; the chains then run
// forward over the vectors, and each vector is already two output frames.
void upStage(const CoefficientSet& set, StageState& s, float* buf, int m)
{
    for (int k = m - 1; k >= 0; --k)
    {
        const float l = buf[2 * k], r = buf[2 * k + 1];
        buf[4 * k] = l;
        buf[4 * k + 1] = r;
        buf[4 * k + 2] = l;
        buf[4 * k + 3] = r;
    }
    for (int k = 0; k < m; ++k)
        runChain(set, s, buf + 4 * k);
}

// 2m frames (m vectors) at buf[0, 4m) become m frames at buf[0, 2m): frame k is the path-0
// result of vector k plus the path-1 result of vector k - 1.
void downStage(const CoefficientSet& set, StageState& s, float* buf, int m)
{
    for (int k = 0; k < m; ++k)
    {
        float* vec = buf + 4 * k;
        runChain(set, s, vec);
        const float l = vec[0] + s.carry[0];
        const float r = vec[1] + s.carry[1];
        s.carry[0] = vec[2];
        s.carry[1] = vec[3];
        buf[2 * k] = l;
        buf[2 * k + 1] = r;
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
    for (int k = 0; k < count; ++k)
    {
        out[2 * k] = left[k];
        out[2 * k + 1] = right[k];
    }
    if (factor == 1)
        return;
    const CoefficientSet& set = factor >= 16 ? kLongA : kShort;
    int frames = count;
    for (int j = 0; j < stages; ++j)
    {
        upStage(set, up_[j], out, frames);
        frames *= 2;
    }
}

void OversamplingFilter::downsample_DeInterleave(float* left, float* right, float* in, int count, int factor)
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
            downStage(set, down_[j], in, vectors);
            vectors /= 2;
        }
        gain = 1.0f / static_cast<float>(factor);
    }
    for (int k = 0; k < count; ++k)
    {
        left[k] = in[2 * k] * gain;
        right[k] = in[2 * k + 1] * gain;
    }
}
