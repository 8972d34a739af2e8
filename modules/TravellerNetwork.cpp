/*
 * Solves one trapezoidal step at a time of a network of three nodes coupled by exponentials of
 * their differences, for the N lanes of a register. A step goes from start (first guess) through
 * iterate (Newton) to finish, which alone commits the solution to the integrator states, the
 * solution history and the DC blocker. Because nothing is written before finish, a failed or joint
 * attempt can be dropped and solved again from the same states. The pair and quad entry points
 * step several single-precision networks in one loop through a table of kernels per register path,
 * and fall back to separate solves where networks cannot share one. Run setup first, then
 * setSections and tune, before the first solve; failed solves are counted in shared atomics that
 * logAndReset drains.
 */
#include "modules/TravellerNetwork.h"

#include <cmath>
#include <type_traits>

#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SvfMath.h"
#include "modules/SvfSimd.h"
#include "modules/TravellerNewton.h"
#include "simd/SimdKernels.h"

std::atomic<std::int32_t> TravellerSolverEvents::failed{0};
std::atomic<std::int32_t> TravellerSolverEvents::rescued{0};
// Each record overwrites the numbers of the one before while the counters keep adding up, so a
// report gives a total and the details of a single failure.
std::atomic<float> TravellerSolverEvents::last[TravellerSolverEvents::kNumDiag];

void TravellerSolverEvents::record(const float* diag)
{
    for (int i = 0; i < kNumDiag; ++i)
        last[i].store(diag[i], std::memory_order_relaxed);
    // This increment comes last and with release order: it pairs with the acquire exchange in
    // logAndReset, so a reader that sees the new count also sees the numbers stored above.
    // Counting first would let a report print values of an earlier failure.
    failed.fetch_add(1, std::memory_order_release);
}

// Takes the counts by exchanging them with zero, so a failure that arrives during the report is
// kept for the next one. Returns the number of failures taken, and prints nothing when it is 0.
std::int32_t TravellerSolverEvents::logAndReset()
{
    const std::int32_t n = failed.exchange(0, std::memory_order_acquire);
    const std::int32_t r = rescued.exchange(0, std::memory_order_acquire);
    if (n == 0) return 0;
    float d[kNumDiag];
    for (int i = 0; i < kNumDiag; ++i)
        d[i] = last[i].load(std::memory_order_relaxed);
    AM_STD::logPrintf("Iteration %d: x1 %.7f x2 %.7f x3 %.7f y1 %.7f y2 %.7f y3 %.7f D %.7f",
                      static_cast<int>(d[kIterations]), d[kX1], d[kX2], d[kX3], d[kF1], d[kF2], d[kF3], d[kPivot]);
    AM_STD::logPrintf("State in %.7f s1 %.7f s2 %.7f s3 %.7f linearCoeff %.7f", d[kInput], d[kS1], d[kS2], d[kS3],
                      d[kW]);
    AM_STD::logPrintf("now with linear estimate...");
    // solve stores kMaxIterations + 1 in this slot when the restart did not converge either.
    if (d[kFallbackIterations] < 50.0f)
        AM_STD::logPrintf("Linear in %d iterations", static_cast<int>(d[kFallbackIterations]));
    AM_STD::logPrintf("%d solves did not converge since the last report, %d of them solved without prediction", n, r);
    return n;
}

namespace
{
inline float expT(float z)
{
    return SvfMath::fastExp(z);
}
// Overload for the double networks, so the templates below write expT and get the polynomial of
// their own precision.
inline double expT(double z)
{
    return SvfMath::fastExpD(z);
}
template <class T>
inline T absT(T v)
{
    return v < T(0) ? -v : v;
}
// A NaN fails both comparisons and comes back unchanged, so the bounds do not hide it.
template <class T>
inline T clampT(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

template <class T>
inline bool finiteT(T v)
{
    return std::isfinite(v);
}

// The single-precision networks' register kernels of each path: the SSE2 forms here, the
// AVX2 ones in FilterCoresAvx2.cpp, the AVX-512 ones in FilterCoresAvx512.cpp.
struct NetworkKernels
{
    using Net = TravellerNetwork<float, 4>;
    using Vec = Net::Vec;

    // NetworkTuning::tune and NetworkTuning::tuneLanes.
    void (*tune)(Net* const* nets, const Vec* const* notes, int count);
    void (*tuneLanes)(const float* notes, float fs, float* w, float* clamped, int count);
    // iterateLanes of one pair, and iterateLaneSets of two.
    int (*iteratePair)(const NetworkHalfRefs<float>& lanes, int maxIterations, float maxStep,
                       float tolerance);
    void (*iterateSets)(const NetworkHalfRefs<float>& a, float toleranceA, const NetworkHalfRefs<float>& b,
                        float toleranceB, int maxIterations, float maxStep, int* results);
    // NetworkPairStep::solve of one pair (nets[0..1]) and of two (nets[0..3]).
    void (*wholePair)(Net* const* nets, const Vec* const* ends, const Vec* const* middles, Vec* const* outs);
    void (*wholePairs)(Net* const* nets, const Vec* const* ends, const Vec* const* middles, Vec* const* outs);
    // Four pairs whole (nets[0..7]) in one loop, where the path has a register for two pairs.
    void (*wholeQuads)(Net* const* nets, const Vec* const* ends, const Vec* const* middles, Vec* const* outs);
    // Whether four networks' two carried lanes fill one register (NetworkTwoLaneStep).
    bool twoLaneQuads;
    // Whether the pairs' whole steps are the AVX2 registers', whose states may stay packed.
    bool packedPairs;

    static int iteratePairSse2(const NetworkHalfRefs<float>& lanes, int maxIterations, float maxStep,
                               float tolerance)
    {
        return iterateLanes<SvfSimd::F4x2, float>(lanes, maxIterations, maxStep, tolerance, nullptr);
    }
    static void iterateSetsSse2(const NetworkHalfRefs<float>& a, float toleranceA,
                                const NetworkHalfRefs<float>& b, float toleranceB, int maxIterations,
                                float maxStep, int* results)
    {
        iterateLaneSets<SvfSimd::F4x2, float>(a, toleranceA, b, toleranceB, maxIterations, maxStep, results);
    }
    // The table's function pointers carry no pair count, so the count is a template argument and
    // each count becomes a function of its own. The AVX2 and AVX-512 wrappers below do the same.
    template <int Pairs>
    static void wholeSse2(Net* const* nets, const Vec* const* ends, const Vec* const* middles,
                          Vec* const* outs)
    {
        NetworkPairStep::solve<SvfSimd::F4x2>(Pairs, nets, ends, middles, outs);
    }
    template <int Pairs>
    static void wholeAvx2(Net* const* nets, const Vec* const* ends, const Vec* const* middles,
                          Vec* const* outs)
    {
        travellerSolvePairsAvx2(Pairs, nets, ends, middles, outs);
    }
    template <int Quads>
    static void quadsAvx512(Net* const* nets, const Vec* const* ends, const Vec* const* middles,
                            Vec* const* outs)
    {
        travellerSolveQuadsAvx512(Quads, nets, ends, middles, outs);
    }

    // The entries are positional and must follow the order of the members above. The null is
    // wholeQuads: solvePairsTwice tests it and then steps its eight networks as two groups of
    // four.
    static constexpr NetworkKernels sse2()
    {
        return {&NetworkTuning::tune<SvfSimd::F4x2>,
                &NetworkTuning::tuneLanes<SvfSimd::F4x2>,
                &iteratePairSse2,
                &iterateSetsSse2,
                &wholeSse2<1>,
                &wholeSse2<2>,
                nullptr,
                false,
                false};
    }
    static constexpr NetworkKernels avx2()
    {
        return {&travellerTuneAvx2,
                &travellerTuneLanesAvx2,
                &travellerIterateAvx2,
                &travellerIterateSetsAvx2,
                &wholeAvx2<1>,
                &wholeAvx2<2>,
                nullptr,
                true,
                true};
    }
    // Two pairs to a register: the AVX2 kernels but for the pairs' whole steps.
    static constexpr NetworkKernels avx512()
    {
        // Starting from the AVX2 set keeps its tuning, its iteration kernels, the single pair's
        // whole step and twoLaneQuads. packedPairs has to be turned off by hand, because
        // wholePairs no longer points to the AVX2 step.
        NetworkKernels k = avx2();
        k.wholePairs = &quadsAvx512<1>;
        k.wholeQuads = &quadsAvx512<2>;
        k.packedPairs = false;
        return k;
    }
};

constexpr Simd::Kernels<NetworkKernels> kNetworkKernels{
    NetworkKernels::sse2(), [] { return NetworkKernels::avx2(); }, [] { return NetworkKernels::avx512(); }};
} // namespace

template <class T, int N>
TravellerNetwork<T, N>::TravellerNetwork()
{
    for (int l = 0; l < N; ++l)
    {
        lastNote[l] = T(69);
        highestNote[l] = T(150);
        // No lane has seen real settings yet: -1 differs from any other q, so the first
        // setSections computes the coefficients instead of trusting the cached values.
        lastQ[l] = T(-1);
        sigmaPlus[l] = sigmaMinus[l] = T(1);
    }
}

// Takes the oversampled rate, which must not be zero, and puts the network at rest. w is left as
// it was and still belongs to the old rate, so tune has to run again before the next solve.
template <class T, int N>
void TravellerNetwork<T, N>::setup(float rate)
{
    fs = rate;
    float r = 1.0f / rate;
    // One Newton correction of the reciprocal: r * rate - 1 is the relative error of r, and taking
    // that share of r off cancels it to first order.
    r = r - (r * rate - 1.0f) * r;
    invFs = r;
    // 0 at 88200 Hz and -12 at 176400 Hz: each doubling of the rate lowers the offset by one
    // octave.
    noteOffset = SvfMath::noteOffsetForRate(rate);
    // The blocker's gain is tan(pi * 5 / rate); at 88200 Hz the argument is about 0.000178, where
    // the tangent is practically the argument itself.
    dc.setup(SvfMath::tanApprox<T>(T(5) * T(3.141592653589793) / T(rate)));
    clearState();
    // Forgets the cached q, so the next setSections computes every coefficient again even if the
    // settings did not move.
    for (int l = 0; l < N; ++l)
        lastQ[l] = T(-1);
}

template <class T, int N>
void TravellerNetwork<T, N>::clearState()
{
    for (int l = 0; l < N; ++l)
        clearLane(l);
}

// The three past solutions are cleared together with the integrator states, because start
// extrapolates from them and old values would throw off the first guess after a restart.
// Coefficients and cached settings stay, so the lane can go on with the next step.
template <class T, int N>
void TravellerNetwork<T, N>::clearLane(int l)
{
    s1[l] = s2[l] = s3[l] = T(0);
    x1[l] = x2[l] = x3[l] = T(0);
    x1p[l] = x2p[l] = x3p[l] = T(0);
    x1pp[l] = x2pp[l] = x3pp[l] = T(0);
    dc.clearLane(l);
}

// The two calls write separate members, so their order does not matter, and a caller whose notes
// alone move can call tune by itself.
template <class T, int N>
void TravellerNetwork<T, N>::coefficients(const Vec& notes, const Vec& q, const Vec& blend, const Vec& offset,
                                          const Vec& gainDb, const Vec& tiltDb)
{
    setSections(q, blend, offset, gainDb, tiltDb);
    tune(notes);
}

// Computes the section coefficients when at least one setting of one lane differs from the last
// call. All lanes are then computed again; a lane whose settings did not move gets the values it
// had. A NaN setting never equals its cached copy, so it forces the work on every call.
template <class T, int N>
void TravellerNetwork<T, N>::setSections(const Vec& q, const Vec& blend, const Vec& offset, const Vec& gainDb,
                                         const Vec& tiltDb)
{
    bool changed = false;
    if constexpr (std::is_same_v<T, float> && N == 4)
    {
        // Not equal also where either side is NaN, as the plain comparison.
        using Simd::orBits;
        const auto differs = [](const Vec& a, const Vec& b)
        { return Simd::notEqual(Simd::F4::load(a.v), Simd::F4::load(b.v)); };
        changed = Simd::anyLane(orBits(orBits(orBits(differs(q, lastQ), differs(blend, lastBlend)),
                                              orBits(differs(offset, lastOffset), differs(gainDb, lastGain))),
                                       differs(tiltDb, lastTilt)));
    }
    else
        for (int l = 0; l < N; ++l)
            changed |= q[l] != lastQ[l] || blend[l] != lastBlend[l] || offset[l] != lastOffset[l] ||
                       gainDb[l] != lastGain[l] || tiltDb[l] != lastTilt[l];
    if (changed)
    {
        for (int l = 0; l < N; ++l)
        {
            lastQ[l] = q[l];
            lastBlend[l] = blend[l];
            lastOffset[l] = offset[l];
            lastGain[l] = gainDb[l];
            lastTilt[l] = tiltDb[l];
            q3[l] = T(3) * q[l];
            // The factor 0.115129255 is ln(10) / 20, which turns decibels into a natural exponent.
            // blend moves the bracket from 1 (blend 0) to 3q (blend 1). With q = 1, blend = 0.5
            // and 0 dB, q3 is 3, B is (3 - 1) * 0.5 + 1 = 2 and E is 3 / 2 = 1.5.
            B[l] = ((q3[l] - T(1)) * blend[l] + T(1)) * expT(gainDb[l] * T(0.115129255));
            // B becomes zero for q = 0 with blend = 1, where the quotient would be 0 / 0; that
            // lane gets no feedback instead of a NaN.
            E[l] = B[l] == T(0) ? T(0) : q3[l] / B[l];
            sigmaPlus[l] = expT(tiltDb[l] * T(0.115129255));
            // The two scales are reciprocal, so a tilt raises one end of the network by the factor
            // it lowers the other: +6 dB gives about 2 and 0.5.
            sigmaMinus[l] = T(1) / sigmaPlus[l];
            C0[l] = offset[l];
            // This is what E * tanh(B x2 + C0) gives at x2 = 0. Subtracting it in the residuals
            // makes the feedback zero at rest whatever the offset.
            F[l] = SvfMath::fastTanhNet(offset[l]) * E[l];
        }
    }
}

template <class T, int N>
void TravellerNetwork<T, N>::tune(const Vec& notes)
{
    if constexpr (std::is_same_v<T, float> && N == 4)
    {
        // The loop below on one register: the note changes every sample under filter FM.
        using SvfSimd::F4;
        F4 clamped;
        NetworkTuning::wOf(F4::load(notes.v), fs, clamped).store(w.v);
        // lastNote receives the notes after clamping, as the loop below stores them, not the notes
        // passed in.
        clamped.store(lastNote.v);
        return;
    }
    for (int l = 0; l < N; ++l)
    {
        // Note and frequency in single precision in both forms.
        const float note = clampT(static_cast<float>(notes[l]), 0.0f, 150.0f);
        lastNote[l] = T(note);
        // 110 * 4 makes note 69 come out at 440 Hz. Note 150 would give about 47 kHz, so the 30
        // kHz limit in the next statement takes over before the note limit does.
        const float f = 110.0f * SvfMath::exp2Cubic((note - 69.0f) * (1.0f / 12.0f)) * 4.0f;
        // Holding f / fs to 0.4 keeps the angle within 0.4 pi, the range tanApprox is made for and
        // short of the tangent's pole at pi / 2. At 88200 Hz the 30 kHz limit gives 0.34 and
        // rules; at 44100 Hz it would give 0.68, and 0.4 rules.
        const T omega = clampT(T(clampT(f, 0.0f, 30000.0f)) / T(fs), T(0), T(0.4)) * T(3.141592653589793);
        w[l] = SvfMath::tanApprox<T>(omega);
    }
}

template <class T, int N>
void TravellerNetwork<T, N>::tuneAll(TravellerNetwork* const* nets, const Vec* const* notes, int count)
{
    if constexpr (std::is_same_v<T, float> && N == 4)
    {
        kNetworkKernels.inUse().tune(nets, notes, count);
    }
    else
        for (int k = 0; k < count; ++k)
            nets[k]->tune(*notes[k]);
}

// Works on plain float arrays for either precision of the class and reads or writes no member of a
// network.
template <class T, int N>
void TravellerNetwork<T, N>::tuneLanes(const float* notes, float rate, float* wOut, float* clamped, int count)
{
    kNetworkKernels.inUse().tuneLanes(notes, rate, wOut, clamped, count);
}

// The equations the step has to satisfy: all three residuals are zero at the solution. Each node
// gains what flows in from one neighbour, loses what flows on to the next, and adds its state; m
// enters at the middle node, and the feedback u, taken from the middle node, enters at the outer
// two. At rest with no input the four flows all equal w and cancel, so silence is a solution.
template <class T, int N>
void TravellerNetwork<T, N>::residuals(const Vec& v, const Vec& m, const Vec& p1, const Vec& p2, const Vec& p3, Vec& r1,
                                       Vec& r2, Vec& r3) const
{
    for (int l = 0; l < N; ++l)
    {
        const T c = sigmaPlus[l] * v[l];
        const T d = sigmaMinus[l] * v[l];
        const T ga = w[l] * expT(c - p1[l]);
        const T i = w[l] * expT(p1[l] - p2[l]);
        const T o = w[l] * expT(p2[l] - p3[l]);
        const T qq = w[l] * expT(p3[l] - d);
        const T t = SvfMath::fastTanhNet(B[l] * p2[l] + C0[l]);
        const T u = E[l] * t - F[l];
        r1[l] = ga - i - p1[l] + s1[l] + u;
        r2[l] = i - o - p2[l] + s2[l] + m[l];
        r3[l] = o - qq - p3[l] + s3[l] + u;
    }
}

// Returns the iteration count, which is above kMaxIterations when the lanes did not converge.
// Being const, it changes no state, and callers may repeat the step from the same point.
template <class T, int N>
int TravellerNetwork<T, N>::iterate(const Vec& cv, const Vec& dv, const Vec& mv, Vec& p1v, Vec& p2v, Vec& p3v, Vec& uv,
                                    Vec& vdv, Vec& lastStep2, float* diag) const
{
    using R = typename SvfSimd::RegisterOf<T, N>::type;
    // The initialisers are positional, so their order must follow the members of NetworkLaneRefs:
    // a swap of two pointers of the same type would compile without a word.
    const NetworkLaneRefs<T> lanes{cv.v, dv.v, mv.v,  w.v,   B.v,   E.v,  C0.v,  F.v,        s1.v,
                                   s2.v, s3.v, p1v.v, p2v.v, p3v.v, uv.v, vdv.v, lastStep2.v};
    return iterateLanes<R, T>(lanes, kMaxIterations, kMaxStep, tolerance, diag);
}

// Commits an accepted solution: history, integrator states and DC blocker all advance by one step,
// so it must run once per step. The output is the middle node after the DC blocker.
template <class T, int N>
typename TravellerNetwork<T, N>::Vec TravellerNetwork<T, N>::finish(const Vec& m, const Vec& p1, const Vec& p2,
                                                                    const Vec& p3, Vec u, const Vec& vd,
                                                                    const Vec& lastStep2)
{
    using R = typename SvfSimd::RegisterOf<T, N>::type;
    const auto ld = [](const Vec& x) { return R::load(x.v); };
    R uu = ld(u);
    // The corrected feedback goes into the updates of s1 and s3 below; the solution kept in the
    // history and the output of this step stay the same.
    if (correction) uu = uu + ld(vd) * ld(lastStep2);
    // The history shifts from the oldest entry to the newest. In the other order x1 would be
    // copied over x1p before x1p had reached x1pp, and the older solutions would be lost.
    ld(x1p).store(x1pp.v);
    ld(x2p).store(x2pp.v);
    ld(x3p).store(x3pp.v);
    ld(x1).store(x1p.v);
    ld(x2).store(x2p.v);
    ld(x3).store(x3p.v);
    const R q1 = ld(p1), q2 = ld(p2), q3 = ld(p3), two(T(2));
    q1.store(x1.v);
    q2.store(x2.v);
    q3.store(x3.v);
    // At the solution q1 - uu equals s1 plus the net flow, so doubling it and taking off s1 gives
    // s1 plus twice the flow, the trapezoidal update. With s1 = 0.2, q1 = 0.5 and uu = 0.1 the
    // flow is 0.2 and the new state 2 * 0.4 - 0.2 = 0.6.
    const R n1 = two * (q1 - uu) - ld(s1);
    const R n2 = two * (q2 - ld(m)) - ld(s2);
    const R n3 = two * (q3 - uu) - ld(s3);
    n1.store(s1.v);
    n2.store(s2.v);
    n3.store(s3.v);
    // SvfDcBlocker::step on every lane at once.
    const R z1 = ld(dc.z1), z2 = ld(dc.z2), a1 = ld(dc.a1), a2 = ld(dc.a2), a3 = ld(dc.a3);
    const R v3 = q2 - z2;
    const R v1 = a1 * z1 + a2 * v3;
    const R v2 = z2 + a2 * z1 + a3 * v3;
    (two * v1 - z1).store(dc.z1.v);
    (two * v2 - z2).store(dc.z2.v);
    const R o = q2 - two * v1 - v2;
    Vec out;
    o.store(out.v);
    // Runs after all stores, since it examines the new states as well as the output and has to
    // overwrite them in a broken lane.
    clearNonFinite(out);
    return out;
}

template <class T, int N>
void TravellerNetwork<T, N>::clearNonFinite(Vec& out)
{
    using R = typename SvfSimd::RegisterOf<T, N>::type;
    const auto ld = [](const Vec& x) { return R::load(x.v); };
    // x * 0 is NaN exactly for infinite and NaN lanes, and ±0 otherwise; the bitwise or of
    // such values is NaN exactly where one of them is.
    const R zero(T(0));
    const R a = ld(out) * zero, b = ld(s1) * zero, c = ld(s2) * zero, d = ld(s3) * zero;
    const R any = orBits(orBits(a, b), orBits(c, d));
    // One test covers all lanes, so an ordinary step skips the scalar loop; the loop then finds
    // out which lanes are at fault and leaves the others as they are.
    if (SvfSimd::anyUnordered(any))
        for (int l = 0; l < N; ++l)
        {
            if (!finiteT(out[l]) || !finiteT(s1[l]) || !finiteT(s2[l]) || !finiteT(s3[l]))
            {
                // Clearing the output alone would not do: a NaN left in the states, the history or
                // the DC blocker would come back in the next step.
                clearLane(l);
                out[l] = T(0);
                ++laneResets;
            }
        }
}

// Prepares the scaled inputs c and d and the first guess. With prediction on and linear false the
// guess is extrapolated from the last three solutions; otherwise it is the last solution itself.
template <class T, int N>
void TravellerNetwork<T, N>::start(const Vec& v, bool linear, Vec& c, Vec& d, Vec& p1, Vec& p2, Vec& p3) const
{
    // Every lane in one register, the same operations per lane as a plain loop: the
    // ternaries of the bound are maxps/minps, which keep the second operand where a
    // comparison fails, as the ternaries do.
    using R = typename SvfSimd::RegisterOf<T, N>::type;
    const auto ld = [](const Vec& x) { return R::load(x.v); };
    const R in = ld(v);
    (ld(sigmaPlus) * in).store(c.v);
    (ld(sigmaMinus) * in).store(d.v);
    R q1 = ld(x1), q2 = ld(x2), q3 = ld(x3);
    if (prediction && !linear) extrapolateStart<T>(q1, q2, q3, ld(x1p), ld(x2p), ld(x3p), ld(x1pp), ld(x2pp), ld(x3pp));
    q1.store(p1.v);
    q2.store(p2.v);
    q3.store(p3.v);
}

// Steps one network. An attempt that does not converge is repeated once with linear set, from the
// last solution instead of the extrapolated guess; that second call cannot take the failure
// branch, so the recursion ends there. With verbose set, a failed attempt returns zeros and leaves
// states and the converged flag untouched.
template <class T, int N>
typename TravellerNetwork<T, N>::Vec TravellerNetwork<T, N>::solve(const Vec& v, const Vec& m, bool linear,
                                                                   bool verbose)
{
    Vec c, d, p1, p2, p3;
    start(v, linear, c, d, p1, p2, p3);

    Vec u{}, vd{}, lastStep2{};
    float diag[TravellerSolverEvents::kNumDiag] = {};
    const int it = iterate(c, d, m, p1, p2, p3, u, vd, lastStep2, diag);
    iterations = it > kMaxIterations ? kMaxIterations : it;
    if (it > kMaxIterations && !linear)
    {
        if (verbose)
        {
            Vec zero{};
            return zero;
        }
        // The numbers are gathered before the restart, because the nested call advances s1 to s3
        // and the report should show the states the failed attempt started from. They describe
        // lane 0 alone.
        diag[TravellerSolverEvents::kIterations] = static_cast<float>(kMaxIterations);
        diag[TravellerSolverEvents::kX1] = static_cast<float>(p1[0]);
        diag[TravellerSolverEvents::kX2] = static_cast<float>(p2[0]);
        diag[TravellerSolverEvents::kX3] = static_cast<float>(p3[0]);
        diag[TravellerSolverEvents::kInput] = static_cast<float>(v[0] + m[0]);
        diag[TravellerSolverEvents::kS1] = static_cast<float>(s1[0]);
        diag[TravellerSolverEvents::kS2] = static_cast<float>(s2[0]);
        diag[TravellerSolverEvents::kS3] = static_cast<float>(s3[0]);
        diag[TravellerSolverEvents::kW] = static_cast<float>(w[0]);
        // The restart from the last solution decides the step and updates the states once,
        // whether or not it converges.
        const Vec out = solve(v, m, true, false);
        // converged and iterations now hold the result of the nested call, not of the attempt that
        // failed.
        diag[TravellerSolverEvents::kFallbackIterations] =
            converged ? static_cast<float>(iterations) : static_cast<float>(kMaxIterations + 1);
        // Comes before record, whose release increment publishes it: a report that counts this
        // failure also sees its rescue.
        if (converged) TravellerSolverEvents::rescued.fetch_add(1, std::memory_order_relaxed);
        TravellerSolverEvents::record(diag);
        return out;
    }
    // A restart gets here even if it did not converge. finish then commits its last estimate, so
    // time still advances by one step, and lanes that went non-finite are cleared.
    converged = it <= kMaxIterations;
    return finish(m, p1, p2, p3, u, vd, lastStep2);
}

template <class T, int N>
struct TravellerNetwork<T, N>::PairLanes
{
    // Per network: the step's start and the iterations' results; the rest is read from the
    // networks themselves.
    Vec c[2], d[2], p1[2], p2[2], p3[2], u[2], vd[2], step2[2];
    // These pointers lead into the arrays above, into both networks and into the caller's middle
    // inputs. A copied or moved PairLanes would still point at the old arrays, so it is filled and
    // used in place.
    NetworkHalfRefs<T> refs;
};

// Prepares both networks as solve would for its first attempt, without changing either of them.
template <class T, int N>
void TravellerNetwork<T, N>::startPair(TravellerNetwork& first, const Vec& firstEnd, const Vec& firstMiddle,
                                       TravellerNetwork& second, const Vec& secondEnd, const Vec& secondMiddle,
                                       PairLanes& lanes)
{
    TravellerNetwork* nets[2] = {&first, &second};
    const Vec* middle[2] = {&firstMiddle, &secondMiddle};
    const Vec* end[2] = {&firstEnd, &secondEnd};
    for (int h = 0; h < 2; ++h)
    {
        TravellerNetwork& net = *nets[h];
        net.start(*end[h], false, lanes.c[h], lanes.d[h], lanes.p1[h], lanes.p2[h], lanes.p3[h]);
        lanes.refs.half[h] = {lanes.c[h].v,  lanes.d[h].v,  middle[h]->v,  net.w.v,       net.B.v,      net.E.v,
                              net.C0.v,      net.F.v,       net.s1.v,      net.s2.v,      net.s3.v,     lanes.p1[h].v,
                              lanes.p2[h].v, lanes.p3[h].v, lanes.u[h].v,  lanes.vd[h].v, lanes.step2[h].v};
    }
}

template <class T, int N>
void TravellerNetwork<T, N>::finishPair(int it, const PairLanes& lanes, TravellerNetwork& first, const Vec& firstEnd,
                                        const Vec& firstMiddle, Vec& firstOut, TravellerNetwork& second,
                                        const Vec& secondEnd, const Vec& secondMiddle, Vec& secondOut)
{
    if (it > kMaxIterations)
    {
        // Each network takes its own path, restart and report included; nothing of the
        // joint attempt has touched their states.
        firstOut = first.solve(firstEnd, firstMiddle);
        secondOut = second.solve(secondEnd, secondMiddle);
        return;
    }
    TravellerNetwork* nets[2] = {&first, &second};
    const Vec* middle[2] = {&firstMiddle, &secondMiddle};
    Vec* out[2] = {&firstOut, &secondOut};
    for (int h = 0; h < 2; ++h)
    {
        TravellerNetwork& net = *nets[h];
        // Both networks report the count of the joint loop, which need not be the one either would
        // have needed alone.
        net.iterations = it;
        net.converged = true;
        *out[h] = net.finish(*middle[h], lanes.p1[h], lanes.p2[h], lanes.p3[h], lanes.u[h], lanes.vd[h],
                             lanes.step2[h]);
    }
}

// Steps two networks with the results of separate solves in mind, choosing by what they share:
// networks that are not pairable are solved one after the other, those with the same switches take
// the whole step in one kernel, and the rest share the iteration while start and finish run per
// network.
template <class T, int N>
void TravellerNetwork<T, N>::solvePair(TravellerNetwork& first, const Vec& firstEnd, const Vec& firstMiddle,
                                       Vec& firstOut, TravellerNetwork& second, const Vec& secondEnd,
                                       const Vec& secondMiddle, Vec& secondOut)
{
    if constexpr (!std::is_same_v<T, float> || N != 4)
    {
        firstOut = first.solve(firstEnd, firstMiddle);
        secondOut = second.solve(secondEnd, secondMiddle);
    }
    else
    {
        if (!pairable(first, second))
        {
            firstOut = first.solve(firstEnd, firstMiddle);
            secondOut = second.solve(secondEnd, secondMiddle);
            return;
        }
        if (sameSwitches(first, second))
        {
            TravellerNetwork* const nets[2] = {&first, &second};
            const Vec* const ends[2] = {&firstEnd, &secondEnd};
            const Vec* const middles[2] = {&firstMiddle, &secondMiddle};
            Vec* const outs[2] = {&firstOut, &secondOut};
            solveWhole(1, nets, ends, middles, outs);
            return;
        }
        PairLanes lanes;
        startPair(first, firstEnd, firstMiddle, second, secondEnd, secondMiddle, lanes);
        // One tolerance drives the joint loop, so the first network's value holds for both.
        const int it =
            kNetworkKernels.inUse().iteratePair(lanes.refs, kMaxIterations, kMaxStep, first.tolerance);
        finishPair(it, lanes, first, firstEnd, firstMiddle, firstOut, second, secondEnd, secondMiddle,
                   secondOut);
    }
}

// Takes four networks; nets[0] and nets[1] form one pair, nets[2] and nets[3] the other.
template <class T, int N>
void TravellerNetwork<T, N>::solvePairs(TravellerNetwork* const* nets, const Vec* const* ends,
                                        const Vec* const* middles, Vec* const* outs)
{
    // The usual case first, on its own: it needs no frame here, and its step is a jump.
    if constexpr (std::is_same_v<T, float> && N == 4)
        if (usualPairs(nets))
        {
            kNetworkKernels.inUse().wholePairs(nets, ends, middles, outs);
            return;
        }
    solvePairsApart(nets, ends, middles, outs);
}

// Takes eight networks, two groups as solvePairs takes them.
template <class T, int N>
void TravellerNetwork<T, N>::solvePairsTwice(TravellerNetwork* const* nets, const Vec* const* ends,
                                             const Vec* const* middles, Vec* const* outs)
{
    if constexpr (std::is_same_v<T, float> && N == 4)
    {
        const auto quads = kNetworkKernels.inUse().wholeQuads;
        if (quads && usualPairs(nets) && usualPairs(nets + 4))
        {
            quads(nets, ends, middles, outs);
            return;
        }
    }
    // Each group of four chooses its path anew, so one unusual group does not keep the other from
    // the fast kernel.
    solvePairs(nets, ends, middles, outs);
    solvePairs(nets + 4, ends + 4, middles + 4, outs + 4);
}

template <class T, int N>
bool TravellerNetwork<T, N>::twoLanesTogether(TravellerNetwork* const* nets, int count)
{
    // Comes first so that a path without the kernel, SSE2 here, answers without looking at the
    // networks. Each network is then compared with nets[0], and the first mismatch ends the
    // comparisons.
    bool together = std::is_same_v<T, float> && N == 4 && kNetworkKernels.inUse().twoLaneQuads;
    for (int j = 1; j < count; ++j)
        together = together && pairable(*nets[0], *nets[j]) && sameSwitches(*nets[0], *nets[j]);
    return together;
}

// False on the AVX-512 path too, whose table clears packedPairs. The networks are tested by
// usualPairs, the test solvePairs makes before it takes the kernel in question.
template <class T, int N>
bool TravellerNetwork<T, N>::pairsOnAvx2(TravellerNetwork* const* nets)
{
    return std::is_same_v<T, float> && N == 4 && kNetworkKernels.inUse().packedPairs && usualPairs(nets);
}

// quads is 1 or 2, for four or eight networks; the fallback below treats any value other than 2 as
// four networks.
template <class T, int N>
void TravellerNetwork<T, N>::solveTwoLaneQuads(int quads, TravellerNetwork* const* nets, const Vec* const* ends,
                                               const Vec* const* middles, Vec* const* outs)
{
    if constexpr (std::is_same_v<T, float> && N == 4)
        if (twoLanesTogether(nets, 4 * quads))
        {
            // Called directly and not through the table: twoLanesTogether is true only where the
            // table in use sets twoLaneQuads, which the SSE2 set does not.
            travellerSolveTwoLaneQuadsAvx2(quads, nets, ends, middles, outs);
            return;
        }
    if (quads == 2)
        solvePairsTwice(nets, ends, middles, outs);
    else
        solvePairs(nets, ends, middles, outs);
}

template <class T, int N>
void TravellerNetwork<T, N>::solvePairsApart(TravellerNetwork* const* nets, const Vec* const* ends,
                                             const Vec* const* middles, Vec* const* outs)
{
    const auto each = [&]
    {
        for (int k = 0; k < 4; k += 2)
            solvePair(*nets[k], *ends[k], *middles[k], *outs[k], *nets[k + 1], *ends[k + 1], *middles[k + 1],
                      *outs[k + 1]);
    };
    if constexpr (!std::is_same_v<T, float> || N != 4)
        each();
    else
    {
        if (!pairable(*nets[0], *nets[1]) || !pairable(*nets[2], *nets[3]))
        {
            each();
            return;
        }
        // The whole-step kernel needs matching switches within each pair; the two pairs are not
        // compared with each other here.
        if (sameSwitches(*nets[0], *nets[1]) && sameSwitches(*nets[2], *nets[3]))
        {
            solveWhole(2, nets, ends, middles, outs);
            return;
        }
        PairLanes lanes[2];
        for (int k = 0; k < 2; ++k)
            startPair(*nets[2 * k], *ends[2 * k], *middles[2 * k], *nets[2 * k + 1], *ends[2 * k + 1],
                      *middles[2 * k + 1], lanes[k]);
        const NetworkHalfRefs<float>& a = lanes[0].refs;
        const NetworkHalfRefs<float>& b = lanes[1].refs;
        // The pairs iterate in one loop but keep their own tolerances, each taken from the first
        // network of its pair.
        const float toleranceA = nets[0]->tolerance, toleranceB = nets[2]->tolerance;
        int it[2];
        kNetworkKernels.inUse().iterateSets(a, toleranceA, b, toleranceB, kMaxIterations, kMaxStep, it);
        // Each pair is finished by its own count, so when one fails to converge the other still
        // commits its joint result and is not solved again.
        for (int k = 0; k < 2; ++k)
            finishPair(it[k], lanes[k], *nets[2 * k], *ends[2 * k], *middles[2 * k], *outs[2 * k], *nets[2 * k + 1],
                       *ends[2 * k + 1], *middles[2 * k + 1], *outs[2 * k + 1]);
    }
}

// pairs is 1 or 2, with 2 * pairs entries in each array. For single precision the callers must
// have checked that the networks of a pair can share a step, since no test is made here.
template <class T, int N>
void TravellerNetwork<T, N>::solveWhole(int pairs, TravellerNetwork* const* nets, const Vec* const* ends,
                                        const Vec* const* middles, Vec* const* outs)
{
    if constexpr (std::is_same_v<T, float> && N == 4)
    {
        const NetworkKernels& k = kNetworkKernels.inUse();
        (pairs == 2 ? k.wholePairs : k.wholePair)(nets, ends, middles, outs);
    }
    else
        for (int k = 0; k < 2 * pairs; ++k)
            *outs[k] = nets[k]->solve(*ends[k], *middles[k]);
}

// The member definitions are in this source file, so these two forms are the ones other sources
// can link against; another precision or lane count needs its own line here.
template class TravellerNetwork<float, 4>;
template class TravellerNetwork<double, 2>;
