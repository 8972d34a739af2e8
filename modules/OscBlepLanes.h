#pragma once

// The band-limited oscillator's phase helpers: the scalar forms, and the same helpers on a
// register of lanes written once as templates over the register type R (Simd.h's F4 in
// SarvoPro_OscBlep.cpp, SimdAvx2.h's F8 in SarvoPro_OscBlepAvx2.cpp). Each lane takes the
// scalar helper's operations in the same order, so every lane gives the scalar answer bit
// for bit on every width. Internal linkage: the file built with AVX2 gets its own copy of
// each, and no AVX code can stand in for the rest of the program's.

#include <cmath>
#include <cstdint>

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
    alignas(32) float lanes[R::kLanes];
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
