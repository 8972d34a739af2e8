// The LP+HP section network's Newton iterations on eight-lane AVX registers (the
// state-variable cores' are in FilterCoresAvx2.cpp, unfused). Built with AVX2 and fused
// multiply-adds (see modules/CMakeLists.txt), and called only where the processor reports
// both. The iterations are chains of dependent products and sums whose latency sets the
// filters' cost, and a fused multiply-add is one step of such a chain where a product and a
// sum are two; it rounds once where they round twice, so these lanes differ from the SSE2
// path's in the last bits. Every iteration still stops at the same tolerance, and a render
// differs from the SSE2 path's far below hearing. Everything here but the entry points has
// internal linkage, as in FilterCoresAvx2.cpp.
#include "modules/SvfCore.h"
#include "modules/TravellerNewton.h"

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

#include "simd/SimdAvx2.h"

namespace
{
// The registers the entry points below iterate on.
using Lanes8 = F8;
// FastMath.h's fastTanhSvf and fastExp fuse their polynomials' steps in this file.
} // namespace
#else
// Built without AVX2 (another processor family): the pair of SSE registers serves.
namespace
{
using Lanes8 = SvfSimd::F4x2;
} // namespace
#endif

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
