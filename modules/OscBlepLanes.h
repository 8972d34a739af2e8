#pragma once

// The band-limited oscillator's phase helpers: the scalar forms, and the same helpers on a
// register of lanes written once as templates over the register type R (Simd.h's F4 in
// SarvoPro_OscBlep.cpp, SimdAvx2.h's F8 in SarvoPro_OscBlepAvx2.cpp). Each lane takes the
// scalar helper's operations in the same order, so every lane gives the scalar answer bit
// for bit on every width. blockLanes holds a block of steps' waveform values and crossings:
// the SSE2 blocks of four and the AVX2 runs of eight both call it, so that part of the step
// has one source. Internal linkage: the file built with AVX2 gets its own copy of
// each, and no AVX code can stand in for the rest of the program's.

#include <cmath>
#include <cstdint>
#include <utility>

namespace
{
namespace OscBlepLanes
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// floor for the phase arithmetic: phases and their sums stay far inside the int range, and
// the plain conversion avoids a library call per component per sample.
inline float floorOf(float y)
{
    if (!(std::fabs(y) < 8388608.0f)) return y; // already whole (or not a number)
    const float t = static_cast<float>(static_cast<std::int32_t>(y));
    return t > y ? t - 1.0f : t;
}

inline float frac(float y)
{
    // A phase plus an offset lies in [0, 2), where the whole part is 0 or 1 and the
    // subtraction is exact: the same answer as the general case below, with no conversions.
    if (y >= 0.0f && y < 2.0f) return y >= 1.0f ? y - 1.0f : y;
    const float r = y - floorOf(y);
    return r < 1.0f ? r : 0.0f; // y a hair below an integer can round up to 1
}

// frac of each lane; a lane outside [0, 2) takes the scalar frac.
template <class R>
inline R fracLanes(R y)
{
    const R one(1.0f);
    const R inside = andBits(greaterEqual(y, R(0.0f)), less(y, R(2.0f)));
    const R r = select(greaterEqual(y, one), y - one, y);
    if (allLanes(inside)) return r;
    alignas(R) float lanes[R::kLanes];
    y.store(lanes);
    for (float& v : lanes)
        v = frac(v);
    return R::load(lanes);
}

// The sine over one cycle by a 9th-order odd polynomial after folding into +-pi/2, as
// polySine: u - 1 from 0.5 on (u - 0 is u itself).
template <class R>
inline R polySineLanes(R u)
{
    const R x = u - andBits(greaterEqual(u, R(0.5f)), R(1.0f));
    R r = R(kTwoPi) * x;
    const R above = greater(r, R(kHalfPi));
    const R below = less(r, R(-kHalfPi));
    r = select(above, R(kPi) - r, select(below, R(-kPi) - r, r));
    const R r2 = r * r;
    R q = R(0.0001984127f) - r2 * R(2.7557319e-6f);
    q = R(0.008333334f) - r2 * q;
    q = R(0.16666667f) - r2 * q;
    q = R(1.0f) - r2 * q;
    return r * q;
}

// gridWraps' count before its clamp at 0, in integer lanes.
template <class R>
inline auto gridCountLanes(R u0, R u1, R distance)
{
    const R ahead = (u0 + distance) - u1;
    const R behind = u1 - (u0 + distance);
    const R k = select(greaterEqual(distance, R(0.0f)), ahead, behind);
    return truncate(k + R(0.5f));
}

// gridWraps of each lane.
template <class R>
inline auto gridWrapsLanes(R u0, R u1, R distance)
{
    const auto n = gridCountLanes(u0, u1, distance);
    using I = decltype(n);
    return n & greater(n, I(0u));
}

// The lanes where gridWrapsLanes answers more than 0: its count before the clamp is above 0.
template <class R>
inline R gridCrossesLanes(R u0, R u1, R distance)
{
    const auto n = gridCountLanes(u0, u1, distance);
    using I = decltype(n);
    return greater(n, I(0u)).bitsAsFloats();
}
// The oscillator's cubic 2^x (SarvoPro_OscSection_Voice::exp2Cubic) on lanes: the exponent
// rounded by the conversion and held to the normal floats (a NaN takes the top), the same
// operations in the same order.
template <class R>
inline R exp2CubicLanes(R x)
{
    const R y = x - R(0.5f);
    auto n = roundToInt(y);
    using I = decltype(n);
    n = select(asInts(less(y, R(127.0f))), n, I(127u));                              // false for NaN and above
    n = select(asInts(greater(y, R(-126.0f))), n, I(static_cast<std::uint32_t>(-126))); // false for NaN and below
    const R r = x - toFloats(n);
    R m = R(0.22449434f) + r * R(0.079440236f);
    m = R(0.69606566f) + r * m;
    m = R(1.0f) + r * m;
    return scaleByExponent(m, n);
}

// pitchToIncrement of each lane's semitones.
template <class R>
inline R incrementLanes(R semitones, R inv)
{
    const R x = (semitones - R(69.0f)) * R(1.0f / 12.0f);
    return (R(440.0f) * exp2CubicLanes(x)) * inv;
}

// The increments of oscillator 2 under frequency modulation by a source (times its gain)
// at a depth: its pitch moved by depth x source x 0.36 semitones.
template <class R>
inline R fmIncrementLanes(R depth, R source, R gain, R pitch, R inv)
{
    return incrementLanes(depth * (source * gain) * R(0.36f) + pitch, inv);
}
// A block of R::kLanes steps of a row, the waveform part both paths share (the blocks of four
// on SSE2, the runs of eight on AVX2). The components in position order: sine, triangle,
// saw, pulse.
struct BlockRow
{
    bool on[4];
    float offset[4];
    float amplitude[4];
};

// What a block finds: its waveform values, the lanes whose steps cross something (and so take
// corrections), and each component's positions at the steps' ends and starts.
template <class R>
struct BlockFound
{
    R value, crossed;
    R ends[4], starts[4];
};

// The increments of a block's steps (they do not depend on the phase): min(f, limit) answers
// f < limit ? f : limit, as the plain step does.
template <class R>
inline R blockIncrements(const float* frequencies, R ratio, R limit, R direction)
{
    return min(abs(R::loadUnaligned(frequencies) * ratio), limit) * direction;
}

// The phases the steps reach one after the other (each depends on the last), as the plain
// steps add them: lane j holds ph + incs[0] + ... + incs[j], and ph ends as the last lane.
// The sums go into the register from where they are computed: single stores read back as one
// register would wait for the stores to land.
template <class R, std::size_t... J>
[[gnu::always_inline]] inline R phaseLanes(float& ph, const float* incs, std::index_sequence<J...>)
{
    float p = ph;
    const float sums[] = {(p = p + incs[J])...}; // in order: a braced list is sequenced
    ph = p;
    return R::ofLanes(sums[J]...);
}
template <class R>
[[gnu::always_inline]] inline R phaseLanes(float& ph, const float* incs)
{
    return phaseLanes<R>(ph, incs, std::make_index_sequence<R::kLanes>{});
}

// Whether every lane's phase lies in [0, 1), where a step answers the sum itself.
template <class R>
inline bool allInCycle(R b)
{
    return allLanes(andBits(greaterEqual(b, R(0.0f)), less(b, R(1.0f))));
}

// The block's values and crossings from the phases a (the steps' starts) and b (their ends),
// which moved over `turns` wraps at increments c. `plain[q]`: component q's positions are
// y - 1 from 1 on, for y = b + offset. That holds where the block wraps nowhere, starts
// from a phase in [0, 1) and the offset lies in [0, 1): y then lies in [0, 2) (the sum
// cannot round up to 2), where fracLanes takes that select, and a step from y0 to y1
// crosses the saw's and the pulse's wrap exactly where 1 lies between them, the triangle's
// corners where floor(2 y) changes (the general counts come out as 1 or 0 there, up to
// rounding far below a half). Other components take the general counts from the distance
// moved. `start` holds the positions where the block's first step starts (read for the
// components that are not plain), `previousWidth`
// the pulse width there: floats, or registers that hold them in their last lane (the block
// before's ends and widths, as shiftedIn takes them). The values add up in the order sine,
// saw, pulse, triangle.
template <class R, class I, class S>
[[gnu::always_inline]] inline BlockFound<R> blockLanes(const BlockRow& row, const bool (&plain)[4], R a, R b,
                                                       R c, I turns, R widths, S previousWidth,
                                                       const S (&start)[4])
{
    const R zero(0.0f), one(1.0f), two(2.0f);
    BlockFound<R> f{zero, zero, {zero, zero, zero, zero}, {zero, zero, zero, zero}};
    R forward = zero, moving = zero, distance = zero;
    if ((row.on[1] && !plain[1]) || (row.on[2] && !plain[2]) || (row.on[3] && !plain[3]))
    {
        forward = greater(c, zero);
        const R sign = select(forward, one, R(-1.0f));
        moving = greater(abs(c), zero);
        distance = (b - a) + sign * toFloats(turns);
    }
    // Component q's positions at the steps' ends (u) and starts (u0), kept in f; plain, y - 1
    // from 1 on (y - 0 is y itself, so the difference is the select's answer).
    // Plain positions at the starts come from a as those at the ends from b: the same bits as
    // the step before's end (a's lanes are the steps before's ends, and a plain block's first
    // step starts where its start position was found the same way), with no value carried from
    // the block before, whose shuffle would lengthen the block's work.
    struct Place
    {
        R y, above, above0, u, u0;
    };
    auto place = [&](int q) __attribute__((always_inline))
    {
        const R offset(row.offset[q]);
        const R y = b + offset;
        const R above = greaterEqual(y, one);
        Place p{y, above, zero, zero, zero};
        if (plain[q])
        {
            const R y0 = a + offset;
            p.above0 = greaterEqual(y0, one);
            p.u = y - andBits(above, one);
            p.u0 = y0 - andBits(p.above0, one);
        }
        else
        {
            p.u = fracLanes(y);
            p.u0 = shiftedIn(p.u, start[q]);
        }
        f.ends[q] = p.u;
        f.starts[q] = p.u0;
        return p;
    };
    // The plain steps that pass a wrap: 1 lies between y0 and y.
    auto plainWraps = [&](const Place& p) __attribute__((always_inline)) { return xorBits(p.above, p.above0); };
    if (row.on[0])
    {
        const Place p = place(0);
        f.value = f.value + R(row.amplitude[0]) * polySineLanes(p.u);
    }
    if (row.on[2])
    {
        const Place p = place(2);
        f.crossed = orBits(f.crossed, plain[2] ? plainWraps(p)
                                               : andBits(moving, gridCrossesLanes(p.u0, p.u, distance)));
        f.value = f.value + R(row.amplitude[2]) * (two * p.u - one);
    }
    if (row.on[3])
    {
        const Place p = place(3);
        const R wraps = plain[3] ? plainWraps(p) : gridCrossesLanes(p.u0, p.u, distance);
        const R before = shiftedIn(widths, previousWidth);
        const R high = greater(widths, p.u);
        const R edge = xorBits(greater(before, p.u0), high);
        f.crossed = orBits(f.crossed, orBits(edge, wraps));
        // +1 where high, -1 elsewhere: the two differ in the sign bit alone.
        const R level = xorBits(R(-1.0f), andBits(high, R(-0.0f)));
        const R shift = two * widths - one;
        f.value = f.value + R(row.amplitude[3]) * (level - shift);
    }
    if (row.on[1])
    {
        const Place p = place(1);
        const R y = p.y, u = p.u, u0 = p.u0;
        const I oneI(1u);
        if (plain[1])
        {
            // floor(2 y) at both ends (2 y is exact and lies in [0, 4)).
            const R y0 = a + R(row.offset[1]);
            const I same = equal(truncate(y0 + y0), truncate(y + y));
            f.crossed = orBits(f.crossed, andNotBits(same.bitsAsFloats(), I(~0u).bitsAsFloats()));
        }
        else
        {
            const I n = gridWrapsLanes(u0, u, distance);
            const I h0 = truncate(two * u0);
            const I h1 = truncate(two * u);
            const I n2 = n + n;
            // forward: h0 + 1 <= 2n + h1; backward: h0 >= h1 + 1 - 2n
            const I up = greater(h0 + oneI, n2 + h1);
            const I down = greater((h1 + oneI) - n2, h0);
            const R corners = andNotBits(select(forward, up.bitsAsFloats(), down.bitsAsFloats()), moving);
            f.crossed = orBits(f.crossed, corners);
        }
        const R four(4.0f);
        const R low = four * u - one;
        const R high = R(3.0f) - four * u;
        f.value = f.value + R(row.amplitude[1]) * select(less(u, R(0.5f)), low, high);
    }
    return f;
}

// ring[k] += a0 t0[k] + a1 t1[k] for k < count, two registers a turn, then one, then the
// last slots: under a mask where R has masked loads and stores (the lanes past the run are
// neither read nor written), one by one where it has not. Every slot the same operations.
template <class R>
inline void addResidualRunLanes(float* ring, const float* t0, const float* t1, float a0, float a1, int count)
{
    constexpr int kLanes = R::kLanes;
    const R w0(a0), w1(a1);
    const auto one = [&](int k)
    {
        const R add = w0 * R::loadUnaligned(t0 + k) + w1 * R::loadUnaligned(t1 + k);
        (R::loadUnaligned(ring + k) + add).storeUnaligned(ring + k);
    };
    int k = 0;
    for (; k + 2 * kLanes <= count; k += 2 * kLanes)
    {
        one(k);
        one(k + kLanes);
    }
    if (k + kLanes <= count)
    {
        one(k);
        k += kLanes;
    }
    if constexpr (requires { R::loadFirst(ring, 1); })
    {
        if (k < count)
        {
            const int n = count - k;
            const R add = w0 * R::loadFirst(t0 + k, n) + w1 * R::loadFirst(t1 + k, n);
            (R::loadFirst(ring + k, n) + add).storeFirst(ring + k, n);
        }
    }
    else
        for (; k < count; ++k)
            ring[k] += a0 * t0[k] + a1 * t1[k];
}
} // namespace OscBlepLanes
} // namespace
