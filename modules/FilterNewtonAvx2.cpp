// The filter cores' Newton iterations on eight-lane AVX registers: the state-variable core's
// and the LP+HP section network's. Built with AVX2 and fused multiply-adds (see
// modules/CMakeLists.txt), and called only where the processor reports both. The iterations
// are chains of dependent products and sums whose latency sets the filters' cost, and a fused
// multiply-add is one step of such a chain where a product and a sum are two; it rounds once
// where they round twice, so these lanes differ from the SSE2 path's in the last bits. Every
// iteration still stops at the same tolerance, and a render differs from the SSE2 path's far
// below hearing. Everything here but the entry points has internal linkage, as in
// FilterCoresAvx2.cpp.
#include "modules/SvfCore.h"
#include "modules/TravellerNewton.h"

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

#include <concepts>

#include "simd/SimdAvx2.h"

namespace
{
// The registers the entry points below iterate on.
using Lanes8 = F8;
// FastMath.h's fastTanhSvf and fastExp fuse their polynomials' steps in this file.

// Four lanes in one AVX register, for the four-lane steps of the state-variable cores on the
// AVX2 path: loaded into both halves (the upper half a copy of the lower, so it converges
// with it and never holds the loop back), stored from the lower one. Every operation is F8's,
// so each lane computes what it computes in eight-lane steps, fused alike.
struct Lanes4 : F8
{
    static constexpr int kLanes = 4;
    Lanes4() = default;
    Lanes4(F8 x) : F8(x) {}
    explicit Lanes4(float s) : F8(s) {}
    static Lanes4 load(const float* p) { return F8(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(p))); }
    void store(float* p) const { _mm_store_ps(p, _mm256_castps256_ps128(v)); }
};
// F8's fused forms where all three operands are Lanes4, which Simd.h's unfused templates
// would match first (where one is an F8, F8's own forms take them).
template <class R>
requires std::same_as<R, Lanes4>
inline R mulAdd(R a, R b, R c)
{
    return mulAdd(F8(a), F8(b), F8(c));
}
template <class R>
requires std::same_as<R, Lanes4>
inline R mulSub(R a, R b, R c)
{
    return mulSub(F8(a), F8(b), F8(c));
}
template <class R>
requires std::same_as<R, Lanes4>
inline R negMulAdd(R a, R b, R c)
{
    return negMulAdd(F8(a), F8(b), F8(c));
}
} // namespace
#else
// Built without AVX2 (another processor family): the SSE registers serve.
namespace
{
using Lanes8 = SvfSimd::F4x2;
using Lanes4 = SvfSimd::F4;
} // namespace
#endif

int SvfCore::newtonStepAvx2(const SvfLaneRefs& lanes)
{
    return svfNewtonStep<Lanes8>(lanes, kMaxIterations, kTolerance);
}

int SvfCore::newtonStepTwoAvx2(const SvfLaneRefs& first, const SvfLaneRefs& second, int& secondIterations)
{
    return svfNewtonStepTwo<Lanes8>(first, second, kMaxIterations, kTolerance, secondIterations);
}

int SvfCore::newtonStepFourAvx2(const SvfLaneRefs& lanes)
{
    return svfNewtonStep<Lanes4>(lanes, kMaxIterations, kTolerance);
}

int SvfCore::newtonStepTwoFourAvx2(const SvfLaneRefs& first, const SvfLaneRefs& second, int& secondIterations)
{
    return svfNewtonStepTwo<Lanes4>(first, second, kMaxIterations, kTolerance, secondIterations);
}

int SvfCorePair::stepFourAvx2(SvfCorePair& pair)
{
    return svfNewtonStep<Lanes4>(pair, SvfCore::kMaxIterations, SvfCore::kTolerance);
}

int SvfCorePair::stepTwoFourAvx2(SvfCorePair& first, SvfCorePair& second, int& secondIterations)
{
    return svfNewtonStepTwo<Lanes4>(first, second, SvfCore::kMaxIterations, SvfCore::kTolerance,
                                    secondIterations);
}

int SvfCorePair::stepAvx2(SvfCorePair& pair)
{
    return svfNewtonStep<Lanes8>(pair, SvfCore::kMaxIterations, SvfCore::kTolerance);
}

int SvfCorePair::stepTwoAvx2(SvfCorePair& first, SvfCorePair& second, int& secondIterations, bool& broken)
{
    const int iterations = svfNewtonStepTwo<Lanes8>(first, second, SvfCore::kMaxIterations,
                                                    SvfCore::kTolerance, secondIterations);
#if defined(__AVX2__) && defined(__FMA__)
    // x * 0 is NaN exactly for an infinite or NaN lane, and a sum with a NaN is NaN: one test of
    // both pairs' lanes, on the values the step has just stored (no product here fuses: the
    // file contracts none).
    const F8 zero(0.0f);
    const F8 sum = (F8::load(first.LP) * zero + F8::load(first.s1) * zero + F8::load(first.s2) * zero) +
                   (F8::load(second.LP) * zero + F8::load(second.s1) * zero + F8::load(second.s2) * zero);
    broken = anyUnordered(sum);
#else
    broken = first.anyBroken(2) || second.anyBroken(2);
#endif
    return iterations;
}

int travellerIterateAvx2(const NetworkHalfRefs<float>& lanes, int maxIterations, float maxStep,
                         float tolerance)
{
    return iterateLanes<Lanes8, float>(lanes, maxIterations, maxStep, tolerance, nullptr);
}

void travellerIterateSetsAvx2(const NetworkHalfRefs<float>& a, float toleranceA,
                              const NetworkHalfRefs<float>& b, float toleranceB, int maxIterations,
                              float maxStep, int* results)
{
    iterateLaneSets<Lanes8, float>(a, toleranceA, b, toleranceB, maxIterations, maxStep, results);
}

void travellerSolvePairsAvx2(int pairs, TravellerNetwork<float, 4>* const* nets,
                             const TravellerNetwork<float, 4>::Vec* const* ends,
                             const TravellerNetwork<float, 4>::Vec* const* middles,
                             TravellerNetwork<float, 4>::Vec* const* outs)
{
    NetworkPairStep::solve<Lanes8>(pairs, nets, ends, middles, outs);
}

void travellerSolveTwoLaneQuadsAvx2(int quads, TravellerNetwork<float, 4>* const* nets,
                                    const TravellerNetwork<float, 4>::Vec* const* ends,
                                    const TravellerNetwork<float, 4>::Vec* const* middles,
                                    TravellerNetwork<float, 4>::Vec* const* outs)
{
#if defined(__AVX2__) && defined(__FMA__)
    NetworkTwoLaneStep::solve<Lanes8>(quads, nets, ends, middles, outs);
#else
    // Never called where the processor has no AVX2; the pairs as solvePairs takes them.
    for (int q = 0; q < quads; ++q)
        TravellerNetwork<float, 4>::solvePairs(nets + 4 * q, ends + 4 * q, middles + 4 * q, outs + 4 * q);
#endif
}

void travellerSolveTwoLanePackedAvx2(int quads, PackedNetworks* packed,
                                     TravellerNetwork<float, 4>* const* nets,
                                     const TravellerNetwork<float, 4>::Vec* const* ends,
                                     const TravellerNetwork<float, 4>::Vec* const* middles,
                                     TravellerNetwork<float, 4>::Vec* const* outs)
{
#if defined(__AVX2__) && defined(__FMA__)
    NetworkTwoLaneStep::solvePacked<Lanes8>(quads, packed, nets, ends, middles, outs);
#else
    // Never called where the processor has no AVX2; the networks' own path.
    for (int q = 0; q < quads; ++q)
        packed[q].onOwnFields(nets + 4 * q, 2,
                              [&] {
                                  TravellerNetwork<float, 4>::solvePairs(nets + 4 * q, ends + 4 * q,
                                                                         middles + 4 * q, outs + 4 * q);
                              });
#endif
}

void travellerSolvePairsPackedAvx2(int pairs, PackedNetworks* packed, TravellerNetwork<float, 4>* const* nets,
                                   const TravellerNetwork<float, 4>::Vec* const* ends,
                                   const TravellerNetwork<float, 4>::Vec* const* middles,
                                   TravellerNetwork<float, 4>::Vec* const* outs)
{
    NetworkPairPackedStep::solve<Lanes8>(pairs, packed, nets, ends, middles, outs);
}
