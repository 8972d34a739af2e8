// The band-limited oscillator's residual adds eight ring slots at a time on one AVX register,
// and a row's steps go eight at a time while they wrap nowhere and cross nothing.
// This file alone is built with AVX2 (see modules/CMakeLists.txt); the oscillator calls it only
// while the AVX2 path is in use. The steps' kernels are OscBlepLanes' templates, instantiated
// here on F8 and in SarvoPro_OscBlep.cpp on F4 (no fused multiply-add), so both paths give
// the same bits.
#include "modules/SarvoPro_OscBlep.h"

#if defined(__AVX2__)
#include <cstdint>
#include <type_traits>

#include "modules/OscBlepLanes.h"
#include "simd/SimdAvx2.h"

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

// The runs of eight take only the blocks of four's still case: they stop at the first block
// that wraps or crosses something, and the blocks of four take it with its corrections. The
// values and crossings come from the same kernel (OscBlepLanes::blockLanes).
template <unsigned M>
int SarvoPro_OscBlep::fastRunAvx2(FastRun& run, float* ring, const float* frequencies, const float* widths,
                                  float* out, int count)
{
    // A component's bit in the set is 1 << its position; the set of any components tests the
    // levels the caller found.
    auto on = [&](int q) { return M == kAnyWaveform ? run.on[q] : ((M >> q) & 1u) != 0; };
    // The crossing tests read a step's start from the phase before it, which must then lie
    // in the cycle as every phase a step leaves does.
    if (!(run.phase >= 0.0f && run.phase < 1.0f)) return 0;
    constexpr std::uint32_t kLast = kRingSize - 8;
    // Only the sounding components are read (the set is a constant for most rows).
    OscBlepLanes::BlockRow row = {{on(0), on(1), on(2), on(3)}, {}, {}};
    bool inCycleAt[4] = {true, true, true, true};
    bool allInCycle = true;
    for (int q = 0; q < 4; ++q)
        if (row.on[q])
        {
            row.offset[q] = run.offset[q];
            row.amplitude[q] = run.amplitude[q];
            inCycleAt[q] = run.offset[q] >= 0.0f && run.offset[q] < 1.0f;
            if (!inCycleAt[q]) allInCycle = false;
        }
    const F8 ratio(run.ratio), limit(run.limit), direction(run.direction);
    // The state the steps carry stays in locals (a store into the ring or the output could
    // reach `run`).
    float ph = run.phase;
    std::uint32_t w = run.writeIndex;
    float lastIncrement = run.increment;
    // The positions and the pulse width at the step before a block, in the last lane of the
    // block before's registers (broadcasts at the start).
    F8 before[4];
    for (int q = 0; q < 4; ++q)
        if (row.on[q]) before[q] = F8(run.start[q]);
    F8 widthsBefore(run.previousWidth);
    int k = 0;
    // The loop for offsets all in [0, 1) (the usual case) has no other code in it.
    auto steps = [&](auto allTag) __attribute__((always_inline))
    {
        constexpr bool kAll = decltype(allTag)::value;
        // Every block here is still and starts from a phase in [0, 1).
        const bool plain[4] = {kAll || inCycleAt[0], kAll || inCycleAt[1], kAll || inCycleAt[2],
                               kAll || inCycleAt[3]};
        for (; k + 8 <= count; k += 8)
        {
            const std::uint32_t r = (w - kLookAhead) & (kRingSize - 1);
            const F8 c = OscBlepLanes::blockIncrements(frequencies + k, ratio, limit, direction);
            alignas(32) float incs[8];
            c.store(incs);
            float end = ph;
            const F8 b = OscBlepLanes::phaseLanes<F8>(end, incs);
            if (!OscBlepLanes::allInCycle(b)) break;
            const F8 w8 = F8::loadUnaligned(widths + k);
            const OscBlepLanes::BlockFound<F8> found =
                OscBlepLanes::blockLanes(row, plain, shiftedIn(b, ph), b, c, I8(0u), w8, widthsBefore, before);
            // A step that crosses something takes its corrections first: the blocks of four do it.
            if (laneBits(found.crossed) != 0) break;
            // The write slots and the read slots of the eight steps are apart (kLookAhead), so
            // the order of the slots does not matter.
            if (w <= kLast && r <= kLast)
            {
                (F8::loadUnaligned(ring + w) + found.value).storeUnaligned(ring + w);
                F8::loadUnaligned(ring + r).storeUnaligned(out + k);
                F8(0.0f).storeUnaligned(ring + r);
            }
            else
            {
                // One run of eight slots passes the ring's end: slot by slot.
                alignas(32) float values[8];
                found.value.store(values);
                for (std::uint32_t j = 0; j < 8; ++j)
                {
                    ring[(w + j) & (kRingSize - 1)] += values[j];
                    out[k + static_cast<int>(j)] = ring[(r + j) & (kRingSize - 1)];
                    ring[(r + j) & (kRingSize - 1)] = 0.0f;
                }
            }
            w = (w + 8) & (kRingSize - 1);
            ph = end;
            lastIncrement = incs[7];
            widthsBefore = w8;
            // Plain positions are found afresh from the phases; only the others carry theirs.
            for (int q = 0; q < 4; ++q)
                if (row.on[q] && !plain[q]) before[q] = found.ends[q];
        }
    };
    if (allInCycle)
        steps(std::true_type{});
    else
        steps(std::false_type{});
    run.increment = lastIncrement;
    run.previousWidth = lastLane(widthsBefore);
    if (k > 0)
        for (int q = 0; q < 4; ++q)
        {
            if (!row.on[q]) continue;
            // A plain position at the last step's end, as its lane found it (y - 1 from 1 on).
            const float y = ph + row.offset[q];
            run.start[q] = inCycleAt[q] ? (y >= 1.0f ? y - 1.0f : y - 0.0f) : lastLane(before[q]);
        }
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
