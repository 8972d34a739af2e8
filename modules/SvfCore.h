#pragma once

// Four lanes of a nonlinear two-integrator state-variable filter in trapezoidal form.
//
//   y  = s1 + G (x - k y - S sinh(y/S) - LP)      band-pass node, solved by Newton
//   LP = s2 + G K tanh(y/K)                       low-pass node
//
// The sinh branch adds damping that grows with level (it keeps a negatively damped,
// self-oscillating lane bounded); the tanh branch saturates the drive of the second
// integrator. The four lanes share one instruction stream: every loop below runs over
// kLanes with branch-free bodies so the compiler keeps them in one SIMD register; in the
// Newton loop each lane stops where it converges (it keeps its estimate while the slowest
// lane goes on), so a lane's result does not depend on the lanes beside it.
//
// A small excitation at half the sample rate (its amplitude grows with resonance) keeps a
// self-oscillating lane from settling into silence; the DC blockers behind the outputs
// remove what the asymmetric nonlinear states leave at 0 Hz.
//
// A lane whose output becomes non-finite is cleared on its own; the other lanes play on.
//
// Audio thread only; the object lives inside the voice and allocates nothing.

#include <atomic>
#include <cstdint>

#include "modules/SvfNewton.h"
#include "modules/SvfSimd.h"
#include "simd/SimdPath.h"

template <class T, int N>
struct alignas(N * sizeof(T) >= 32 ? 32 : 16) SvfLanes
{
    T v[N];
    T& operator[](int i) { return v[i]; }
    const T& operator[](int i) const { return v[i]; }
};

using SvfFloat4 = SvfLanes<float, 4>;

// 12 dB/octave high-pass at 5 Hz (two coincident poles), in the trapezoidal SVF form.
template <class T, int N>
struct SvfDcBlocker
{
    SvfLanes<T, N> g, a1, a2, a3, k;
    SvfLanes<T, N> z1, z2;

    void setup(T gain)
    {
        for (int l = 0; l < N; ++l)
        {
            g[l] = gain;
            k[l] = T(2);
            a1[l] = T(1) / ((gain + T(2)) * gain + T(1));
            a2[l] = gain * a1[l];
            a3[l] = gain * a2[l];
        }
        clear();
    }
    void clear()
    {
        for (int l = 0; l < N; ++l)
            z1[l] = z2[l] = T(0);
    }
    void clearLane(int l) { z1[l] = z2[l] = T(0); }
    T step(int l, T v0)
    {
        const T v3 = v0 - z2[l];
        const T v1 = a1[l] * z1[l] + a2[l] * v3;
        const T v2 = z2[l] + a2[l] * z1[l] + a3[l] * v3;
        z1[l] = T(2) * v1 - z1[l];
        z2[l] = T(2) * v2 - z2[l];
        return v0 - T(2) * v1 - v2;
    }
};

// SvfDcBlocker<float, 4>::step on all four lanes in one register, the same operations per
// lane in the same order.
inline SvfSimd::F4 dcStep4(SvfDcBlocker<float, 4>& d, SvfSimd::F4 v0)
{
    using SvfSimd::F4;
    const F4 z1 = F4::load(d.z1.v), z2 = F4::load(d.z2.v);
    const F4 a1 = F4::load(d.a1.v), a2 = F4::load(d.a2.v), a3 = F4::load(d.a3.v), two(2.0f);
    const F4 v3 = v0 - z2;
    const F4 v1 = a1 * z1 + a2 * v3;
    const F4 v2 = z2 + a2 * z1 + a3 * v3;
    (two * v1 - z1).store(d.z1.v);
    (two * v2 - z2).store(d.z2.v);
    return v0 - two * v1 - v2;
}

// SvfDcBlocker<float, 8>::step on the four or eight lanes (one register of V) from lane b, as
// dcStep4 steps four.
template <class V>
inline V dcStepLanes(SvfDcBlocker<float, 8>& d, int b, V v0)
{
    const V z1 = V::load(d.z1.v + b), z2 = V::load(d.z2.v + b);
    const V a1 = V::load(d.a1.v + b), a2 = V::load(d.a2.v + b), a3 = V::load(d.a3.v + b), two(2.0f);
    const V v3 = v0 - z2;
    const V v1 = a1 * z1 + a2 * v3;
    const V v2 = z2 + a2 * z1 + a3 * v3;
    (two * v1 - z1).store(d.z1.v + b);
    (two * v2 - z2).store(d.z2.v + b);
    return v0 - two * v1 - v2;
}

class SvfCore
{
public:
    static constexpr int kLanes = 4;
    static constexpr int kMaxIterations = 8;
    static constexpr float kTolerance = 1e-5f;
    using Vec = SvfFloat4;

    SvfCore();

    // Per-rate values for the oversampled rate fs (the same in every lane); states stay.
    void setupRate(float fs);
    // Integrator states, solution history, outputs and DC blockers back to rest.
    void clearState();
    void clearLane(int lane);
    // Every per-lane value (coefficients, states, outputs, DC blockers) of lane fromLane of
    // from into lane toLane of to, so a lane can be moved between cores and back unchanged.
    static void copyLane(const SvfCore& from, int fromLane, SvfCore& to, int toLane);

    // One trapezoidal step; returns the low-pass output (with the excitation term). HP and
    // BP of the step stay readable. A lane that went non-finite returns 0 and restarts.
    Vec solve(const Vec& x);

    // One step of two cores together, as solve on each (read LP, HP and BP of each core
    // after it): their Newton loops share one instruction stream, eight lanes in two SSE
    // registers or in one AVX register where the processor has AVX2, so one core's
    // iterations fill the other's latencies. Each lane stops where it converges, so both
    // cores come out in every bit as solve leaves them.
    static void solvePair(SvfCore& first, const Vec& firstInput, SvfCore& second, const Vec& secondInput);

    // solve, solvePair and the lane steps run on AVX2 registers, fusing multiply-adds, where
    // the process's path is AVX2 or wider (each step reads its kernels from a table over the
    // paths, SvfCore.cpp), the network's two pairs on AVX-512 ones where it is AVX-512.

    // Damping offset, sinh and tanh scales; set per slice by the voice.
    void setShape(float dampingOffset, float sinhScale, float tanhScale);

    Vec s1{}, s2{};
    Vec G{};
    Vec c{};
    Vec a{};
    Vec S{}, invS{};
    Vec K{}, invK{};
    Vec y{}, yPrev{};
    Vec LP{}, HP{}, BP{};
    Vec sigma{};
    Vec A{};
    Vec Ae{};
    Vec An{};
    Vec invFs{};
    Vec noteOffset{};
    SvfDcBlocker<float, 4> dc[3];

    // Iterations the last solve took (for measurements); 1..kMaxIterations.
    std::int32_t lastIterations = 0;
    // Lanes restarted because they went non-finite, since construction, and those the last
    // solve restarted (bit l = lane l).
    std::int32_t laneResets = 0;
    std::uint32_t lastResetLanes = 0;

    // One trapezoidal step of the lanes behind refs: four (one SSE2 register) or eight (two
    // of them, or one AVX register on the wide paths), as solve and solvePair step them.
    static int newtonStepLanes(const SvfLaneRefs& refs, bool eight);
    // newtonStepLanes on two sets of lanes of one width at once (see svfNewtonStepTwo):
    // each set's bits and iterations are those of its own step. Eight lanes on SSE2
    // registers run four registers' chains in one loop: their constants no longer fit the
    // sixteen registers, but the spilled ones are read as memory operands while the chains'
    // divisions overlap. Returns the first set's iterations; the second's go to
    // secondIterations.
    static int newtonStepLanesTwo(const SvfLaneRefs& first, const SvfLaneRefs& second, bool eight,
                                  int& secondIterations);

private:
    friend struct SvfCoreKernels;
    SvfLaneRefs lanes(const Vec& x);
    // Clears each lane whose output or states are no longer finite; its output reads 0.
    void restartBrokenLanes(Vec& out);
    // svfNewtonStep on one eight-lane AVX register (FilterNewtonAvx2.cpp, built with AVX2 and
    // fused multiply-adds), and on four lanes of one with the same operations.
    static int newtonStepAvx2(const SvfLaneRefs& lanes);
    static int newtonStepTwoAvx2(const SvfLaneRefs& first, const SvfLaneRefs& second, int& secondIterations);
    static int newtonStepFourAvx2(const SvfLaneRefs& lanes);
    static int newtonStepTwoFourAvx2(const SvfLaneRefs& first, const SvfLaneRefs& second,
                                     int& secondIterations);
};

// The lanes of two cores side by side (lanes 0-3 the first core's, 4-7 the second's), kept
// in that layout while a group of voices steps, so a step of both reads and writes them in
// place. One step is solve (one core, four lanes) or solvePair (both cores) in every bit.
class SvfCorePair
{
public:
    static constexpr int kLanes = 2 * SvfCore::kLanes;

    SvfCorePair();

    // Every per-lane value of lane fromLane of from into lane `lane` and back, as copyLane.
    void takeLane(const SvfCore& from, int fromLane, int lane);
    void giveLane(int lane, SvfCore& to, int toLane) const;
    void clearLane(int lane);

    // One step of the first core's lanes (cores 1) or of both (cores 2) on the inputs in x.
    // Lanes that went non-finite restart; their bits are in lastResetLanes.
    void solve(int cores);
    // solve of two pairs stepping the same number of cores, in one loop: each pair's lanes,
    // iterations and restarts come out as its own solve leaves them.
    static void solveTwo(SvfCorePair& first, SvfCorePair& second, int cores);

    // The last step's low-pass and high-pass outputs through their DC blockers (dc[0] and
    // dc[2]), mixed as wL LP + wH HP and scaled by gain, into out: the lanes of the first
    // `cores` cores, four at a time, or all eight in one AVX register on the wide paths, with
    // the same operations per lane either way.
    void blockedOutput(int cores, const float* wL, const float* wH, const float* gain, float* out);

    alignas(32) float x[kLanes] = {};
    alignas(32) float G[kLanes] = {};
    alignas(32) float S[kLanes] = {};
    alignas(32) float invS[kLanes] = {};
    alignas(32) float K[kLanes] = {};
    alignas(32) float invK[kLanes] = {};
    alignas(32) float c[kLanes] = {};
    alignas(32) float a[kLanes] = {};
    alignas(32) float Ae[kLanes] = {};
    alignas(32) float A[kLanes] = {};
    alignas(32) float s1[kLanes] = {};
    alignas(32) float s2[kLanes] = {};
    alignas(32) float y[kLanes] = {};
    alignas(32) float yPrev[kLanes] = {};
    alignas(32) float sigma[kLanes] = {};
    alignas(32) float HP[kLanes] = {};
    alignas(32) float BP[kLanes] = {};
    alignas(32) float LP[kLanes] = {};
    SvfDcBlocker<float, 8> dc[3];

    std::int32_t lastIterations = 0;
    std::uint32_t lastResetLanes = 0;

    // Whether some lane of the first `cores` cores is no longer finite (restartBrokenLanes'
    // test).
    bool anyBroken(int cores) const;

    // blockedOutput of both cores on one AVX register (FilterCoresAvx2.cpp).
    static void blockedOutputAvx2(SvfCorePair& pair, const float* wL, const float* wH, const float* gain,
                                  float* out);

private:
    friend struct SvfCoreKernels;
    // The step of both cores of one pair, or of two pairs in one loop, on one AVX register per
    // pair (FilterCoresAvx2.cpp, built with AVX2), reading and writing the pairs' arrays in place.
    static int stepAvx2(SvfCorePair& pair);
    // The first core's lanes alone (cores 1), four lanes of an AVX register, as SvfCore::solve
    // steps them on the AVX2 path.
    static int stepFourAvx2(SvfCorePair& pair);
    static int stepTwoFourAvx2(SvfCorePair& first, SvfCorePair& second, int& secondIterations);
    // stepTwoAvx2 also answers in `broken` anyBroken(2) of either pair, asked of the step's
    // results while they are still in its registers.
    static int stepTwoAvx2(SvfCorePair& first, SvfCorePair& second, int& secondIterations, bool& broken);
    // Clears the lanes of the first `cores` cores that are no longer finite; sets lastResetLanes.
    void restartBrokenLanes(int cores);
};
