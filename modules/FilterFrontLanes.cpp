#include "modules/FilterFrontLanes.h"

#include "modules/SvfSimd.h"

namespace SvfSimd
{
// FilterFrontLanes' lane helpers on SSE2 registers, beside the register type where the
// front's template looks for them.
static F4 bendWhere(F4 stabilized, F4 rr, F4 threshold, F4 bend)
{
    const __m128 bends =
        _mm_and_ps(_mm_cmpneq_ps(stabilized.v, _mm_setzero_ps()), _mm_cmpge_ps(rr.v, threshold.v));
    return _mm_and_ps(bends, bend.v);
}

static F4 selectGreater(F4 a, F4 b, F4 x, F4 y)
{
    const __m128 m = _mm_cmpgt_ps(a.v, b.v);
    return _mm_or_ps(_mm_and_ps(m, x.v), _mm_andnot_ps(m, y.v));
}

static std::uint32_t movedLanes(F4 a, F4 lastA, F4 b, F4 lastB, F4 c, F4 lastC)
{
    const __m128 moved = _mm_or_ps(_mm_or_ps(_mm_cmpneq_ps(a.v, lastA.v), _mm_cmpneq_ps(b.v, lastB.v)),
                                   _mm_cmpneq_ps(c.v, lastC.v));
    return static_cast<std::uint32_t>(_mm_movemask_ps(moved));
}
} // namespace SvfSimd

std::uint32_t stepFilterFrontSse2(FilterFrontLanes& a, int registers, int at)
{
    std::uint32_t changed = 0;
    for (int r = 0; r < registers; ++r)
        changed |= stepFilterFront<SvfSimd::F4>(a, 4 * r, at);
    return changed;
}

void holdFrontNoteSse2(FilterFrontLanes& a, int registers)
{
    for (int r = 0; r < registers; ++r)
        holdFrontNote<SvfSimd::F4>(a, 4 * r);
}

void ringFilterFrontSse2(FilterFrontLanes& a, int registers)
{
    for (int r = 0; r < registers; ++r)
        ringFilterFront<SvfSimd::F4>(a, 4 * r);
}

void mixFilterFrontSse2(FilterFrontLanes& a, int registers)
{
    for (int r = 0; r < registers; ++r)
        mixFilterFront<SvfSimd::F4>(a, 4 * r);
}

void mixAheadSse2(FilterFrontLanes& a, int registers, int at, bool ring, float* mix, float* fm)
{
    for (int r = 0; r < registers; ++r)
    {
        stepFilterSources<SvfSimd::F4>(a, 4 * r, at, fm);
        if (ring) ringFilterFront<SvfSimd::F4>(a, 4 * r);
        sourceMix<SvfSimd::F4>(a, 4 * r).store(mix + 4 * r);
    }
}

std::uint32_t stepFilterFeedbackSse2(FilterFrontLanes& a, int registers, const float* fm)
{
    std::uint32_t changed = 0;
    for (int r = 0; r < registers; ++r)
        changed |= stepFilterFeedback<SvfSimd::F4>(a, 4 * r, fm);
    return changed;
}
