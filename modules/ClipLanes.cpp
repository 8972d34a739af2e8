#include "modules/ClipLanes.h"

#include <bit>
#include <cfloat>
#include <cstdint>

#include "modules/SvfCore.h"
#include "modules/SvfSimd.h"
#include "simd/SimdKernels.h"

namespace Simd
{
// ClipMath's constants as memory operands (see kConstantRows).
static D2 constantOf(ClipMath::K::Index i, const D2*)
{
    return D2::load(ClipMath::kConstantRows.row[i]);
}

// ClipMath::logParts(double) on both lanes: the high words' integer work in 32-bit lanes 0
// and 2, the low words kept as they are. It sits beside the register type, where the
// clipper's templates look for it.
static ClipMath::LogParts<D2, D2> logParts(D2 x)
{
    const I4 bits = asInts(x);
    const I4 high = shiftRightPairs<32>(bits);
    const I4 mantissa = high & I4(0x000fffffu);
    const I4 half = (mantissa + I4(0x95f64u)) & I4(0x100000u);
    const I4 k = (shiftRightSigned<20>(high) - I4(1023u)) + shiftRight<20>(half);
    const I4 scaledHigh = mantissa | (half ^ I4(0x3ff00000u));
    const I4 scaled = shiftLeftPairs<32>(scaledHigh) | (bits & I4::ofLanes(-1, 0, -1, 0));
    const I4 edgeWords = (mantissa - I4(0x6147au)) | (I4(0x6b851u) - mantissa);
    const I4 edge = pick<0, 0, 2, 2>(greater(edgeWords, I4(0u)));
    return {asDoubles(scaled) - constantOf(ClipMath::K::one, nullptr), toDoubles(pick<0, 2, 1, 3>(k)),
            asDoubles(edge)};
}

// The silent shortcut's bit tests: every lane of a, b and c is a zero of either sign.
static bool allZeros(D2 a, D2 b, D2 c)
{
    const I4 magnitude = shiftLeftPairs<1>(asInts(orBits(orBits(a, b), c))); // the sign shifted out
    return allEqual(magnitude, I4(0u));
}

static D2 gatherOf(const double* base, const int* index, const D2*)
{
    return D2::gather(base, index);
}

static void scatterOf(double* base, const int* index, D2 x)
{
    x.scatter(base, index);
}
} // namespace Simd

using SvfSimd::D2;
using Simd::F4;

// Flattened: with the shared register type the lane step's instantiation is no longer
// local to this file, and gcc then left the clipper's formulas as calls (measured 12 % more
// instructions in the lanes than with a private type).
[[gnu::flatten]] void clipLanesSse2(ClipMath::LaneArrays& a, int count)
{
    ClipMath::stepLanes<D2>(a, count, ADAA2::kMinStep);
}

[[gnu::flatten]] void clipAheadSse2(ClipMath::LaneArrays& a, const double* x, double* y, int samples, int count)
{
    ClipMath::stepLanesAhead<D2>(a, x, y, samples, count, ADAA2::kMinStep);
}

void clipMapSse2(int which, const double* x, double* y, int count)
{
    ClipMath::mapLanes<D2>(which, x, y, count);
}

// At rest with zero inputs, the shortcut's (x2 + x) / 2, (m2 + x) / 2 is -0 exactly where x2
// and x are both -0 (the AND of their bits), x^3/6 is x, and 0.5 m1 m1 is +0; the output
// keeps its sign through the float rounding and the positive level. The zeros convert
// between float and double exactly, so the histories of resting lanes stay floats.
bool ClipLanes::stepAtRest(const float* in, float* out)
{
    if (restEight)
    {
        // A full group at rest, the common case, in straight lines. Its outputs' factors are
        // positive and finite, so the zeros come out as they are.
        const F4 v0 = F4::loadUnaligned(in) * F4::loadUnaligned(up);
        const F4 v1 = F4::loadUnaligned(in + 4) * F4::loadUnaligned(up + 4);
        const F4 zero(0.0f);
        if (anyLane(orBits(notEqual(v0, zero), notEqual(v1, zero))))
        {
            settle();
            return false;
        }
        const F4 x10 = F4::load(restX1), x11 = F4::load(restX1 + 4);
        andBits(F4::load(restX2), v0).storeUnaligned(out);
        andBits(F4::load(restX2 + 4), v1).storeUnaligned(out + 4);
        x10.store(restX2);
        x11.store(restX2 + 4);
        v0.store(restX1);
        v1.store(restX1 + 4);
        return true;
    }
    return stepAtRestAnyCount(in, out);
}

// stepAtRest for any count of lanes and for the lanes' first rest, apart so the full group's
// straight lines above save no registers for it.
bool ClipLanes::stepAtRestAnyCount(const float* in, float* out)
{
    constexpr int kMostQuads = kMaxLanes / 4;
    const int quads = count / 4;
    // setInput's float products, four lanes at a time (zero exactly where their doubles are).
    F4 v[kMostQuads];
    F4 moved(0.0f);
    for (int q = 0; q < quads; ++q)
    {
        v[q] = F4::loadUnaligned(in + 4 * q) * F4::loadUnaligned(up + 4 * q);
        moved = orBits(moved, notEqual(v[q], F4(0.0f)));
    }
    bool still = canRest && !anyLane(moved);
    for (int l = 4 * quads; l < count; ++l)
        still = still && in[l] * up[l] == 0.0f;
    if (still && !resting)
    {
        // The lanes come to rest once their last two inputs are zeros.
        D2 moving(0.0);
        for (int l = 0; l < 4 * quads; l += 2)
            moving = orBits(moving, orBits(notEqual(D2::load(a.x1 + l), D2(0.0)), notEqual(D2::load(a.x2 + l), D2(0.0))));
        still = !anyLane(moving);
        for (int l = 4 * quads; l < count; ++l)
            still = still && a.x1[l] == 0.0 && a.x2[l] == 0.0;
        if (!still) return false;
        for (int l = 0; l < count; ++l)
        {
            restX1[l] = static_cast<float>(a.x1[l]);
            restX2[l] = static_cast<float>(a.x2[l]);
        }
        resting = true;
        bool keepZeros = count == 8;
        for (int l = 0; l < count; ++l)
            keepZeros = keepZeros && down[l] > 0.0f && down[l] <= FLT_MAX;
        restEight = keepZeros;
    }
    if (!still)
    {
        settle();
        return false;
    }
    for (int q = 0; q < quads; ++q)
    {
        const int l = 4 * q;
        const F4 x1 = F4::load(restX1 + l);
        (andBits(F4::load(restX2 + l), v[q]) * F4::loadUnaligned(down + l)).storeUnaligned(out + l);
        x1.store(restX2 + l);
        v[q].store(restX1 + l);
    }
    for (int l = 4 * quads; l < count; ++l)
    {
        const float x = in[l] * up[l];
        const float y = std::bit_cast<float>(std::bit_cast<std::uint32_t>(restX2[l]) & std::bit_cast<std::uint32_t>(x));
        out[l] = y * down[l];
        restX2[l] = restX1[l];
        restX1[l] = x;
    }
    return true;
}

void ClipLanes::settleLanes()
{
    resting = false;
    restEight = false;
    for (int l = 0; l < count; ++l)
    {
        const double x1 = static_cast<double>(restX1[l]);
        a.x1[l] = x1;
        a.x2[l] = static_cast<double>(restX2[l]);
        a.P[l] = x1;
        a.D[l] = 0.0;
    }
}

namespace
{
// The lane steps of each register path.
struct ClipKernels
{
    int width; // double lanes to a register; the lanes stepped are padded to a multiple
    void (*step)(ClipMath::LaneArrays& a, int count);
    void (*ahead)(ClipMath::LaneArrays& a, const double* x, double* y, int samples, int count);
    // A full group of eight straight from the float inputs to the outputs, where the path has it.
    void (*aheadEight)(ClipMath::LaneArrays& a, const float* in, float* out, int stride, int samples,
                       const float* up, const float* down);
};

constexpr Simd::Kernels<ClipKernels> kClipKernels{
    ClipKernels{2, &clipLanesSse2, &clipAheadSse2, nullptr}, [] {
        return ClipKernels{ClipLanes::kWidest, &clipLanesAvx2, &clipAheadAvx2, &clipAheadEightAvx2};
    }};
} // namespace

void ClipLanes::step()
{
    settle();
    const ClipKernels& k = kClipKernels.inUse();
    k.step(a, (count + k.width - 1) & -k.width);
}

void ClipLanes::stepAhead(const float* in, float* out, int stride, int samples)
{
    settle();
    // No samples leave every lane as it is; returning here also tells the compiler x is filled.
    if (samples <= 0) return;
    constexpr int S = kMaxLanes;
    const ClipKernels& k = kClipKernels.inUse();
    // A full group of eight, the common case, in straight lines: the same float products and
    // conversions as the plain float and double, eight lanes to a register on AVX.
    const bool eight = count == 8;
    if (eight && k.aheadEight)
    {
        k.aheadEight(a, in, out, stride, samples, up, down);
        return;
    }
    const int padded = (count + k.width - 1) & -k.width;
    alignas(32) double x[kMaxAhead * S], y[kMaxAhead * S];
    if (eight)
    {
        const F4 up0 = F4::loadUnaligned(up), up1 = F4::loadUnaligned(up + 4);
        for (int j = 0; j < samples; ++j)
        {
            const F4 v0 = F4::loadUnaligned(in + j * stride) * up0;
            const F4 v1 = F4::loadUnaligned(in + j * stride + 4) * up1;
            toDoubles(v0).store(x + j * S);
            toDoubles(highHalves(v0, v0)).store(x + j * S + 2);
            toDoubles(v1).store(x + j * S + 4);
            toDoubles(highHalves(v1, v1)).store(x + j * S + 6);
        }
    }
    else
        for (int j = 0; j < samples; ++j)
        {
            for (int l = 0; l < count; ++l)
                x[j * S + l] = static_cast<double>(in[j * stride + l] * up[l]);
            for (int l = count; l < padded; ++l)
                x[j * S + l] = a.in[l]; // the spare lanes keep what they hold, as in step
        }
    k.ahead(a, x, y, samples, padded);
    if (eight)
    {
        const F4 down0 = F4::loadUnaligned(down), down1 = F4::loadUnaligned(down + 4);
        for (int j = 0; j < samples; ++j)
        {
            const double* from = y + j * S;
            const F4 v0 = lowHalves(toFloats(D2::load(from)), toFloats(D2::load(from + 2)));
            const F4 v1 = lowHalves(toFloats(D2::load(from + 4)), toFloats(D2::load(from + 6)));
            (v0 * down0).storeUnaligned(out + j * stride);
            (v1 * down1).storeUnaligned(out + j * stride + 4);
        }
    }
    else
        for (int j = 0; j < samples; ++j)
            for (int l = 0; l < count; ++l)
                out[j * stride + l] = static_cast<float>(y[j * S + l]) * down[l];
}
