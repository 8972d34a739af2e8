// The band-limited oscillator's residual adds eight ring slots at a time on one AVX register,
// and a row's steps go eight at a time while they wrap nowhere and cross nothing.
// This file alone is built with AVX2 (see modules/CMakeLists.txt); the oscillator calls it only
// while the AVX2 path is in use. Each slot takes the operations of the SSE2 loop in the same
// order (no fused multiply-add), so both paths give the same bits.
#include "modules/SarvoPro_OscBlep.h"

#if defined(__AVX2__)
#include <cmath>
#include <cstdint>
#include <immintrin.h>
#include <type_traits>

#include "modules/OscBlepLanes.h"
#include "modules/simd/SimdAvx2.h"

void SarvoPro_OscBlep::addResidualRunAvx2(float* ring, const float* t0, const float* t1, float a0, float a1,
                                          int count)
{
    OscBlepLanes::addResidualRunLanes<F8>(ring, t0, t1, a0, a1, count);
}

int SarvoPro_OscBlep::fmIncrementsAvx2(const float* pitch, const float* depth, float heldDepth, const float* source,
                                       float sourceGain, float* out, int count, float invRate)
{
    const F8 inv(invRate), held(heldDepth), gain(sourceGain);
    int k = 0;
    for (; k + 8 <= count; k += 8)
        OscBlepLanes::fmIncrementLanes(depth ? F8::loadUnaligned(depth + k) : held, F8::loadUnaligned(source + k), gain,
                                       F8::loadUnaligned(pitch + k), inv)
            .storeUnaligned(out + k);
    return k;
}

namespace
{
// OscBlepLanes' helpers on eight lanes.
inline __m256 fracLanes(__m256 y)
{
    return OscBlepLanes::fracLanes(F8(y)).v;
}

inline __m256 polySineLanes(__m256 u)
{
    return OscBlepLanes::polySineLanes(F8(u)).v;
}

inline __m256i gridWrapsLanes(__m256 u0, __m256 u1, __m256 distance)
{
    return OscBlepLanes::gridWrapsLanes(F8(u0), F8(u1), F8(distance)).v;
}

inline __m256 gridCrossesLanes(__m256 u0, __m256 u1, __m256 distance)
{
    return OscBlepLanes::gridCrossesLanes(F8(u0), F8(u1), F8(distance)).v;
}

// The lanes [carried, e0, ..., e6]: each step starts where the one before it ended.
inline __m256 startsOf(__m256 ends, float carried)
{
    const __m256 shifted = _mm256_permutevar8x32_ps(ends, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
    return _mm256_blend_ps(shifted, _mm256_set1_ps(carried), 1);
}
} // namespace

template <unsigned M>
int SarvoPro_OscBlep::fastRunAvx2(FastRun& run, float* ring, const float* frequencies, const float* widths,
                                  float* out, int count)
{
    enum
    {
        kSine,
        kTriangle,
        kSaw,
        kPulse
    };
    // A component's bit in the set is 1 << its position; the set of any components tests the
    // levels the caller found.
    auto on = [&](int q) { return M == kAnyWaveform ? run.on[q] : ((M >> q) & 1u) != 0; };
    // The crossing tests below read a step's start from the phase before it, which must then
    // lie in the cycle as every phase a step leaves does.
    if (!(run.phase >= 0.0f && run.phase < 1.0f)) return 0;
    constexpr std::uint32_t kLast = kRingSize - 8;
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f), minusOne = _mm256_set1_ps(-1.0f), two = _mm256_set1_ps(2.0f);
    const __m256 ratio = _mm256_set1_ps(run.ratio), limit = _mm256_set1_ps(run.limit);
    const __m256 direction = _mm256_set1_ps(run.direction);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256i zeroI = _mm256_setzero_si256();
    const __m256i later = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    float ph = run.phase;
    std::uint32_t w = run.writeIndex;
    // A component whose offset lies in [0, 1) stands at frac(y) of y = phase + offset in [0, 2)
    // (no step here wraps, and the sum cannot round up to 2): y itself, or y - 1 from 1 on,
    // where fracLanes takes the same select. A step from y0 to y1 then crosses
    // the saw's and the pulse's wrap exactly where 1 lies between them (y0 < 1 <= y1 forward,
    // y1 < 1 <= y0 backward), and the triangle's corners where floor(2 y) changes: the
    // counts of the blocks of four come out as 1 or 0 there, up to rounding far below a half.
    // Other offsets take those counts as the blocks of four find them, from the positions of
    // the last block kept, one lane on ([e7, e0, ..., e6]): lane 0 is where the next block's
    // first step starts.
    bool inCycleAt[4];
    bool anyOutside = false, allInCycle = true;
    for (int q = 0; q < 4; ++q)
    {
        inCycleAt[q] = run.offset[q] >= 0.0f && run.offset[q] < 1.0f;
        if (on(q) && !inCycleAt[q])
        {
            allInCycle = false;
            if (q != kSine) anyOutside = true;
        }
    }
    __m256 turned[4];
    for (int q = 0; q < 4; ++q)
        turned[q] = _mm256_set1_ps(run.start[q]);
    __m256 turnedWidths = _mm256_set1_ps(run.previousWidth);
    // The lanes [previous e7, e0, ..., e6] from this block's ends, turned one lane on.
    auto startsFrom = [](__m256 turnedEnds, __m256 previous) { return _mm256_blend_ps(turnedEnds, previous, 1); };
    // y - 1 from 1 on: y - 0 is y itself, so the difference is the select's answer.
    auto inside = [&](__m256 y, __m256 above) { return _mm256_sub_ps(y, _mm256_and_ps(above, one)); };
    // The state the steps carry stays in locals (a store into the ring or the output could
    // reach `run`).
    float lastIncrement = run.increment, lastWidth = run.previousWidth;
    int k = 0;
    // The loop for offsets all in [0, 1) (the usual case) has no other code in it.
    auto steps = [&](auto allTag) __attribute__((always_inline))
    {
        constexpr bool kAll = decltype(allTag)::value;
        auto inCycle = [&](int q) { return kAll || inCycleAt[q]; };
        for (; k + 8 <= count; k += 8)
        {
            const std::uint32_t r = (w - kLookAhead) & (kRingSize - 1);
            const __m256 f = _mm256_and_ps(_mm256_mul_ps(_mm256_loadu_ps(frequencies + k), ratio), magnitude);
            const __m256 c = _mm256_mul_ps(_mm256_min_ps(f, limit), direction);
            // The phases one after the other, as the steps add them.
            alignas(32) float incs[8];
            _mm256_store_ps(incs, c);
            const float c0 = ph + incs[0], c1 = c0 + incs[1], c2 = c1 + incs[2], c3 = c2 + incs[3];
            const float c4 = c3 + incs[4], c5 = c4 + incs[5], c6 = c5 + incs[6], c7 = c6 + incs[7];
            const __m256 b = _mm256_setr_ps(c0, c1, c2, c3, c4, c5, c6, c7);
            const __m256 inCycleLanes =
                _mm256_and_ps(_mm256_cmp_ps(b, zero, _CMP_GE_OQ), _mm256_cmp_ps(b, one, _CMP_LT_OQ));
            if (_mm256_movemask_ps(inCycleLanes) != 0xFF) break;
            const __m256 a = startsOf(b, ph);
            // For the offsets outside [0, 1): no step wraps, so the wraps' term is sign x 0,
            // added as the blocks of four add it.
            __m256 forward = zero, moving = zero, distance = zero;
            if (!kAll && anyOutside)
            {
                forward = _mm256_cmp_ps(c, zero, _CMP_GT_OQ);
                const __m256 sign = _mm256_blendv_ps(minusOne, one, forward);
                moving = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), c), zero, _CMP_GT_OQ);
                distance = _mm256_add_ps(_mm256_sub_ps(b, a), _mm256_mul_ps(sign, _mm256_cvtepi32_ps(zeroI)));
            }
            const __m256 w8 = _mm256_loadu_ps(widths + k);
            __m256 value = zero, crossed = zero;
            __m256 ends[4] = {zero, zero, zero, zero};
            if (on(kSine))
            {
                const __m256 y = _mm256_add_ps(b, _mm256_set1_ps(run.offset[kSine]));
                const __m256 u =
                    inCycle(kSine) ? inside(y, _mm256_cmp_ps(y, one, _CMP_GE_OQ)) : fracLanes(y);
                value =
                    _mm256_add_ps(value, _mm256_mul_ps(_mm256_set1_ps(run.amplitude[kSine]), polySineLanes(u)));
            }
            if (on(kSaw))
            {
                const __m256 offset = _mm256_set1_ps(run.offset[kSaw]);
                const __m256 y = _mm256_add_ps(b, offset);
                __m256 u;
                if (inCycle(kSaw))
                {
                    const __m256 above = _mm256_cmp_ps(y, one, _CMP_GE_OQ);
                    u = inside(y, above);
                    const __m256 before = _mm256_cmp_ps(_mm256_add_ps(a, offset), one, _CMP_GE_OQ);
                    crossed = _mm256_or_ps(crossed, _mm256_xor_ps(above, before));
                }
                else
                {
                    u = fracLanes(y);
                    ends[kSaw] = _mm256_permutevar8x32_ps(u, later);
                    const __m256 u0 = startsFrom(ends[kSaw], turned[kSaw]);
                    crossed = _mm256_or_ps(crossed, _mm256_and_ps(moving, gridCrossesLanes(u0, u, distance)));
                }
                value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_set1_ps(run.amplitude[kSaw]),
                                                           _mm256_sub_ps(_mm256_mul_ps(two, u), one)));
            }
            __m256 widthsTurned = zero;
            if (on(kPulse))
            {
                const __m256 offset = _mm256_set1_ps(run.offset[kPulse]);
                const __m256 y = _mm256_add_ps(b, offset);
                __m256 u, u0, wraps;
                if (inCycle(kPulse))
                {
                    const __m256 above = _mm256_cmp_ps(y, one, _CMP_GE_OQ);
                    u = inside(y, above);
                    const __m256 y0 = _mm256_add_ps(a, offset);
                    const __m256 before = _mm256_cmp_ps(y0, one, _CMP_GE_OQ);
                    u0 = inside(y0, before);
                    wraps = _mm256_xor_ps(above, before);
                }
                else
                {
                    u = fracLanes(y);
                    ends[kPulse] = _mm256_permutevar8x32_ps(u, later);
                    u0 = startsFrom(ends[kPulse], turned[kPulse]);
                    wraps = gridCrossesLanes(u0, u, distance);
                }
                widthsTurned = _mm256_permutevar8x32_ps(w8, later);
                const __m256 before = startsFrom(widthsTurned, turnedWidths);
                const __m256 high = _mm256_cmp_ps(w8, u, _CMP_GT_OQ);
                const __m256 edge = _mm256_xor_ps(_mm256_cmp_ps(before, u0, _CMP_GT_OQ), high);
                crossed = _mm256_or_ps(crossed, _mm256_or_ps(edge, wraps));
                // +1 where high, -1 elsewhere: the two differ in the sign bit alone.
                const __m256 level = _mm256_xor_ps(minusOne, _mm256_and_ps(high, _mm256_set1_ps(-0.0f)));
                const __m256 shift = _mm256_sub_ps(_mm256_mul_ps(two, w8), one);
                value = _mm256_add_ps(
                    value, _mm256_mul_ps(_mm256_set1_ps(run.amplitude[kPulse]), _mm256_sub_ps(level, shift)));
            }
            if (on(kTriangle))
            {
                const __m256 offset = _mm256_set1_ps(run.offset[kTriangle]);
                const __m256 y = _mm256_add_ps(b, offset);
                __m256 u;
                if (inCycle(kTriangle))
                {
                    u = inside(y, _mm256_cmp_ps(y, one, _CMP_GE_OQ));
                    // floor(2 y) at both ends (2 y is exact and lies in [0, 4)).
                    const __m256 y0 = _mm256_add_ps(a, offset);
                    const __m256i q0 = _mm256_cvttps_epi32(_mm256_add_ps(y0, y0));
                    const __m256i q1 = _mm256_cvttps_epi32(_mm256_add_ps(y, y));
                    crossed = _mm256_or_ps(
                        crossed, _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(q0, q1)),
                                                  _mm256_castsi256_ps(_mm256_set1_epi32(-1))));
                }
                else
                {
                    u = fracLanes(y);
                    ends[kTriangle] = _mm256_permutevar8x32_ps(u, later);
                    const __m256 u0 = startsFrom(ends[kTriangle], turned[kTriangle]);
                    const __m256i n = gridWrapsLanes(u0, u, distance);
                    const __m256i h0 = _mm256_cvttps_epi32(_mm256_mul_ps(two, u0));
                    const __m256i h1 = _mm256_cvttps_epi32(_mm256_mul_ps(two, u));
                    const __m256i n2 = _mm256_add_epi32(n, n);
                    const __m256i oneI = _mm256_set1_epi32(1);
                    // forward: h0 + 1 <= 2n + h1; backward: h0 >= h1 + 1 - 2n
                    const __m256i up = _mm256_cmpgt_epi32(_mm256_add_epi32(h0, oneI), _mm256_add_epi32(n2, h1));
                    const __m256i down = _mm256_cmpgt_epi32(_mm256_sub_epi32(_mm256_add_epi32(h1, oneI), n2), h0);
                    const __m256 corners = _mm256_andnot_ps(
                        _mm256_blendv_ps(_mm256_castsi256_ps(down), _mm256_castsi256_ps(up), forward), moving);
                    crossed = _mm256_or_ps(crossed, corners);
                }
                const __m256 four = _mm256_set1_ps(4.0f);
                const __m256 low = _mm256_sub_ps(_mm256_mul_ps(four, u), one);
                const __m256 high = _mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_mul_ps(four, u));
                value = _mm256_add_ps(
                    value,
                    _mm256_mul_ps(_mm256_set1_ps(run.amplitude[kTriangle]),
                                  _mm256_blendv_ps(high, low, _mm256_cmp_ps(u, _mm256_set1_ps(0.5f), _CMP_LT_OQ))));
            }
            // A step that crosses something takes its corrections first: the blocks of four do it.
            if (_mm256_movemask_ps(crossed) != 0) break;
            // The write slots and the read slots of the eight steps are apart (kLookAhead), so
            // the order of the slots does not matter.
            if (w <= kLast && r <= kLast)
            {
                _mm256_storeu_ps(ring + w, _mm256_add_ps(_mm256_loadu_ps(ring + w), value));
                _mm256_storeu_ps(out + k, _mm256_loadu_ps(ring + r));
                _mm256_storeu_ps(ring + r, zero);
            }
            else
            {
                // One run of eight slots passes the ring's end: slot by slot.
                alignas(32) float values[8];
                _mm256_store_ps(values, value);
                for (std::uint32_t j = 0; j < 8; ++j)
                {
                    ring[(w + j) & (kRingSize - 1)] += values[j];
                    out[k + static_cast<int>(j)] = ring[(r + j) & (kRingSize - 1)];
                    ring[(r + j) & (kRingSize - 1)] = 0.0f;
                }
            }
            w = (w + 8) & (kRingSize - 1);
            ph = c7;
            lastIncrement = incs[7];
            for (int q = kTriangle; q < 4; ++q)
                if (on(q) && !inCycle(q)) turned[q] = ends[q];
            if (on(kPulse))
                turnedWidths = widthsTurned;
            else
                lastWidth = widths[k + 7];
        }
    };
    if (allInCycle)
        steps(std::true_type{});
    else
        steps(std::false_type{});
    run.increment = lastIncrement;
    run.previousWidth = lastWidth;
    if (k > 0)
        for (int q = 0; q < 4; ++q)
        {
            if (!on(q)) continue;
            if (q != kSine && !inCycleAt[q])
                run.start[q] = _mm256_cvtss_f32(turned[q]);
            else
            {
                // The last step's position, as its lane found it.
                const __m256 y = _mm256_add_ps(_mm256_set1_ps(ph), _mm256_set1_ps(run.offset[q]));
                run.start[q] = _mm256_cvtss_f32(inCycleAt[q] ? inside(y, _mm256_cmp_ps(y, one, _CMP_GE_OQ))
                                                           : fracLanes(y));
            }
        }
    if (on(kPulse)) run.previousWidth = _mm256_cvtss_f32(turnedWidths);
    run.phase = ph;
    run.writeIndex = w;
    return k;
}
#else
// Built without AVX2 (another processor family): the plain loop serves.
void SarvoPro_OscBlep::addResidualRunAvx2(float* ring, const float* t0, const float* t1, float a0, float a1,
                                          int count)
{
    for (int k = 0; k < count; ++k)
        ring[k] += a0 * t0[k] + a1 * t1[k];
}

int SarvoPro_OscBlep::fmIncrementsAvx2(const float*, const float*, float, const float*, float, float*, int, float)
{
    return 0;
}

// Only the x86-64 build compiles this file with AVX2, and only there can the AVX2 path be
// chosen: elsewhere no step is taken here and the blocks of four take them all.
template <unsigned M>
int SarvoPro_OscBlep::fastRunAvx2(FastRun&, float*, const float*, const float*, float*, int)
{
    return 0;
}
#endif

// The sets of components the rows have code for (see forSoundingWaveforms).
template int SarvoPro_OscBlep::fastRunAvx2<0>(FastRun&, float*, const float*, const float*, float*, int);
template int SarvoPro_OscBlep::fastRunAvx2<1>(FastRun&, float*, const float*, const float*, float*, int);
template int SarvoPro_OscBlep::fastRunAvx2<2>(FastRun&, float*, const float*, const float*, float*, int);
template int SarvoPro_OscBlep::fastRunAvx2<4>(FastRun&, float*, const float*, const float*, float*, int);
template int SarvoPro_OscBlep::fastRunAvx2<8>(FastRun&, float*, const float*, const float*, float*, int);
template int SarvoPro_OscBlep::fastRunAvx2<3>(FastRun&, float*, const float*, const float*, float*, int);
template int SarvoPro_OscBlep::fastRunAvx2<6>(FastRun&, float*, const float*, const float*, float*, int);
template int SarvoPro_OscBlep::fastRunAvx2<12>(FastRun&, float*, const float*, const float*, float*, int);
template int SarvoPro_OscBlep::fastRunAvx2<SarvoPro_OscBlep::kAnyWaveform>(FastRun&, float*, const float*,
                                                                             const float*, float*, int);
