#include "modules/SarvoPro_OscBlep.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_CubicSpline.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/OscBlepLanes.h"
#include "modules/SvfCore.h"
#include "simd/Simd.h"
#include "simd/SimdKernels.h"

namespace
{
constexpr int kPoints = 16385; // 256 taps x 64 sub-positions, plus the closing point
using OscBlepLanes::frac;
using OscBlepLanes::kHalfPi;
using OscBlepLanes::kPi;
using OscBlepLanes::kTwoPi;

alignas(64) SarvoPro_OscBlep::ResidualTable gStepTable;
alignas(64) SarvoPro_OscBlep::ResidualTable gRampTable;
std::once_flag gTablesOnce;
std::atomic<bool> gTablesBuilt{false};

// Integral with step 1/64: trapezoids at both ends, the four-point rule inside.
void integrate(const std::vector<double>& f, std::vector<double>& out)
{
    out[0] = 0.0;
    out[1] = out[0] + (f[0] + f[1]) / 128.0;
    for (int i = 2; i <= kPoints - 2; ++i)
        out[i] = out[i - 1] + (13.0 * (f[i - 1] + f[i]) - f[i - 2] - f[i + 1]) / (24.0 * 64.0);
    out[kPoints - 1] = out[kPoints - 2] + (f[kPoints - 2] + f[kPoints - 1]) / 128.0;
}

void buildTablesOnce()
{
    // Scratch of the one-time build only; freed when it returns.
    std::vector<double> h(kPoints), s1(kPoints), s2(kPoints);
    const double pi = 3.1415927410125732; // the single-precision pi, as the taps were always made
    const double twoPi = 2.0 * M_PI;
    for (int i = 0; i < kPoints; ++i)
    {
        const double x = i / 64.0 - 128.0;
        const double t = i / 16384.0;
        const double sinc = x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
        const double w = 0.35875 - 0.48829 * std::cos(twoPi * t) + 0.14128 * std::cos(2.0 * twoPi * t) -
                         0.01168 * std::cos(3.0 * twoPi * t);
        h[static_cast<std::size_t>(i)] = w * sinc;
    }
    integrate(h, s1);
    const double a = s1[0];
    const double b = 1.0 / (s1[kPoints - 1] - a);
    for (int i = 0; i < kPoints; ++i)
    {
        s1[static_cast<std::size_t>(i)] = (s1[static_cast<std::size_t>(i)] - a) * b;
        h[static_cast<std::size_t>(i)] *= b;
    }
    integrate(s1, s2);
    for (int r = 0; r <= SarvoPro_OscBlep::kTableRows; ++r)
        for (int k = 0; k < SarvoPro_OscBlep::kRingSize; ++k)
        {
            const std::size_t j = static_cast<std::size_t>(r + 64 * k);
            const double x = static_cast<double>(j) / 64.0 - 128.0;
            const bool after = k >= 128;
            double step = -(s1[j] - (after ? 1.0 : 0.0));
            double ramp = -2.0 * (s2[j] - (after ? x : 0.0));
            if (std::fabs(step) < 1e-7) step = 0.0;
            if (std::fabs(ramp) < 1e-7) ramp = 0.0;
            gStepTable[r][k] = static_cast<float>(step);
            gRampTable[r][k] = static_cast<float>(ramp);
        }
    gTablesBuilt.store(true, std::memory_order_release);
}

// The sine over one cycle by a 9th-order odd polynomial after folding into +-pi/2.
inline float polySine(float u)
{
    float r = kTwoPi * (u >= 0.5f ? u - 1.0f : u);
    if (r > kHalfPi)
        r = kPi - r;
    else if (r < -kHalfPi)
        r = -kPi - r;
    const float r2 = r * r;
    return r * (1.0f - r2 * (0.16666667f - r2 * (0.008333334f - r2 * (0.0001984127f - r2 * 2.7557319e-6f))));
}

// The phase step runs up to three times per oscillator sample. Kept inline: returned from
// a call, the small result went through the stack and its reload stalled on the stores.
[[gnu::always_inline]] inline SarvoPro_OscBlep::Advance advanceBy(float ph, float inc)
{
    const float c = ph + inc;
    if (c >= 0.0f && c < 1.0f) return {c, 0, 0.0f};
    const float whole = OscBlepLanes::floorOf(c);
    const std::int32_t wraps = static_cast<std::int32_t>(std::fabs(whole));
    // Time of the last wrap inside the step: forward wraps lie at 1, 2, ..., backward ones
    // at 0, -1, ...; for a single wrap this is the only one.
    const float t = inc > 0.0f ? (whole - ph) / inc : (ph - (whole + 1.0f)) / -inc;
    if (t > 1.0f) return {inc > 0.0f ? 0x1.fffffep-1f : 0.0f, 0, 0.0f};
    float p = c - whole;
    if (p >= 1.0f) p = 0.0f;
    return {p, wraps, t};
}

// Which components a step computes: a set of the bits below known when the step is compiled,
// or kAnyWaveform to test each component's level as the step goes. A set is only used while
// it is exactly the components whose level is not 0, so both give the same samples.
constexpr unsigned kSineBit = 1, kTriangleBit = 2, kSawBit = 4, kPulseBit = 8;
constexpr unsigned kAnyWaveform = SarvoPro_OscBlep::kAnyWaveform;

template <unsigned M, unsigned kBit>
[[gnu::always_inline]] inline bool sounds(float level)
{
    if constexpr (M == kAnyWaveform)
        return level != 0.0f;
    else
        return (M & kBit) != 0;
}

// Where each component stands in its own cycle, frac(phase + offset), at a phase (0 for a
// component at level 0). A step needs them at its end twice, for the corrections and for
// the waveform value, so they are found once.
enum
{
    kSinePosition,
    kTrianglePosition,
    kSawPosition,
    kPulsePosition
};
// `o` is the oscillator or a row's copy of its components (anything with its component members).
template <unsigned M = kAnyWaveform, class O>
[[gnu::always_inline]] inline void positionsAt(const O& o, float ph, float (&u)[4])
{
    u[kSinePosition] = sounds<M, kSineBit>(o.sine.level) ? frac(ph + o.sine.phaseOffset) : 0.0f;
    u[kTrianglePosition] = sounds<M, kTriangleBit>(o.triangle.level) ? frac(ph + o.triangle.phaseOffset) : 0.0f;
    u[kSawPosition] = sounds<M, kSawBit>(o.saw.level) ? frac(ph + o.saw.phaseOffset) : 0.0f;
    u[kPulsePosition] = sounds<M, kPulseBit>(o.pulse.level) ? frac(ph + o.pulse.phaseOffset) : 0.0f;
}

// Each component's amplitude, level x gain x polarity (sine, triangle, saw, pulse).
[[gnu::always_inline]] inline void amplitudesOf(const SarvoPro_OscBlep& o, float (&a)[4])
{
    a[kSinePosition] = o.sine.level * o.sine.gain * o.sine.polarity;
    a[kTrianglePosition] = o.triangle.level * o.triangle.gain * o.triangle.polarity;
    a[kSawPosition] = o.saw.level * o.saw.gain * o.saw.polarity;
    a[kPulsePosition] = o.pulse.level * o.pulse.gain * o.pulse.polarity;
}

// The aliasing waveform from the components' positions, inline for the same reason as the
// phase step; `amplitude`, where given, holds amplitudesOf(o).
template <unsigned M = kAnyWaveform, class O>
[[gnu::always_inline]] inline float naiveFrom(const O& o, const float (&u)[4], const float* amplitude = nullptr)
{
    auto amp = [&](int k, const auto& c) { return amplitude ? amplitude[k] : c.level * c.gain * c.polarity; };
    float out = 0.0f;
    if (sounds<M, kSineBit>(o.sine.level)) out += amp(kSinePosition, o.sine) * polySine(u[kSinePosition]);
    if (sounds<M, kSawBit>(o.saw.level)) out += amp(kSawPosition, o.saw) * (2.0f * u[kSawPosition] - 1.0f);
    if (sounds<M, kPulseBit>(o.pulse.level))
    {
        const float w = o.pulse.width;
        out += amp(kPulsePosition, o.pulse) * ((w > u[kPulsePosition] ? 1.0f : -1.0f) - (2.0f * w - 1.0f));
    }
    if (sounds<M, kTriangleBit>(o.triangle.level))
    {
        const float t = u[kTrianglePosition];
        out += amp(kTrianglePosition, o.triangle) * (t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t);
    }
    return out;
}

[[gnu::always_inline]] inline float naiveOf(const SarvoPro_OscBlep& o, float ph)
{
    float u[4];
    positionsAt(o, ph, u);
    return naiveFrom(o, u);
}

// How many times a component crossed the integer grid between u0 and u1 (= its values at
// both ends of the step, both in [0, 1)) while moving `distance` cycles.
inline std::int32_t gridWraps(float u0, float u1, float distance)
{
    const float k = distance >= 0.0f ? (u0 + distance) - u1 : u1 - (u0 + distance);
    // k is a whole number up to rounding; it is never far below 0.
    const auto n = static_cast<std::int32_t>(k + 0.5f);
    return n > 0 ? n : 0;
}
} // namespace

// --- tables -------------------------------------------------------------------------------

void SarvoPro_OscBlep::buildTables()
{
    std::call_once(gTablesOnce, buildTablesOnce);
}

bool SarvoPro_OscBlep::tablesBuilt()
{
    return gTablesBuilt.load(std::memory_order_acquire);
}

const SarvoPro_OscBlep::ResidualTable& SarvoPro_OscBlep::stepTable()
{
    buildTables();
    return gStepTable;
}

const SarvoPro_OscBlep::ResidualTable& SarvoPro_OscBlep::rampTable()
{
    buildTables();
    return gRampTable;
}

// --- construction and control -------------------------------------------------------------

SarvoPro_OscBlep::SarvoPro_OscBlep()
{
    if (!tablesBuilt()) buildTables();
    std::memset(ring, 0, sizeof ring);
    writeIndex = 0;
    readIndex = kLookAhead;
    slaveCount = 0;
    for (auto& s : slaves)
        s = nullptr;
    syncAmount = 0.0f;
    syncMode = kSyncNudge;
    syncCounter = 0;
    wrapCount = 0;
    freqRatio = 1.0f;
    maxIncrement = 0.5f;
    divide = 0;
    divideLead = 0.0f;
    seedFromString(rngState, "OscSyncSeed");
    rngScale = 0x1p-64f;
    flipPending = 0;
    reversePending = 0;
    syncEvent = {0.0f, 0.0f, 0.0f, 0};
    syncPending = 0;
    sine = {0.0f, 0.0f, 1.0f, 1.0f};
    saw = {0.0f, 0.0f, 1.0f, 1.0f};
    triangle = {0.0f, 0.0f, 1.0f, 1.0f};
    pulse = {0.0f, 0.0f, -1.0f, 1.0f, 0.5f, 0.5f};
    phase = 0.0f;
    increment = 0.0f;
    direction = 1.0f;
    primePending = 0;
    rate = 1;
    sampleCounter = 0;
}

void SarvoPro_OscBlep::reset(bool keepPhase)
{
    std::memset(ring, 0, sizeof ring);
    writeIndex = 0;
    readIndex = kLookAhead;
    if (!keepPhase)
    {
        phase = 0.0f;
        increment = 0.0f;
    }
    direction = 1.0f;
    freqRatio = 1.0f;
    syncCounter = 0;
    wrapCount = 0;
    flipPending = 0;
    reversePending = 0;
    syncPending = 0;
    sampleCounter = 0;
    sine.polarity = saw.polarity = pulse.polarity = triangle.polarity = 1.0f;
    primePending = 1;
}

void SarvoPro_OscBlep::setSyncMode(std::uint8_t mode)
{
    const std::uint8_t old = syncMode;
    syncMode = mode;
    if (old == kSyncPolarity && mode != kSyncPolarity)
        sine.polarity = saw.polarity = pulse.polarity = triangle.polarity = 1.0f;
    if (old == kSyncBounce && mode != kSyncBounce)
    {
        direction = 1.0f;
        reversePending = 0;
    }
}

void SarvoPro_OscBlep::setPhaseInvert(bool on)
{
    const float g = on ? -1.0f : 1.0f;
    pulse.gain = -g;
    sine.gain = saw.gain = triangle.gain = g;
}

void SarvoPro_OscBlep::reprime(float frequency)
{
    if (primePending) return;
    std::memset(ring, 0, sizeof ring);
    writeIndex = 0;
    readIndex = kLookAhead;
    syncPending = 0;
    flipPending = 0;
    reversePending = 0;
    primePending = 1;
    const float f = std::fabs(frequency * freqRatio);
    const float next = (f < maxIncrement ? f : maxIncrement) * direction;
    const float c = phase - 127.0f * increment - next;
    const float whole = std::floor(c);
    float p = c - whole;
    if (p >= 1.0f) p = 0.0f;
    phase = p;
    wrapCount += static_cast<std::int32_t>(whole);
}

// --- waveform -----------------------------------------------------------------------------

float SarvoPro_OscBlep::naiveValue(float ph) const
{
    return naiveOf(*this, ph);
}

SarvoPro_OscBlep::Advance SarvoPro_OscBlep::advancePhase(float ph, float inc)
{
    return advanceBy(ph, inc);
}

// --- corrections --------------------------------------------------------------------------

// The register kernels of each path.
struct SarvoPro_OscBlep::Kernels
{
    // ring[k] += a0 x t0[k] + a1 x t1[k] over `count` slots.
    void (*residualRun)(float* ring, const float* t0, const float* t1, float a0, float a1, int count);
    // Whether a row takes its steps eight at a time where they wrap nowhere (fastRunAvx2).
    bool eightStepRuns;

    // Eight slots a turn on two SSE2 registers.
    static void residualRunSse2(float* ring, const float* t0, const float* t1, float a0, float a1, int count)
    {
        OscBlepLanes::addResidualRunLanes<Simd::F4>(ring, t0, t1, a0, a1, count);
    }
    static constexpr Kernels sse2() { return {&residualRunSse2, false}; }
    // AVX registers, in the per-width unit.
    static constexpr Kernels avx2() { return {&addResidualRunAvx2, true}; }
};

namespace
{
using BlepKernels = SarvoPro_OscBlep::Kernels;
constexpr Simd::Kernels<BlepKernels> kBlepKernels{BlepKernels::sse2(), [] { return BlepKernels::avx2(); }};
} // namespace

void SarvoPro_OscBlep::addResidual(const ResidualTable& table, float time, float amount)
{
    float f = 1.0f - time;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    const float p = 64.0f * f;
    int row = static_cast<int>(p);
    if (row > kTableRows - 1) row = kTableRows - 1;
    const float d = p - static_cast<float>(row);
    const float* __restrict t0 = table[row];
    const float* __restrict t1 = table[row + 1];
    const float a0 = amount * (1.0f - d);
    const float a1 = amount * d;
    // The ring is walked from the read slot in two straight runs so the loops vectorise.
    const int start = static_cast<int>(readIndex);
    const int firstRun = kRingSize - start;
    const auto run = kBlepKernels.inUse().residualRun;
    run(ring + start, t0, t1, a0, a1, firstRun);
    run(ring, t0 + firstRun, t1 + firstRun, a0, a1, start);
}

// The residuals of the saw's n wraps in a step that began at u0.
void SarvoPro_OscBlep::sawResiduals(float u0, std::int32_t n, float s, float speed, float d)
{
    const float A = saw.level * saw.gain * saw.polarity;
    const float inv = speed > 0.0f ? 1.0f / speed : 0.0f;
    for (std::int32_t k = 0; k < n; ++k)
    {
        const float cycles = s > 0.0f ? static_cast<float>(k + 1) - u0 : u0 + static_cast<float>(k);
        addResidual(gStepTable, cycles * inv + d, 2.0f * A * s);
    }
}

// The residuals of the pulse's n wraps and its edges in a step from u0 to u1.
void SarvoPro_OscBlep::pulseResiduals(float u0, float u1, std::int32_t n, float s, float c, float speed, float d)
{
    const float A = pulse.level * pulse.gain * pulse.polarity;
    const float pw = pulse.previousWidth;
    const float w = pulse.width;
    const bool wasHigh = pw > u0;
    const bool isHigh = w > u1;
    const float D = (u1 - u0) + s * static_cast<float>(n);
    const float T = c != 0.0f ? D / c : 0.0f;
    const float v = T > 1e-6f ? c - (w - pw) / T : c;
    const float inv = speed > 0.0f ? 1.0f / speed : 0.0f;
    auto wrapTime = [&](std::int32_t k) // time of wrap k (1-based)
    { return (s > 0.0f ? static_cast<float>(k) - u0 : u0 + static_cast<float>(k - 1)) * inv; };
    for (std::int32_t seg = 0; seg <= n; ++seg)
    {
        const float t0 = seg == 0 ? 0.0f : wrapTime(seg);
        const float t1 = seg == n ? T : wrapTime(seg + 1);
        const bool startHigh = seg == 0 ? wasHigh : s > 0.0f;
        const bool endHigh = seg == n ? isHigh : s < 0.0f;
        if (startHigh != endHigh)
        {
            const float base = s * static_cast<float>(seg);
            float tc = v != 0.0f ? (base + pw - u0) / v : t0;
            const float hi = t1 > t0 ? t1 : t0;
            tc = tc < t0 ? t0 : (tc > hi ? hi : tc);
            addResidual(gStepTable, tc + d, -(endHigh ? 2.0f : -2.0f) * A);
        }
        if (seg < n) addResidual(gStepTable, wrapTime(seg + 1) + d, -2.0f * A * s);
    }
}

// The residuals of the triangle's corners in a step from u0 over n wraps; h0 and h1 are
// the half-cycles the step starts and ends in.
void SarvoPro_OscBlep::triangleResiduals(float u0, std::int32_t n, std::int32_t h0, std::int32_t h1, float s,
                                         float speed, float d)
{
    const float A = triangle.level * triangle.gain * triangle.polarity;
    const float amount = 4.0f * A * speed;
    const float inv = speed > 0.0f ? 1.0f / speed : 0.0f;
    if (s > 0.0f)
    {
        for (std::int32_t j = h0 + 1; j <= 2 * n + h1; ++j)
            addResidual(gRampTable, (0.5f * static_cast<float>(j) - u0) * inv + d, (j & 1) ? amount : -amount);
    }
    else
    {
        for (std::int32_t j = h0; j >= h1 + 1 - 2 * n; --j)
        {
            // A backward step that starts exactly on a corner crosses it at once; one that
            // starts inside a half-cycle first reaches the corner below it.
            if (0.5f * static_cast<float>(j) > u0) continue;
            addResidual(gRampTable, (u0 - 0.5f * static_cast<float>(j)) * inv + d, (j & 1) ? amount : -amount);
        }
    }
}

// Most steps cross nothing: the crossings are counted here, in the step itself, and only a
// component that crossed something goes on to add its residuals.
template <unsigned M>
[[gnu::always_inline]] inline void SarvoPro_OscBlep::wrapCorrections(float a, const Advance to, float c, float d,
                                                                     const float (&end)[4], const float* from)
{
    correctionsIn<M>(*this, a, to, c, d, end, from, [] {});
}

// wrapCorrections reading the levels and pulse widths from `h` (the oscillator, or a row's
// copy of its components); `spill` runs before any residual is added, to hand the residual
// code whatever the caller keeps apart from the members.
template <unsigned M, class Hot, class Spill>
[[gnu::always_inline]] inline void SarvoPro_OscBlep::correctionsIn(Hot& h, float a, const Advance to, float c,
                                                                   float d, const float (&end)[4],
                                                                   const float* from, Spill spill)
{
    const float s = c > 0.0f ? 1.0f : -1.0f;
    const float speed = std::fabs(c);
    // Unwrapped distance of the step; every component moves by the same amount.
    const float distance = (to.phase - a) + s * static_cast<float>(to.wraps);

    if (sounds<M, kSawBit>(h.saw.level) && speed > 0.0f)
    {
        const float u0 = from ? from[kSawPosition] : frac(a + h.saw.phaseOffset);
        const std::int32_t n = gridWraps(u0, end[kSawPosition], distance);
        if (n > 0)
        {
            spill();
            sawResiduals(u0, n, s, speed, d);
        }
    }

    if (sounds<M, kPulseBit>(h.pulse.level))
    {
        const float u0 = from ? from[kPulsePosition] : frac(a + h.pulse.phaseOffset);
        const float u1 = end[kPulsePosition];
        const std::int32_t n = gridWraps(u0, u1, distance);
        // A step without a wrap or an edge (most of them) adds nothing.
        if (n > 0 || (h.pulse.previousWidth > u0) != (h.pulse.width > u1))
        {
            spill();
            pulseResiduals(u0, u1, n, s, c, speed, d);
        }
    }
    h.pulse.previousWidth = h.pulse.width;

    if (sounds<M, kTriangleBit>(h.triangle.level) && speed > 0.0f)
    {
        const float u0 = from ? from[kTrianglePosition] : frac(a + h.triangle.phaseOffset);
        const float u1 = end[kTrianglePosition];
        const std::int32_t n = gridWraps(u0, u1, distance);
        // Corners lie on the half-cycle grid: even j the lower corner, odd j the upper one.
        const auto h0 = static_cast<std::int32_t>(2.0f * u0); // u0, u1 lie in [0, 1)
        const auto h1 = static_cast<std::int32_t>(2.0f * u1);
        const bool corners = s > 0.0f ? h0 + 1 <= 2 * n + h1 : h0 >= h1 + 1 - 2 * n;
        if (corners)
        {
            spill();
            triangleResiduals(u0, n, h0, h1, s, speed, d);
        }
    }
}

// Slope corrections at a sync point: the triangle and sine slopes at `at` changed sign
// (polarity flip or reversal), measured with the new amplitudes and `speed`.
void SarvoPro_OscBlep::slopeCorrections(float at, float time, float speed)
{
    if (triangle.level != 0.0f)
    {
        const float A = triangle.level * triangle.gain * triangle.polarity;
        addResidual(gRampTable, time, -(A * (frac(at + triangle.phaseOffset) < 0.5f ? 4.0f : -4.0f) * speed));
    }
    if (sine.level != 0.0f)
    {
        const float A = sine.level * sine.gain * sine.polarity;
        addResidual(gRampTable, time, -(std::cos(kTwoPi * frac(at + sine.phaseOffset)) * A * kTwoPi * speed));
    }
}

void SarvoPro_OscBlep::pushSample()
{
    writeIndex = (writeIndex + 1) & (kRingSize - 1);
    readIndex = (writeIndex - kLookAhead) & (kRingSize - 1);
}

// --- sync ---------------------------------------------------------------------------------

float SarvoPro_OscBlep::computeSyncPhase(const SyncEvent& event, float x)
{
    const float a = syncAmount;
    freqRatio = 1.0f;
    switch (syncMode)
    {
    case kSyncNudge:
    {
        if (a <= 0.0f) return -1.0f;
        float y = x * (1.0f - a);
        if (y < 0.0f) y += 1.0f;
        if (y >= 1.0f) y -= 1.0f;
        return y;
    }
    case kSyncJump:
        return frac(x + a);
    case kSyncFlip:
        if (a <= 0.0f) return -1.0f;
        return frac(x + a * (1.0f - 2.0f * x));
    case kSyncDetune:
    {
        const float d = 1.0f + 3.0f * a;
        if (syncCounter == 0)
        {
            freqRatio = d;
            syncCounter = 1;
        }
        else
        {
            freqRatio = 1.0f / d;
            syncCounter = 0;
        }
        return -1.0f;
    }
    case kSyncDivide:
    {
        ++syncCounter;
        if (divide != 0)
        {
            const auto n = static_cast<std::int64_t>(divide);
            std::int64_t m = static_cast<std::int64_t>(event.masterWrapCount) % n;
            if (m < 0) m += n;
            const float divided = static_cast<float>(m) / static_cast<float>(n);
            if (divideLead == 0.0f) return divided;
            const float led = divided + divideLead * std::fabs(increment);
            const float phaseLed = led - std::floor(led);
            return phaseLed < 1.0f ? phaseLed : 0.0f;
        }
        if (syncCounter >= static_cast<std::int32_t>(10.0f - 10.0f * a) && a > 0.1f)
        {
            syncCounter = 0;
            return 0.0f;
        }
        return -1.0f;
    }
    case kSyncBounce:
    case kSyncPolarity:
    {
        if (a <= 0.0f) return -1.0f;
        rngState ^= rngState << 13;
        rngState ^= rngState >> 7;
        rngState ^= rngState << 17;
        const float r = static_cast<float>(rngState) * rngScale * 0.98f + 0.01f;
        if (r >= a) return -1.0f;
        if (syncMode == kSyncBounce)
            reversePending = 1;
        else
            flipPending = 1;
        return x;
    }
    default:
        AM_STD::logPrintf("SarvoPro_OscBlep::computeSyncPhase: Missing sync mode implementation!");
        return -1.0f;
    }
}

void SarvoPro_OscBlep::takeNotice(const Notice& notice, std::uint64_t masterRate)
{
    if (notice.fromPrime)
    {
        if (divide != 0 || (syncMode == 0 && syncAmount == 0.0f)) return;
        syncEvent = {notice.time, notice.phase, notice.frequency, notice.wrapCount};
    }
    else
    {
        if (syncMode == 0 && syncAmount == 0.0f && divide == 0) return;
        const std::uint64_t slaveRate = rate != 0 ? rate : 1;
        std::uint64_t r = masterRate / slaveRate;
        if (r < 1) r = 1;
        float time = (static_cast<float>(notice.sample % r) + notice.time) / static_cast<float>(r);
        if (time > 0.99999f) time = 0.99999f;
        syncEvent = {time, notice.phase, static_cast<float>(r) * notice.frequency, notice.wrapCount};
    }
    syncPending = 1;
}

int SarvoPro_OscBlep::takeNotices(const WrapLog& log, int* next, std::uint64_t end)
{
    int taken = 0;
    while (*next < log.count && log.notices[*next].sample < end)
    {
        takeNotice(log.notices[(*next)++], log.masterRate);
        ++taken;
    }
    return taken;
}

void SarvoPro_OscBlep::notifySlaves(float t, float frequency, bool fromPrime)
{
    const Notice notice = {sampleCounter, t, phase, frequency, wrapCount, static_cast<std::uint8_t>(fromPrime)};
    if (wrapLog)
    {
        WrapLog& log = *wrapLog;
        // A prime's wraps within one sample reach a slave in the same state, so only the
        // last of them counts.
        if (fromPrime && log.count > 0 && log.notices[log.count - 1].fromPrime &&
            log.notices[log.count - 1].sample == sampleCounter)
            log.notices[log.count - 1] = notice;
        else if (log.count < log.capacity)
            log.notices[log.count++] = notice;
        return;
    }
    const std::uint64_t n = slaveCount < kMaxSlaves ? slaveCount : kMaxSlaves;
    for (std::uint64_t k = 0; k < n; ++k)
        if (SarvoPro_OscBlep* s = slaves[k]) s->takeNotice(notice, rate);
}

// --- per sample ---------------------------------------------------------------------------

float SarvoPro_OscBlep::process(float frequency)
{
    return step<true, kAnyWaveform>(frequency);
}

float SarvoPro_OscBlep::skip(float frequency)
{
    return step<false, kAnyWaveform>(frequency);
}

void SarvoPro_OscBlep::skipRow(const float* frequencies, int count)
{
    skipRowFrom(frequencies, count, nullptr, nullptr, 0, 1);
}

void SarvoPro_OscBlep::skipRow(const float* frequencies, int count, const WrapLog& log, int* next,
                               std::uint64_t first, std::uint64_t perSample)
{
    skipRowFrom(frequencies, count, &log, next, first, perSample);
}

void SarvoPro_OscBlep::skipRowFrom(const float* frequencies, int count, const WrapLog* log, int* next,
                                   std::uint64_t first, std::uint64_t perSample)
{
    if (count <= 0) return;
    // Slaves handed each wrap at once: every sample takes the whole step. A master that logs
    // its wraps walks on and logs them as it goes.
    const bool logging = slaveCount != 0 && wrapLog != nullptr;
    if (slaveCount != 0 && !logging)
    {
        for (int k = 0; k < count; ++k)
        {
            if (log) takeNotices(*log, next, (first + static_cast<std::uint64_t>(k) + 1) * perSample);
            skip(frequencies[k]);
        }
        return;
    }
    // The phase walks on locally; a sample with a pending prime or sync event hands the
    // state back and takes the whole step. Only a notice or a whole step changes what is
    // pending, so the walk tests the next notice's sample and nothing else.
    constexpr std::uint64_t kNone = ~std::uint64_t{0};
    auto nextSample = [&] { return log && *next < log->count ? log->notices[*next].sample : kNone; };
    std::uint64_t noticeAt = nextSample();
    std::uint64_t end = (first + 1) * perSample; // the master samples before this one's end
    bool pending = primePending || syncPending;
    float ph = phase;
    float inc = increment;
    std::int32_t wraps = 0;
    int runStart = 0;
    float ratio = freqRatio;
    const float limit = maxIncrement;
    float dir = direction;
    int i = 0;
    while (i < count)
    {
        if (noticeAt < end)
        {
            takeNotices(*log, next, end);
            noticeAt = nextSample();
            pending = primePending || syncPending;
        }
        if (pending)
        {
            phase = ph;
            increment = inc;
            wrapCount += wraps;
            sampleCounter += static_cast<std::uint64_t>(i - runStart);
            skip(frequencies[i]);
            ph = phase;
            inc = increment;
            wraps = 0;
            runStart = i + 1;
            ratio = freqRatio;
            dir = direction;
            pending = primePending || syncPending;
            ++i;
            end += perSample;
            continue;
        }
        // Nothing is pending up to the sample the next notice falls in: the increments of
        // that run four at a time, then the phase walk over them.
        int stop = count;
        if (noticeAt != kNone)
        {
            const std::uint64_t at = noticeAt / perSample - first; // the notice's sample, > i
            stop = at < static_cast<std::uint64_t>(count) ? static_cast<int>(at) : count;
        }
        using Simd::F4;
        const F4 r4(ratio), l4(limit), d4(dir);
        const F4 magnitude = Simd::I4(0x7fffffffu).bitsAsFloats();
        while (i < stop)
        {
            constexpr int kRun = 64;
            const int m = stop - i < kRun ? stop - i : kRun;
            alignas(16) float incs[kRun];
            int j = 0;
            for (; j + 4 <= m; j += 4)
            {
                // min(f, limit) answers f < limit ? f : limit, as the plain step does.
                const F4 f = andBits(F4::loadUnaligned(frequencies + i + j) * r4, magnitude);
                (min(f, l4) * d4).store(incs + j);
            }
            for (; j < m; ++j)
            {
                const float f = std::fabs(frequencies[i + j] * ratio);
                incs[j] = (f < limit ? f : limit) * dir;
            }
            // The increments of a run share the direction's sign, so the sums move one way:
            // eight or four of them lie in [0, 1) when the first and the last do, and the
            // steps then answer the sums themselves. Four that wrap take the steps one by one.
            auto walk = [&](auto&& wrapping)
            {
                for (j = 0; j < m;)
                {
                    if (j + 16 <= m)
                    {
                        const float* const e = incs + j;
                        float c = ph + e[0];
                        const float first = c;
                        for (int t = 1; t < 16; ++t)
                            c += e[t];
                        if (first >= 0.0f && first < 1.0f && c >= 0.0f && c < 1.0f)
                        {
                            ph = c;
                            j += 16;
                            continue;
                        }
                    }
                    if (j + 8 <= m)
                    {
                        const float* const e = incs + j;
                        const float c0 = ph + e[0], c1 = c0 + e[1], c2 = c1 + e[2], c3 = c2 + e[3],
                                    c4 = c3 + e[4], c5 = c4 + e[5], c6 = c5 + e[6], c7 = c6 + e[7];
                        if (c0 >= 0.0f && c0 < 1.0f && c7 >= 0.0f && c7 < 1.0f)
                        {
                            ph = c7;
                            j += 8;
                            continue;
                        }
                    }
                    if (j + 4 <= m)
                    {
                        const float c0 = ph + incs[j], c1 = c0 + incs[j + 1], c2 = c1 + incs[j + 2],
                                    c3 = c2 + incs[j + 3];
                        if (c0 >= 0.0f && c0 < 1.0f && c3 >= 0.0f && c3 < 1.0f)
                        {
                            ph = c3;
                            j += 4;
                            continue;
                        }
                    }
                    for (const int stop = j + 4 < m ? j + 4 : m; j < stop; ++j)
                    {
                        const float c = ph + incs[j];
                        if (c >= 0.0f && c < 1.0f)
                            ph = c;
                        else
                            wrapping(j);
                    }
                }
            };
            if (!logging)
                walk(
                    [&](int at)
                    {
                        const Advance step = advanceBy(ph, incs[at]);
                        ph = step.phase;
                        wraps += step.wraps;
                    });
            else
                walk(
                    [&](int at)
                    {
                        const Advance step = advanceBy(ph, incs[at]);
                        ph = step.phase;
                        wraps += step.wraps;
                        if (step.wraps > 0)
                        {
                            // The notice reads the state as the whole step leaves it: the walk's
                            // wraps and samples so far go into the members first.
                            const int sample = i + at;
                            phase = ph;
                            wrapCount += wraps;
                            wraps = 0;
                            sampleCounter += static_cast<std::uint64_t>(sample - runStart);
                            runStart = sample;
                            notifySlaves(step.time, frequencies[sample], false);
                        }
                    });
            inc = incs[m - 1];
            i += m;
            end += static_cast<std::uint64_t>(m) * perSample;
        }
    }
    phase = ph;
    increment = inc;
    wrapCount += wraps;
    sampleCounter += static_cast<std::uint64_t>(count - runStart);
    pulse.previousWidth = pulse.width;
    ringStale = 1;
}

void SarvoPro_OscBlep::rebuildRing()
{
    std::memset(ring, 0, sizeof ring);
    writeIndex = 0;
    readIndex = kLookAhead;
    pulse.previousWidth = pulse.width;
    float ph = frac(phase - static_cast<float>(kLookAhead) * increment);
    for (int i = 0; i < kLookAhead; ++i)
    {
        const Advance next = advanceBy(ph, increment);
        float end[4];
        positionsAt(*this, next.phase, end);
        wrapCorrections<kAnyWaveform>(ph, next, increment, 0.0f, end);
        ph = next.phase;
        ring[writeIndex] += naiveFrom(*this, end);
        ring[readIndex] = 0.0f;
        pushSample();
    }
}

// The note start: kLookAhead steps at the present increment fill the ring, so the first
// output sample already has the band-limited past of a running oscillator.
template <bool kHeard>
[[gnu::noinline]] void SarvoPro_OscBlep::prime(float frequency)
{
    pulse.previousWidth = pulse.width;
    primePending = 0;
    for (int i = 0; i < kLookAhead; ++i)
    {
        const Advance next = advanceBy(phase, increment);
        [[maybe_unused]] float end[4];
        if constexpr (kHeard)
        {
            positionsAt(*this, next.phase, end);
            wrapCorrections<kAnyWaveform>(phase, next, increment, 0.0f, end);
        }
        phase = next.phase;
        if (next.wraps > 0)
        {
            wrapCount += next.wraps;
            notifySlaves(next.time, frequency, true);
        }
        if constexpr (kHeard)
        {
            ring[writeIndex] += naiveFrom(*this, end);
            ring[readIndex] = 0.0f;
            pushSample();
        }
    }
}

// The step of a sample that holds the master's sync event: up to the event, the jump (or
// flip, reversal) with its corrections, then the rest of the sample. Leaves the phase at the
// step's end and answers the wraps of the rest and the time of its last wrap; `end` gets the
// components' positions at the end.
template <bool kHeard>
[[gnu::noinline]] SarvoPro_OscBlep::Advance SarvoPro_OscBlep::syncedStep(float (&end)[4])
{
    const float g = syncEvent.time;
    const Advance first = advanceBy(phase, g * increment);
    if constexpr (kHeard)
    {
        positionsAt(*this, first.phase, end);
        wrapCorrections<kAnyWaveform>(phase, first, increment, 0.0f, end);
    }
    const float p1 = first.phase;
    float start = p1;
    const float p = computeSyncPhase(syncEvent, p1);
    if (p >= 0.0f)
    {
        if (flipPending)
        {
            [[maybe_unused]] const float before = kHeard ? naiveOf(*this, p1) : 0.0f;
            sine.polarity = -sine.polarity;
            saw.polarity = -saw.polarity;
            triangle.polarity = -triangle.polarity;
            pulse.polarity = -pulse.polarity;
            if constexpr (kHeard)
            {
                const float after = naiveOf(*this, p1);
                addResidual(gStepTable, g, -(after - before));
                slopeCorrections(p1, g, increment);
            }
            flipPending = 0;
        }
        else if (reversePending)
        {
            direction = -direction;
            increment = -increment;
            if constexpr (kHeard) slopeCorrections(p1, g, increment);
            reversePending = 0;
        }
        else
        {
            if constexpr (kHeard)
            {
                addResidual(gStepTable, g, -(naiveOf(*this, p) - naiveOf(*this, p1)));
                if (triangle.level != 0.0f)
                {
                    const float o = triangle.phaseOffset;
                    const bool lowerBefore = frac(p1 + o) < 0.5f;
                    const bool lowerAfter = frac(p + o) < 0.5f;
                    if (lowerBefore != lowerAfter)
                    {
                        const float A = triangle.level * triangle.gain * triangle.polarity;
                        addResidual(gRampTable, g, -(increment * (lowerAfter ? 4.0f : -4.0f) * A));
                    }
                }
                if (sine.level != 0.0f)
                {
                    const float k = sine.level * sine.gain * sine.polarity * kTwoPi * increment;
                    const float s0 = std::cos(kTwoPi * frac(p1 + sine.phaseOffset)) * k;
                    const float s1 = std::cos(kTwoPi * frac(p + sine.phaseOffset)) * k;
                    if (s0 != s1) addResidual(gRampTable, g, -0.5f * (s1 - s0));
                }
            }
            start = p;
        }
    }
    const Advance rest = advanceBy(start, (1.0f - g) * increment);
    if constexpr (kHeard)
    {
        positionsAt(*this, rest.phase, end);
        wrapCorrections<kAnyWaveform>(start, rest, increment, g, end);
    }
    Advance result = {rest.phase, 0, 0.0f};
    if (rest.wraps > 0)
    {
        result.wraps = rest.wraps;
        const float t = (1.0f - g) * rest.time + g;
        result.time = t < 1.0f ? t : 1.0f;
    }
    phase = rest.phase;
    syncPending = 0;
    return result;
}

template <bool kHeard, unsigned M>
[[gnu::always_inline]] inline float SarvoPro_OscBlep::step(float frequency, Carry* carry)
{
    const float f = std::fabs(frequency * freqRatio);
    increment = (f < maxIncrement ? f : maxIncrement) * direction;

    if constexpr (kHeard)
        if (ringStale)
        {
            ringStale = 0;
            // A pending prime builds the ring itself (reset and reprime cleared it).
            if (!primePending) rebuildRing();
        }

    // A prime only ever precedes a row's first step, which has no carry.
    if (primePending) prime<kHeard>(frequency);

    std::int32_t wraps = 0;
    float wrapTime = 0.0f;
    [[maybe_unused]] float end[4]; // the positions at the step's end, for the waveform value
    const bool syncStep = syncPending != 0;
    if (syncStep)
    {
        const Advance synced = syncedStep<kHeard>(end);
        wraps = synced.wraps;
        wrapTime = synced.time;
    }
    else
    {
        const Advance next = advanceBy(phase, increment);
        if constexpr (kHeard)
        {
            positionsAt<M>(*this, next.phase, end);
            if (carry && carry->valid)
                wrapCorrections<M>(phase, next, increment, 0.0f, end, carry->start);
            else
                wrapCorrections<M>(phase, next, increment, 0.0f, end);
        }
        phase = next.phase;
        wraps = next.wraps;
        wrapTime = next.time;
    }

    if (wraps > 0)
    {
        wrapCount += wraps;
        notifySlaves(wrapTime, frequency, false);
    }

    ++sampleCounter;
    if constexpr (!kHeard)
    {
        pulse.previousWidth = pulse.width;
        ringStale = 1;
        return 0.0f;
    }
    if (carry)
    {
        // The positions at this step's end are those at the next one's start; the
        // amplitudes change only where a sync event flips the polarities.
        if (!carry->valid || syncStep) amplitudesOf(*this, carry->amplitude);
        for (int k = 0; k < 4; ++k)
            carry->start[k] = end[k];
        carry->valid = true;
        ring[writeIndex] += naiveFrom<M>(*this, end, carry->amplitude);
    }
    else
        ring[writeIndex] += naiveFrom<M>(*this, end);
    const float out = ring[readIndex];
    ring[readIndex] = 0.0f;
    pushSample();
    return out;
}

template <unsigned M>
float SarvoPro_OscBlep::heardStepOf(SarvoPro_OscBlep& o, float frequency)
{
    return o.step<true, M>(frequency);
}

template <unsigned M>
void SarvoPro_OscBlep::heardRowOf(SarvoPro_OscBlep& o, const float* frequencies, const float* widths, float* out,
                                  int count)
{
    // Nothing but the pulse width changes between the row's steps, so each starts where the
    // last one ended and takes its components' positions from it. Only a row's first step
    // can meet a pending prime, a stale ring or a sync event (nothing hands this oscillator
    // a notice while the row runs); once past them the row goes on in heardRun.
    Carry carry = {};
    if (!o.primePending && !o.syncPending && !o.ringStale)
    {
        // Nothing waits: the first step starts from the positions at the present phase (the
        // ones it would find itself), so the whole row goes to heardRun.
        positionsAt<M>(o, o.phase, carry.start);
        amplitudesOf(o, carry.amplitude);
        carry.valid = true;
    }
    int k = 0;
    for (; k < count && (!carry.valid || o.primePending || o.syncPending || o.ringStale); ++k)
    {
        o.pulse.width = widths[k];
        out[k] = o.step<true, M>(frequencies[k], &carry);
    }
    if (k < count) o.heardRun<M>(frequencies + k, widths + k, out + k, count - k, carry);
}

namespace
{
// A row's copy of the components: the steps read the levels and offsets and write the pulse
// widths here, where no store into the ring or the output can reach them.
struct RowComponents
{
    SarvoPro_OscBlep::Component sine, saw, triangle;
    SarvoPro_OscBlep::PulseComponent pulse;
};

} // namespace

// The steps of a row past its first: step<true, M> with a carry, for an oscillator with no
// pending prime, sync event or stale ring. The state the steps change lives in locals and
// goes back into the members where code outside the loop reads it (a slave's notice, a
// residual) and at the end, so every sample and every member ends as the steps leave them.
template <unsigned M>
[[gnu::always_inline]] inline void SarvoPro_OscBlep::heardRun(const float* frequencies, const float* widths,
                                                              float* out, int count, const Carry& carry)
{
    RowComponents h = {sine, saw, triangle, pulse};
    // The positions at one step's end are the next one's start: two sets used in turn.
    float at[2][4], amplitude[4];
    for (int k = 0; k < 4; ++k)
        amplitude[k] = carry.amplitude[k];
    const float ratio = freqRatio;
    const float limit = maxIncrement;
    const float dir = direction;
    float ph = phase;
    float inc = increment;
    std::int32_t wraps = wrapCount;
    std::uint64_t counter = sampleCounter;
    std::uint32_t w = writeIndex;
    std::uint32_t r = readIndex;
    float* const rg = ring;
    // The residuals read the read slot and the pulse widths from the members.
    auto spill = [&]
    {
        readIndex = r;
        pulse.width = h.pulse.width;
        pulse.previousWidth = h.pulse.previousWidth;
    };
    auto stepAt = [&](int k, const float(&start)[4], float(&end)[4]) __attribute__((always_inline))
    {
        h.pulse.width = widths[k];
        const float f = std::fabs(frequencies[k] * ratio);
        inc = (f < limit ? f : limit) * dir;
        const Advance next = advanceBy(ph, inc);
        positionsAt<M>(h, next.phase, end);
        correctionsIn<M>(h, ph, next, inc, 0.0f, end, start, spill);
        ph = next.phase;
        if (next.wraps > 0)
        {
            wraps += next.wraps;
            phase = ph;
            wrapCount = wraps;
            sampleCounter = counter;
            notifySlaves(next.time, frequencies[k], false);
        }
        ++counter;
        rg[w] += naiveFrom<M>(h, end, amplitude);
        out[k] = rg[r];
        rg[r] = 0.0f;
        w = (w + 1) & (kRingSize - 1);
        r = (w - kLookAhead) & (kRingSize - 1);
    };
    // Four steps at a time: their phases one after the other (each depends on the last), then
    // their positions, which steps cross something and their waveform values in four lanes,
    // then, in order, the corrections of the steps that crossed something and the ring.
    constexpr bool kSine = M == kAnyWaveform || (M & kSineBit) != 0;
    constexpr bool kTriangle = M == kAnyWaveform || (M & kTriangleBit) != 0;
    constexpr bool kSaw = M == kAnyWaveform || (M & kSawBit) != 0;
    constexpr bool kPulse = M == kAnyWaveform || (M & kPulseBit) != 0;
    const bool sineOn = kSine && sounds<M, kSineBit>(h.sine.level);
    const bool triangleOn = kTriangle && sounds<M, kTriangleBit>(h.triangle.level);
    const bool sawOn = kSaw && sounds<M, kSawBit>(h.saw.level);
    const bool pulseOn = kPulse && sounds<M, kPulseBit>(h.pulse.level);
    const bool on[4] = {sineOn, triangleOn, sawOn, pulseOn}; // in position order
    // Only the sounding components' start positions are read: the carry's four floats were
    // written one by one, and a copy of all four as one register would wait for them to land.
    for (int q = 0; q < 4; ++q)
        at[0][q] = on[q] ? carry.start[q] : 0.0f;
    const Simd::F4 ratio4(ratio), limit4(limit), dir4(dir);
    // A block whose steps wrap nowhere finds its positions by a plain select where the
    // component's offset lies in [0, 1).
    auto inCycle = [](float offset) { return offset >= 0.0f && offset < 1.0f; };
    const bool sineInCycle = inCycle(h.sine.phaseOffset), triangleInCycle = inCycle(h.triangle.phaseOffset),
               sawInCycle = inCycle(h.saw.phaseOffset), pulseInCycle = inCycle(h.pulse.phaseOffset);
    const OscBlepLanes::BlockRow row = {
        {sineOn, triangleOn, sawOn, pulseOn},
        {h.sine.phaseOffset, h.triangle.phaseOffset, h.saw.phaseOffset, h.pulse.phaseOffset},
        {amplitude[0], amplitude[1], amplitude[2], amplitude[3]}};
    // Whether the phase a block starts from lies in [0, 1): every step leaves it there (or at
    // a NaN, whose blocks are never still), so only the row's first phase is in question.
    bool fromCycle = ph >= 0.0f && ph < 1.0f;
    auto fourSteps = [&](int k) __attribute__((always_inline))
    {
        alignas(16) float from[4], to[4], incs[4];
        alignas(16) std::int32_t turns[4];
        // The increments do not depend on the phase: four at once (min(f, limit) answers
        // f < limit ? f : limit, as the plain step does).
        using Simd::F4;
        using Simd::I4;
        const F4 c = OscBlepLanes::blockIncrements(frequencies + k, ratio4, limit4, dir4);
        c.store(incs);
        // Most blocks wrap nowhere: the four sums one after the other, as the steps add them,
        // and one test that each lies in [0, 1), where the step answers the sum itself.
        float end = ph;
        F4 b = OscBlepLanes::phaseLanes<F4>(end, incs);
        F4 a;
        I4 turns4(0u);
        const bool still = OscBlepLanes::allInCycle(b);
        if (still)
        {
            a = shiftedIn(b, ph);
            ph = end;
            inc = incs[3];
        }
        else
        {
            for (int j = 0; j < 4; ++j)
            {
                inc = incs[j];
                const Advance next = advanceBy(ph, inc);
                from[j] = ph;
                to[j] = next.phase;
                turns[j] = next.wraps;
                ph = next.phase;
                if (next.wraps > 0)
                {
                    wraps += next.wraps;
                    phase = ph;
                    wrapCount = wraps;
                    sampleCounter = counter + static_cast<std::uint64_t>(j);
                    notifySlaves(next.time, frequencies[k + j], false);
                }
            }
            // Gathered from the registers rather than loaded back: four single stores read as
            // one register would wait for the stores to land.
            b = F4::ofLanes(to[0], to[1], to[2], to[3]);
            a = shiftedIn(b, from[0]);
            turns4 = I4::ofLanes(turns[0], turns[1], turns[2], turns[3]);
        }
        counter += 4;
        const F4 zero(0.0f);
        // The positions of a still block from a phase in [0, 1) are plain where the offset
        // lies in [0, 1) (see blockLanes); the sine's need only the block still.
        const bool plain = still && fromCycle;
        fromCycle = true;
        const bool plainAt[4] = {still && sineInCycle, plain && triangleInCycle, plain && sawInCycle,
                                 plain && pulseInCycle};
        const OscBlepLanes::BlockFound<F4> found = OscBlepLanes::blockLanes(
            row, plainAt, a, b, c, turns4, F4::loadUnaligned(widths + k), h.pulse.previousWidth, at[0]);
        F4 endLanes[4], startLanes[4];
        for (int q = 0; q < 4; ++q)
        {
            endLanes[q] = found.ends[q];
            startLanes[q] = found.starts[q];
        }
        const F4 value = found.value;
        const int corrections = Simd::laneBits(found.crossed);
        // Nothing crossed and neither run of four slots wraps around the ring: the four
        // samples' slots in three register operations. The write slots and the read slots of
        // the four steps are apart (they lie kLookAhead apart), so the order does not matter.
        if (corrections == 0 && w <= kRingSize - 4 && r <= kRingSize - 4)
        {
            (F4::loadUnaligned(rg + w) + value).storeUnaligned(rg + w);
            F4::loadUnaligned(rg + r).storeUnaligned(out + k);
            zero.storeUnaligned(rg + r);
            w = (w + 4) & (kRingSize - 1);
            r = (w - kLookAhead) & (kRingSize - 1);
            h.pulse.previousWidth = h.pulse.width = widths[k + 3];
            for (int q = 0; q < 4; ++q)
                if (on[q]) at[0][q] = lastLane(found.ends[q]);
            return;
        }
        alignas(16) float ends[4][4], starts[4][4];
        for (int q = 0; q < 4; ++q)
            if (on[q])
            {
                endLanes[q].store(ends[q]);
                startLanes[q].store(starts[q]);
            }
        alignas(16) float values[4];
        value.store(values);
        if (still)
        {
            a.store(from);
            b.store(to);
            turns4.store(turns);
        }
        for (int j = 0; j < 4; ++j)
        {
            if (corrections & (1 << j))
            {
                float end[4] = {}, start[4] = {};
                for (int q = 0; q < 4; ++q)
                    if (on[q])
                    {
                        end[q] = ends[q][j];
                        start[q] = starts[q][j];
                    }
                h.pulse.previousWidth = j == 0 ? h.pulse.previousWidth : widths[k + j - 1];
                h.pulse.width = widths[k + j];
                correctionsIn<M>(h, from[j], Advance{to[j], turns[j], 0.0f}, incs[j], 0.0f, end, start, spill);
            }
            rg[w] += values[j];
            out[k + j] = rg[r];
            rg[r] = 0.0f;
            w = (w + 1) & (kRingSize - 1);
            r = (w - kLookAhead) & (kRingSize - 1);
        }
        h.pulse.previousWidth = h.pulse.width = widths[k + 3];
        for (int q = 0; q < 4; ++q)
            if (on[q]) at[0][q] = ends[q][3];
    };
    int k = 0;
    // On AVX registers, eight steps at a time for as long as they wrap nowhere and cross
    // nothing; the eight steps after such a stop go as two blocks of four.
    if (count >= 8 && kBlepKernels.inUse().eightStepRuns)
    {
        FastRun run;
        run.ratio = ratio;
        run.limit = limit;
        run.direction = dir;
        run.offset[kSinePosition] = h.sine.phaseOffset;
        run.offset[kTrianglePosition] = h.triangle.phaseOffset;
        run.offset[kSawPosition] = h.saw.phaseOffset;
        run.offset[kPulsePosition] = h.pulse.phaseOffset;
        for (int q = 0; q < 4; ++q)
        {
            run.amplitude[q] = amplitude[q];
            run.on[q] = on[q];
        }
        while (k + 8 <= count)
        {
            run.phase = ph;
            run.writeIndex = w;
            run.previousWidth = h.pulse.previousWidth;
            run.increment = inc;
            for (int q = 0; q < 4; ++q)
                run.start[q] = at[0][q];
            const int done = fastRunAvx2<M>(run, rg, frequencies + k, widths + k, out + k, count - k);
            if (done > 0)
            {
                ph = run.phase;
                inc = run.increment;
                w = run.writeIndex;
                r = (w - kLookAhead) & (kRingSize - 1);
                // The width read alone: the run wrote it as a single float, and the two
                // stores below otherwise fetch it with its neighbour in one wider load, which
                // waits for that store to land.
                float width = run.previousWidth;
                asm("" : "+x"(width));
                h.pulse.previousWidth = h.pulse.width = width;
                for (int q = 0; q < 4; ++q)
                    if (on[q]) at[0][q] = run.start[q];
                counter += static_cast<std::uint64_t>(done);
                k += done;
            }
            if (k + 8 > count) break;
            fourSteps(k);
            fourSteps(k + 4);
            k += 8;
        }
    }
    for (; k + 4 <= count; k += 4)
        fourSteps(k);
    for (; k + 1 < count; k += 2)
    {
        stepAt(k, at[0], at[1]);
        stepAt(k + 1, at[1], at[0]);
    }
    if (k < count) stepAt(k, at[0], at[1]);
    phase = ph;
    increment = inc;
    wrapCount = wraps;
    sampleCounter = counter;
    writeIndex = w;
    readIndex = r;
    pulse.width = h.pulse.width;
    pulse.previousWidth = h.pulse.previousWidth;
}

unsigned SarvoPro_OscBlep::soundingWaveforms() const
{
    return (sine.level != 0.0f ? kSineBit : 0u) | (triangle.level != 0.0f ? kTriangleBit : 0u) |
           (saw.level != 0.0f ? kSawBit : 0u) | (pulse.level != 0.0f ? kPulseBit : 0u);
}

namespace
{
// One waveform, or two neighbours of the morph, have code of their own; any other set takes
// the code that tests every level. `pick` is called with that set as a compile-time constant.
template <class Pick>
auto forSoundingWaveforms(unsigned waveforms, Pick pick)
{
    switch (waveforms)
    {
    case 0:
        return pick(std::integral_constant<unsigned, 0>{});
    case kSineBit:
        return pick(std::integral_constant<unsigned, kSineBit>{});
    case kTriangleBit:
        return pick(std::integral_constant<unsigned, kTriangleBit>{});
    case kSawBit:
        return pick(std::integral_constant<unsigned, kSawBit>{});
    case kPulseBit:
        return pick(std::integral_constant<unsigned, kPulseBit>{});
    case kSineBit | kTriangleBit:
        return pick(std::integral_constant<unsigned, kSineBit | kTriangleBit>{});
    case kTriangleBit | kSawBit:
        return pick(std::integral_constant<unsigned, kTriangleBit | kSawBit>{});
    case kSawBit | kPulseBit:
        return pick(std::integral_constant<unsigned, kSawBit | kPulseBit>{});
    default:
        return pick(std::integral_constant<unsigned, SarvoPro_OscBlep::kAnyWaveform>{});
    }
}
} // namespace

SarvoPro_OscBlep::HeardStep SarvoPro_OscBlep::heardStep(unsigned waveforms)
{
    return forSoundingWaveforms(waveforms, [](auto set) -> HeardStep { return &heardStepOf<decltype(set)::value>; });
}

SarvoPro_OscBlep::HeardRow SarvoPro_OscBlep::heardRow(unsigned waveforms)
{
    return forSoundingWaveforms(waveforms, [](auto set) -> HeardRow { return &heardRowOf<decltype(set)::value>; });
}
