#include "modules/FilterFrontLanes.h"

#include "modules/SvfSimd.h"

namespace Simd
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

static F4 keepGreater(F4 a, F4 b, F4 x)
{
    return _mm_and_ps(_mm_cmpgt_ps(a.v, b.v), x.v);
}

static std::uint32_t movedLanes(F4 a, F4 lastA, F4 b, F4 lastB, F4 c, F4 lastC)
{
    const __m128 moved = _mm_or_ps(_mm_or_ps(_mm_cmpneq_ps(a.v, lastA.v), _mm_cmpneq_ps(b.v, lastB.v)),
                                   _mm_cmpneq_ps(c.v, lastC.v));
    return static_cast<std::uint32_t>(_mm_movemask_ps(moved));
}

// The same helpers on a pair of registers, half by half, for the eight lanes of two cores:
// the front's steps then run once over both halves, and their choices of rows, sources and
// modes are made once.
static F4x2 bendWhere(F4x2 stabilized, F4x2 rr, F4x2 threshold, F4x2 bend)
{
    return {bendWhere(stabilized.lo, rr.lo, threshold.lo, bend.lo),
            bendWhere(stabilized.hi, rr.hi, threshold.hi, bend.hi)};
}

static F4x2 selectGreater(F4x2 a, F4x2 b, F4x2 x, F4x2 y)
{
    return {selectGreater(a.lo, b.lo, x.lo, y.lo), selectGreater(a.hi, b.hi, x.hi, y.hi)};
}

static F4x2 keepGreater(F4x2 a, F4x2 b, F4x2 x)
{
    return {keepGreater(a.lo, b.lo, x.lo), keepGreater(a.hi, b.hi, x.hi)};
}

static std::uint32_t movedLanes(F4x2 a, F4x2 lastA, F4x2 b, F4x2 lastB, F4x2 c, F4x2 lastC)
{
    return movedLanes(a.lo, lastA.lo, b.lo, lastB.lo, c.lo, lastC.lo) |
           movedLanes(a.hi, lastA.hi, b.hi, lastB.hi, c.hi, lastC.hi) << 4;
}
} // namespace Simd

// Two registers (the lanes of two cores) step as one pair of registers, F4's operations
// half by half.
namespace
{
// step(register, first lane) on the front's registers: two as one pair (F4x2), whose steps
// then make their choices of rows, sources and modes once, or each of `registers` alone.
// The lanes' changed bits are ORed.
template <class Step>
inline std::uint32_t onRegisters(int registers, Step step)
{
    if (registers == 2) return step(SvfSimd::F4x2{}, 0);
    std::uint32_t changed = 0;
    for (int r = 0; r < registers; ++r)
        changed |= step(SvfSimd::F4{}, 4 * r);
    return changed;
}
} // namespace

[[gnu::flatten]] std::uint32_t stepFilterFrontSse2(FilterFrontLanes& a, int registers, int at)
{
    return onRegisters(registers, [&]<class R>(R, int b) { return stepFilterFront<R>(a, b, at); });
}

void holdFrontNoteSse2(FilterFrontLanes& a, int registers)
{
    onRegisters(registers,
                [&]<class R>(R, int b)
                {
                    holdFrontNote<R>(a, b);
                    return 0u;
                });
}

[[gnu::flatten]] void ringFilterFrontSse2(FilterFrontLanes& a, int registers)
{
    onRegisters(registers,
                [&]<class R>(R, int b)
                {
                    ringFilterFront<R>(a, b);
                    return 0u;
                });
}

[[gnu::flatten]] void mixFilterFrontSse2(FilterFrontLanes& a, int registers)
{
    onRegisters(registers,
                [&]<class R>(R, int b)
                {
                    mixFilterFront<R>(a, b);
                    return 0u;
                });
}

void turnFrontSources(const FilterFrontLanes& a, int registers, int at, int frames, float* sources)
{
    using F = FilterFrontLanes;
    static_assert(F::kOsc2 == F::kOsc1 + 1 && F::kNoise == F::kSub + 1);
    // Four lanes by two frames of one buffer at a time: each lane's two frames of its two
    // interleaved sources are one register, and a 4 x 4 turn gives the frames' rows.
    const auto turn = [](const float* const* up, float* first, int row)
    {
        __m128 r0 = _mm_loadu_ps(up[0]), r1 = _mm_loadu_ps(up[1]), r2 = _mm_loadu_ps(up[2]),
               r3 = _mm_loadu_ps(up[3]);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        float* second = first + 4 * F::kLanes;
        _mm_store_ps(first + row * F::kLanes, r0);
        _mm_store_ps(first + (row + 1) * F::kLanes, r1);
        _mm_store_ps(second + row * F::kLanes, r2);
        _mm_store_ps(second + (row + 1) * F::kLanes, r3);
    };
    for (int r = 0; r < registers; ++r)
    {
        const int b = 4 * r;
        const float* upA[4] = {a.upA[b] + at, a.upA[b + 1] + at, a.upA[b + 2] + at, a.upA[b + 3] + at};
        const float* upB[4] = {a.upB[b] + at, a.upB[b + 1] + at, a.upB[b + 2] + at, a.upB[b + 3] + at};
        float* to = sources + b;
        for (int j = 0; j < frames; j += 2, to += 8 * F::kLanes)
        {
            turn(upA, to, F::kOsc1);
            turn(upB, to, F::kSub);
            for (int q = 0; q < 4; ++q)
            {
                upA[q] += 4;
                upB[q] += 4;
            }
        }
    }
}

[[gnu::flatten]] void mixAheadSse2(FilterFrontLanes& a, int registers, const float* sources, bool ring,
                                   float* mix, float* fm)
{
    onRegisters(registers,
                [&]<class R>(R, int b)
                {
                    stepFilterSources<R>(a, b, sources, ring, fm).store(mix + b);
                    return 0u;
                });
}

[[gnu::flatten]] std::uint32_t stepFilterFeedbackSse2(FilterFrontLanes& a, int registers, const float* fm)
{
    return onRegisters(registers, [&]<class R>(R, int b) { return stepFilterFeedback<R>(a, b, fm); });
}
