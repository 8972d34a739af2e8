/*
 * Solves the nonlinear filter for four lanes of a SvfCore or up to eight of a SvfCorePair,
 * choosing SSE2 or AVX2 steps through one table of function pointers. A solve runs the Newton step
 * on the lane arrays, which updates states and outputs in place, then tests the results and
 * restarts lanes that are no longer finite. Voices can move between cores and pairs lane by lane,
 * taking coefficients, states and DC blockers with them. Rate and shape are set beforehand, as the
 * solvers only read them.
 */
#include "modules/SvfCore.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "modules/SvfMath.h"
#include "modules/SvfNewton.h"
#include "modules/SvfSimd.h"
#include "simd/SimdKernels.h"

using namespace SvfMath;

// The cores' steps of each register path: the SSE2 forms here, the AVX2 ones (fused
// multiply-adds in the Newton iterations) in FilterNewtonAvx2.cpp and FilterCoresAvx2.cpp.
struct SvfCoreKernels
{
    // SvfCore::newtonStepLanes on four lanes and on eight.
    int (*four)(const SvfLaneRefs& lanes);
    // Both lane kernels share one signature, so the caller must know that every pointer in `lanes`
    // leads to eight consecutive floats before choosing this one.
    int (*eight)(const SvfLaneRefs& lanes);
    // SvfCore::newtonStepLanesTwo on four lanes and on eight.
    int (*twoFour)(const SvfLaneRefs& first, const SvfLaneRefs& second, int& secondIterations);
    // The return value is the first group's iteration count; the second group's comes back through
    // `secondIterations`.
    int (*twoEight)(const SvfLaneRefs& first, const SvfLaneRefs& second, int& secondIterations);
    // SvfCorePair's steps where its lanes lie: the first core's (cores 1) and both cores.
    int (*pairFour)(SvfCorePair& pair);
    // Steps all eight lanes, whereas pairFour leaves lanes 4 to 7 as they are.
    int (*pairEight)(SvfCorePair& pair);
    // Two pairs in one loop: their first cores, and both cores of each, the latter also
    // answering in `broken` whether some lane of either pair is no longer finite.
    int (*pairsFour)(SvfCorePair& first, SvfCorePair& second, int& secondIterations);
    // Only this form reports `broken`; after pairsFour the caller has to run the test itself.
    int (*pairsEight)(SvfCorePair& first, SvfCorePair& second, int& secondIterations, bool& broken);
    // SvfCorePair::blockedOutput of both cores.
    void (*blockedBoth)(SvfCorePair& pair, const float* wL, const float* wH, const float* gain, float* out);

    // The SSE2 steps receive the iteration limit and tolerance from SvfCore, so single cores and
    // pairs stop by the same criterion.
    static constexpr int n = SvfCore::kMaxIterations;
    static constexpr float tolerance = SvfCore::kTolerance;

    // R sets the width: F4 steps four lanes and F4x2 eight, from the same template code.
    template <class R>
    static int laneStepSse2(const SvfLaneRefs& lanes)
    {
        return svfNewtonStep<R>(lanes, n, tolerance);
    }
    template <class R>
    static int laneStepTwoSse2(const SvfLaneRefs& first, const SvfLaneRefs& second, int& secondIterations)
    {
        return svfNewtonStepTwo<R>(first, second, n, tolerance, secondIterations);
    }
    template <class R>
    static int pairStepSse2(SvfCorePair& pair)
    {
        return svfNewtonStep<R>(pair, n, tolerance);
    }
    static int pairsFourSse2(SvfCorePair& first, SvfCorePair& second, int& secondIterations)
    {
        return svfNewtonStepTwo<SvfSimd::F4>(first, second, n, tolerance, secondIterations);
    }
    static int pairsEightSse2(SvfCorePair& first, SvfCorePair& second, int& secondIterations, bool& broken)
    {
        const int it = svfNewtonStepTwo<SvfSimd::F4x2>(first, second, n, tolerance, secondIterations);
        // Tested after the step, because anyBroken reads the LP, s1 and s2 values that the step
        // has just written.
        broken = first.anyBroken(2) || second.anyBroken(2);
        return it;
    }
    // The lanes of the first `cores` cores, four at a time.
    static void blockedLanes(SvfCorePair& p, int cores, const float* wL, const float* wH, const float* gain,
                             float* out)
    {
        using SvfSimd::F4;
        // b is the first lane of each group of four: two cores give b = 0 and 4, one core gives b
        // = 0 alone.
        for (int b = 0; b < 4 * cores; b += 4)
        {
            // dc[0] belongs to the low-pass output and dc[2] to the high-pass one. Their filter
            // memory follows the signal, so this must run once per sample and lane.
            const F4 hL = dcStepLanes(p.dc[0], b, F4::load(p.LP + b));
            const F4 hH = dcStepLanes(p.dc[2], b, F4::load(p.HP + b));
            ((F4::load(wH + b) * hH + F4::load(wL + b) * hL) * F4::load(gain + b)).store(out + b);
        }
    }
    static void blockedBothSse2(SvfCorePair& p, const float* wL, const float* wH, const float* gain,
                                float* out)
    {
        blockedLanes(p, 2, wL, wH, gain, out);
    }
    static int pairsEightAvx2(SvfCorePair& first, SvfCorePair& second, int& secondIterations, bool& broken)
    {
        return SvfCorePair::stepTwoAvx2(first, second, secondIterations, broken);
    }

    // The entries are matched to the members by position. `four` and `eight` have the same type,
    // so swapping them would still compile and step the wrong number of lanes.
    static constexpr SvfCoreKernels sse2()
    {
        return {&laneStepSse2<SvfSimd::F4>,
                &laneStepSse2<SvfSimd::F4x2>,
                &laneStepTwoSse2<SvfSimd::F4>,
                &laneStepTwoSse2<SvfSimd::F4x2>,
                &pairStepSse2<SvfSimd::F4>,
                &pairStepSse2<SvfSimd::F4x2>,
                &pairsFourSse2,
                &pairsEightSse2,
                &blockedBothSse2};
    }
    static constexpr SvfCoreKernels avx2()
    {
        return {&SvfCore::newtonStepFourAvx2,    &SvfCore::newtonStepAvx2,
                &SvfCore::newtonStepTwoFourAvx2, &SvfCore::newtonStepTwoAvx2,
                &SvfCorePair::stepFourAvx2,      &SvfCorePair::stepAvx2,
                &SvfCorePair::stepTwoFourAvx2,   &pairsEightAvx2,
                &SvfCorePair::blockedOutputAvx2};
    }
};

namespace
{
// Every dispatching solver below asks this table for the kernels in use, so the lane bookkeeping
// around the steps is the same for either register path.
constexpr Simd::Kernels<SvfCoreKernels> kCoreKernels{SvfCoreKernels::sse2(),
                                                     [] { return SvfCoreKernels::avx2(); }};
} // namespace

// Gives each lane a neutral shape: the scales S and K are 1 and so are their reciprocals, which
// keeps the pairs consistent until setShape replaces them.
SvfCore::SvfCore()
{
    for (int l = 0; l < kLanes; ++l)
    {
        sigma[l] = 1.0f;
        Ae[l] = 1.0f;
        An[l] = 0.03f;
        S[l] = invS[l] = K[l] = invK[l] = 1.0f;
        c[l] = 2.0f;
        a[l] = 1.42f;
    }
}

void SvfCore::setupRate(float fs)
{
    float r = 1.0f / fs;
    // One Newton step on the reciprocal: r * fs - 1 is the relative error left by rounding, and
    // subtracting that share of r removes most of it.
    r = r - (r * fs - 1.0f) * r;
    const float offset = noteOffsetForRate(fs);
    // Prewarped gain for a 5 Hz corner, tan(pi * 5 / fs); at 48000 Hz this is about 0.000327. All
    // three DC blockers share it.
    const float g = tanApprox(5.0f * 3.14159265f * r);
    for (int l = 0; l < kLanes; ++l)
    {
        invFs[l] = r;
        noteOffset[l] = offset;
    }
    for (auto& d : dc)
        d.setup(g);
}

void SvfCore::clearState()
{
    for (int l = 0; l < kLanes; ++l)
        clearLane(l);
}

// Puts one lane to rest without touching its neighbours. Coefficients, shape and sigma stay, so
// the lane can go on with the next sample without being set up again.
void SvfCore::clearLane(int l)
{
    s1[l] = s2[l] = 0.0f;
    y[l] = yPrev[l] = 0.0f;
    LP[l] = HP[l] = BP[l] = 0.0f;
    for (auto& d : dc)
        d.clearLane(l);
}

// Copies a lane with everything needed to continue its signal elsewhere. The iteration and reset
// counters describe a whole core and are not copied. A new per-lane field must be added to this
// list, or it will be left behind when a lane moves.
void SvfCore::copyLane(const SvfCore& from, int f, SvfCore& to, int t)
{
    for (Vec SvfCore::*v :
         {&SvfCore::s1,    &SvfCore::s2,   &SvfCore::G,  &SvfCore::c,     &SvfCore::a,
          &SvfCore::S,     &SvfCore::invS, &SvfCore::K,  &SvfCore::invK,  &SvfCore::y,
          &SvfCore::yPrev, &SvfCore::LP,   &SvfCore::HP, &SvfCore::BP,    &SvfCore::sigma,
          &SvfCore::A,     &SvfCore::Ae,   &SvfCore::An, &SvfCore::invFs, &SvfCore::noteOffset})
        (to.*v)[t] = (from.*v)[f];
    using Dc = SvfDcBlocker<float, 4>;
    // The blockers' memories z1 and z2 travel with their coefficients; without them the moved lane
    // would jump in its DC-blocked output.
    for (int d = 0; d < 3; ++d)
        for (SvfLanes<float, 4> Dc::*v : {&Dc::g, &Dc::a1, &Dc::a2, &Dc::a3, &Dc::k, &Dc::z1, &Dc::z2})
            (to.dc[d].*v)[t] = (from.dc[d].*v)[f];
}

// Stores each scale together with its reciprocal, so the two must be changed here together.
// Neither scale may be zero.
void SvfCore::setShape(float dampingOffset, float sinhScale, float tanhScale)
{
    for (int l = 0; l < kLanes; ++l)
    {
        a[l] = dampingOffset;
        S[l] = sinhScale;
        invS[l] = 1.0f / sinhScale;
        K[l] = tanhScale;
        invK[l] = 1.0f / tanhScale;
    }
}

// Bundles pointers, not values: the result is usable only while this core and `x` exist, and a
// step through it changes the core itself. The order must follow the members of SvfLaneRefs.
SvfLaneRefs SvfCore::lanes(const Vec& x)
{
    return {x.v, G.v,  S.v,  invS.v, K.v,     invK.v,  c.v,  a.v,  Ae.v,
            A.v, s1.v, s2.v, y.v,    yPrev.v, sigma.v, HP.v, BP.v, LP.v};
}

SvfCore::Vec SvfCore::solve(const Vec& x)
{
    const SvfLaneRefs refs = lanes(x);
    lastIterations = newtonStepLanes(refs, false);
    // LP is copied before the check, which reads this copy and zeroes its broken lanes, so the
    // caller never receives a non-finite sample.
    Vec out = LP;
    restartBrokenLanes(out);
    return out;
}

void SvfCore::restartBrokenLanes(Vec& out)
{
    using SvfSimd::F4;
    // The mask describes the latest solve only, while laneResets keeps counting. Restarting lanes
    // 0 and 2 gives a mask of 1 + 4 = 5.
    lastResetLanes = 0;
    // x * 0 is NaN exactly for infinite and NaN lanes, and a sum with a NaN is NaN: one test
    // for the three.
    const F4 zero(0.0f);
    if (SvfSimd::anyUnordered(F4::load(out.v) * zero + F4::load(s1.v) * zero + F4::load(s2.v) * zero))
        for (int l = 0; l < kLanes; ++l)
        {
            // The combined test tells only that something failed; here each lane is checked alone
            // so that healthy lanes keep their state.
            if (!std::isfinite(out[l]) || !std::isfinite(s1[l]) || !std::isfinite(s2[l]))
            {
                clearLane(l);
                out[l] = 0.0f;
                ++laneResets;
                lastResetLanes |= 1u << l;
            }
        }
}

// Gathers two separate cores into one eight-lane step and scatters the results back. The cores
// must be different objects, since with the same one the second copy would overwrite the first.
void SvfCore::solvePair(SvfCore& first, const Vec& firstInput, SvfCore& second, const Vec& secondInput)
{
    // Both cores' lanes side by side: lanes 0-3 the first core's, 4-7 the second's.
    enum Field
    {
        kX,
        kG,
        kS,
        kInvS,
        kK,
        kInvK,
        kC,
        kA,
        kAe,
        kExc,
        // From here to kLP the fields are written back after the step; those above are inputs and
        // coefficients. A new field belongs on the side that matches its use.
        kS1,
        kS2,
        kY,
        kYPrev,
        kSigma,
        kHP,
        kBP,
        kLP,
        kFields
    };
    alignas(32) float lane[kFields][8];
    const auto fields = [](SvfCore& core, const Vec& x)
    {
        // The const_cast only lets the input share the array type: the copy back starts at kS1, so
        // the input is never written.
        return std::array<Vec*, kFields>{const_cast<Vec*>(&x),
                                         &core.G,
                                         &core.S,
                                         &core.invS,
                                         &core.K,
                                         &core.invK,
                                         &core.c,
                                         &core.a,
                                         &core.Ae,
                                         &core.A,
                                         &core.s1,
                                         &core.s2,
                                         &core.y,
                                         &core.yPrev,
                                         &core.sigma,
                                         &core.HP,
                                         &core.BP,
                                         &core.LP};
    };
    const std::array<Vec*, kFields> from[2] = {fields(first, firstInput), fields(second, secondInput)};
    for (int f = 0; f < kFields; ++f)
        for (int h = 0; h < 2; ++h)
            std::memcpy(lane[f] + 4 * h, from[h][f]->v, sizeof(Vec));
    const SvfLaneRefs refs{lane[kX], lane[kG],     lane[kS],     lane[kInvS], lane[kK],  lane[kInvK],
                           lane[kC], lane[kA],     lane[kAe],    lane[kExc],  lane[kS1], lane[kS2],
                           lane[kY], lane[kYPrev], lane[kSigma], lane[kHP],   lane[kBP], lane[kLP]};
    // The eight lanes are solved as one group, so both cores record the same iteration count.
    const int iterations = newtonStepLanes(refs, true);
    SvfCore* cores[2] = {&first, &second};
    for (int h = 0; h < 2; ++h)
    {
        for (int f = kS1; f < kFields; ++f)
            std::memcpy(from[h][f]->v, lane[f] + 4 * h, sizeof(Vec));
        cores[h]->lastIterations = iterations;
        // This copy serves the check alone and is then dropped; clearLane has already zeroed LP in
        // the core for a restarted lane.
        Vec out = cores[h]->LP;
        cores[h]->restartBrokenLanes(out);
    }
}

int SvfCore::newtonStepLanes(const SvfLaneRefs& refs, bool eight)
{
    const SvfCoreKernels& k = kCoreKernels.inUse();
    return eight ? k.eight(refs) : k.four(refs);
}

int SvfCore::newtonStepLanesTwo(const SvfLaneRefs& first, const SvfLaneRefs& second, bool eight,
                                int& secondIterations)
{
    const SvfCoreKernels& k = kCoreKernels.inUse();
    return eight ? k.twoEight(first, second, secondIterations) : k.twoFour(first, second, secondIterations);
}

namespace
{
// The pair's lane arrays beside the core's fields of the same name, in one order.
template <class Pair, class Core>
auto pairFields(Pair& p, Core& core)
{
    using V = std::conditional_t<std::is_const_v<Core>, const SvfCore::Vec, SvfCore::Vec>;
    using A = std::conditional_t<std::is_const_v<Pair>, const float, float>;
    // An, invFs and noteOffset are in SvfCore::copyLane but not here, so a lane handed to a core
    // works with the values that core already holds for them.
    return std::array<std::pair<A*, V*>, 17>{{{p.G, &core.G},
                                              {p.S, &core.S},
                                              {p.invS, &core.invS},
                                              {p.K, &core.K},
                                              {p.invK, &core.invK},
                                              {p.c, &core.c},
                                              {p.a, &core.a},
                                              {p.Ae, &core.Ae},
                                              {p.A, &core.A},
                                              {p.s1, &core.s1},
                                              {p.s2, &core.s2},
                                              {p.y, &core.y},
                                              {p.yPrev, &core.yPrev},
                                              {p.sigma, &core.sigma},
                                              {p.HP, &core.HP},
                                              {p.BP, &core.BP},
                                              {p.LP, &core.LP}}};
}

using Dc = SvfDcBlocker<float, 4>;
constexpr SvfLanes<float, 4> Dc::*kDcFields[] = {&Dc::g, &Dc::a1, &Dc::a2, &Dc::a3, &Dc::k, &Dc::z1, &Dc::z2};
using Dc8 = SvfDcBlocker<float, 8>;
// Must list the same fields in the same order as kDcFields, because lanes are copied by matching
// index.
constexpr SvfLanes<float, 8> Dc8::*kPairDcFields[] = {&Dc8::g, &Dc8::a1, &Dc8::a2, &Dc8::a3,
                                                      &Dc8::k, &Dc8::z1, &Dc8::z2};
// Catches a field added to one list only; a difference in order would pass unnoticed.
static_assert(std::size(kDcFields) == std::size(kPairDcFields));
} // namespace

// Loads lane f of a core into one of the pair's eight lanes. By the pair's layout, lane 5 is lane
// 1 of the second core.
void SvfCorePair::takeLane(const SvfCore& from, int f, int lane)
{
    for (const auto& [mine, theirs] : pairFields(*this, from))
        mine[lane] = (*theirs)[f];
    for (int d = 0; d < 3; ++d)
        for (std::size_t k = 0; k < std::size(kDcFields); ++k)
            (dc[d].*kPairDcFields[k])[lane] = (from.dc[d].*kDcFields[k])[f];
}

// The reverse of takeLane: the pair is const here, and pairFields then yields const floats on its
// side and writable vectors on the core's.
void SvfCorePair::giveLane(int lane, SvfCore& to, int t) const
{
    for (const auto& [mine, theirs] : pairFields(*this, to))
        (*theirs)[t] = mine[lane];
    for (int d = 0; d < 3; ++d)
        for (std::size_t k = 0; k < std::size(kDcFields); ++k)
            (to.dc[d].*kDcFields[k])[t] = (dc[d].*kPairDcFields[k])[lane];
}

void SvfCorePair::clearLane(int l)
{
    s1[l] = s2[l] = 0.0f;
    y[l] = yPrev[l] = 0.0f;
    LP[l] = HP[l] = BP[l] = 0.0f;
    for (auto& d : dc)
        d.clearLane(l);
}

SvfCorePair::SvfCorePair() = default;

// The pair's lanes are stepped where they lie: the step reads its arrays at fixed offsets
// from the pair, as SvfCore::newtonStepLanes steps the lanes behind its pointers.
void SvfCorePair::solve(int cores)
{
    const SvfCoreKernels& k = kCoreKernels.inUse();
    // `cores` is 1 or 2. With 1, lanes 4 to 7 are neither stepped nor checked and keep their
    // state.
    lastIterations = cores != 2 ? k.pairFour(*this) : k.pairEight(*this);
    restartBrokenLanes(cores);
}

void SvfCorePair::solveTwo(SvfCorePair& first, SvfCorePair& second, int cores)
{
    const SvfCoreKernels& k = kCoreKernels.inUse();
    int secondIterations = 0;
    // Both pairs' lanes in one test first (see restartBrokenLanes).
    bool broken = false;
    if (cores == 2)
        first.lastIterations = k.pairsEight(first, second, secondIterations, broken);
    else
    {
        first.lastIterations = k.pairsFour(first, second, secondIterations);
        // pairsFour does not answer `broken`, so both pairs are tested here over the lanes that
        // were stepped.
        broken = first.anyBroken(cores) || second.anyBroken(cores);
    }
    second.lastIterations = secondIterations;
    if (!broken)
    {
        // The early return skips restartBrokenLanes, so the masks of an earlier solve have to be
        // cleared here.
        first.lastResetLanes = second.lastResetLanes = 0;
        return;
    }
    // The shared test does not tell which pair failed, so each one searches its own lanes and sets
    // its own mask.
    first.restartBrokenLanes(cores);
    second.restartBrokenLanes(cores);
}

// Writes (wH * HP + wL * LP) * gain for each lane, with both outputs DC-blocked first. The arrays
// need 4 * cores entries. A single core takes the four-lane SSE2 code whichever table is in use.
void SvfCorePair::blockedOutput(int cores, const float* wL, const float* wH, const float* gain, float* out)
{
    if (cores == 2)
        kCoreKernels.inUse().blockedBoth(*this, wL, wH, gain, out);
    else
        SvfCoreKernels::blockedLanes(*this, cores, wL, wH, gain, out);
}

bool SvfCorePair::anyBroken(int cores) const
{
    using SvfSimd::F4;
    const F4 zero(0.0f);
    F4 sum = zero;
    // Lanes b and b + 4 add into the same slot: a NaN from lane 6 lands in slot 2 and survives
    // every later sum, so one final test covers all groups.
    for (int b = 0; b < 4 * cores; b += 4)
        sum = sum + (F4::load(LP + b) * zero + F4::load(s1 + b) * zero + F4::load(s2 + b) * zero);
    return SvfSimd::anyUnordered(sum);
}

void SvfCorePair::restartBrokenLanes(int cores)
{
    lastResetLanes = 0;
    // x * 0 is NaN exactly for infinite and NaN lanes, and a sum with a NaN is NaN: one test
    // for every lane of the cores, and the lanes one by one only when some lane failed it.
    if (!anyBroken(cores)) return;
    // Bit l of the mask stands for lane l of the pair, so a restart of lane 5 alone gives 32.
    for (int l = 0; l < 4 * cores; ++l)
        if (!std::isfinite(LP[l]) || !std::isfinite(s1[l]) || !std::isfinite(s2[l]))
        {
            clearLane(l);
            lastResetLanes |= 1u << l;
        }
}
