#include "modules/FilterFrontLanes.h"

#include "modules/SvfSimd.h"

namespace Simd
{
// FilterFrontLanes' lane helpers on SSE2 registers, beside the register type where the
// front's template looks for them.
static F4 bendWhere(F4 stabilized, F4 rr, F4 threshold, F4 bend)
{
    const F4 bends = andBits(notEqual(stabilized, F4(0.0f)), greaterEqual(rr, threshold));
    return andBits(bends, bend);
}

static F4 selectGreater(F4 a, F4 b, F4 x, F4 y)
{
    return select(greater(a, b), x, y);
}

static F4 keepGreater(F4 a, F4 b, F4 x)
{
    return andBits(greater(a, b), x);
}

static std::uint32_t movedLanes(F4 a, F4 lastA, F4 b, F4 lastB, F4 c, F4 lastC)
{
    const F4 moved = orBits(orBits(notEqual(a, lastA), notEqual(b, lastB)), notEqual(c, lastC));
    return static_cast<std::uint32_t>(laneBits(moved));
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
        using Simd::F4;
        F4 r0 = F4::loadUnaligned(up[0]), r1 = F4::loadUnaligned(up[1]), r2 = F4::loadUnaligned(up[2]),
           r3 = F4::loadUnaligned(up[3]);
        _MM_TRANSPOSE4_PS(r0.v, r1.v, r2.v, r3.v);
        float* second = first + 4 * F::kLanes;
        r0.store(first + row * F::kLanes);
        r1.store(first + (row + 1) * F::kLanes);
        r2.store(second + row * F::kLanes);
        r3.store(second + (row + 1) * F::kLanes);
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
