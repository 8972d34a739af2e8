// The LP+HP section network's two pairs in one sixteen-lane AVX-512 register: lanes 0-7 the
// first pair's (as its AVX2 register holds them), 8-15 the second's. One register of sixteen
// lanes does the work of the AVX2 path's two registers of eight with half the instructions;
// its iterations are one long chain of dependent operations, so a full group's two such
// registers iterate in one loop, each filling the other's latencies. This file alone is built
// with AVX-512F (see modules/CMakeLists.txt); the networks' and the voices' tables over the
// register paths hold its entry points for the AVX-512 path alone. Every operation matches
// the AVX2 path's lane by lane (its fused multiply-adds where it has them, IEEE division and
// square root), and each pair takes exactly the iterations it takes there, so both give the
// same bits. Three stages' tail networks, of which only lanes 0 and 1 carry sections, fill
// one register with eight of them (the AVX2 path's two registers), each pair of them stopping
// at its own count. Everything here but the entry points has internal linkage.
#include "modules/SvfCore.h"
#include "modules/TravellerNewton.h"

#if defined(__AVX512F__)
#include <immintrin.h>

#include "simd/SimdAvx512.h"

namespace
{
using Pair = NetworkNewton<F8, float>;
using Both = NetworkNewton<F16, float>;

// What an iteration changes in the state, kept for a pair that converged while the other
// went on.
struct Estimate
{
    F16 p1, p2, p3, u, vd, d2;
    // Unset until a pair converges first: only the lanes of such pairs are ever read.
    Estimate() = default;
    explicit Estimate(const Both& s) : p1(s.p1), p2(s.p2), p3(s.p3), u(s.u), vd(s.vd), d2(s.d2) {}
};

// Back into x the lanes of half (0: lanes 0-7, 1: lanes 8-15) of e.
void split(const Estimate& e, int half, Pair& x)
{
    const auto take = [half](F16 v) { return half == 0 ? v.low() : v.high(); };
    x.p1 = take(e.p1);
    x.p2 = take(e.p2);
    x.p3 = take(e.p3);
    x.u = take(e.u);
    x.vd = take(e.vd);
    x.d2 = take(e.d2);
}

// Two pairs x and y in one register, with iterateNewtonPair's account of them: each pair
// runs exactly the iterations it would there (its count in result) and ends with the same
// values. A pair that converges first is kept as it stands while the other's lanes go on.
struct Quad
{
    Both s;
    Both::Limits limits;
    Estimate kept;
    int result[2];
    int ahead = -1; // the pair that converged while the other went on
    bool open = true;

    Quad(const Pair& x, float toleranceX, const Pair& y, float toleranceY, int maxIterations, float maxStep)
        : s(F16(x.c, y.c), F16(x.d, y.d), F16(x.m, y.m), F16(x.W, y.W), F16(x.Bv, y.Bv), F16(x.Ev, y.Ev),
            F16(x.C0v, y.C0v), F16(x.Fv, y.Fv), F16(x.S1, y.S1), F16(x.S2, y.S2), F16(x.S3, y.S3),
            F16(x.p1, y.p1), F16(x.p2, y.p2), F16(x.p3, y.p3)),
          limits{F16(maxStep), F16(-maxStep), F16(F8(toleranceX), F8(toleranceY))},
          result{maxIterations + 1, maxIterations + 1}
    {
    }

    // After iteration it, whose largest steps are worst (a lane gone non-finite compares
    // false and does not hold the others back).
    void settle(F16 worst, int it, int maxIterations)
    {
        const unsigned above = greaterBits(worst, limits.tol);
        const bool doneX = result[0] > maxIterations && (above & 0xffu) == 0;
        const bool doneY = result[1] > maxIterations && (above >> 8) == 0;
        if (doneX) result[0] = it;
        if (doneY) result[1] = it;
        if (result[0] <= maxIterations && result[1] <= maxIterations)
            open = false;
        else if (doneX || doneY)
        {
            ahead = doneX ? 0 : 1;
            kept = Estimate(s);
        }
    }

    void step(int it, int maxIterations) { settle(s.advance(s.first(), limits, nullptr), it, maxIterations); }

    // The pairs' lanes back into x and y.
    void end(Pair& x, Pair& y) const
    {
        const Estimate last(s);
        split(ahead == 0 ? kept : last, 0, x);
        split(ahead == 1 ? kept : last, 1, y);
    }
};

// The iterations of one quad, or of two in one loop so that one's latency chain fills the
// other's: both first parts, then both second parts, while both are open.
void iterate(Quad& a, Quad* b, int maxIterations)
{
    for (int it = 1; it <= maxIterations; ++it)
    {
        if (a.open && b && b->open)
        {
            const auto partA = a.s.first();
            const auto partB = b->s.first();
            const F16 worstA = a.s.advance(partA, a.limits, nullptr);
            const F16 worstB = b->s.advance(partB, b->limits, nullptr);
            a.settle(worstA, it, maxIterations);
            b->settle(worstB, it, maxIterations);
        }
        else if (a.open)
            a.step(it, maxIterations);
        else if (b && b->open)
            b->step(it, maxIterations);
        else
            break;
    }
}
} // namespace


void travellerSolveQuadsAvx512(int quads, TravellerNetwork<float, 4>* const* nets,
                               const TravellerNetwork<float, 4>::Vec* const* ends,
                               const TravellerNetwork<float, 4>::Vec* const* middles,
                               TravellerNetwork<float, 4>::Vec* const* outs)
{
    using Net = TravellerNetwork<float, 4>;
    constexpr int kMax = Net::kMaxIterations;
    const auto start = [&](int k) { return NetworkPairStep::startPair<F8>(k, nets, ends, middles); };
    const auto end = [&](const Pair& x, int it, int k)
    { NetworkPairStep::endPair(x, it, k, nets, ends, middles, outs); };
    Pair x = start(0), y = start(1);
    Quad first(x, nets[0]->tolerance, y, nets[2]->tolerance, kMax, Net::kMaxStep);
    if (quads == 1)
    {
        iterate(first, nullptr, kMax);
        first.end(x, y);
        end(x, first.result[0], 0);
        end(y, first.result[1], 1);
        return;
    }
    Pair z = start(2), w = start(3);
    Quad second(z, nets[4]->tolerance, w, nets[6]->tolerance, kMax, Net::kMaxStep);
    iterate(first, &second, kMax);
    first.end(x, y);
    second.end(z, w);
    end(x, first.result[0], 0);
    end(y, first.result[1], 1);
    end(z, second.result[0], 2);
    end(w, second.result[1], 3);
}
namespace
{
// Lanes 4g to 4g + 3 of the register for each bit g of groups.
inline __mmask16 groupLanes(unsigned groups)
{
    unsigned lanes = 0;
    for (int g = 0; g < 4; ++g)
        if (groups & (1u << g)) lanes |= 0xfu << (4 * g);
    return static_cast<__mmask16>(lanes);
}

inline F16 withLanesOf(F16 x, F16 y, __mmask16 lanes)
{
    return _mm512_mask_blend_ps(lanes, x.v, y.v);
}

// Four two-lane pairs (NetworkTwoLaneStep's halves: two networks' lanes 0 and 1 each) in one
// register, lanes 4g to 4g + 3 pair g's: each pair stops at its own count, as in the two
// eight-lane registers of the AVX2 path, and the lanes of a pair that stopped keep the
// values of its last iteration while the others go on.
struct FourPairs
{
    Both s;
    Both::Limits limits;
    Estimate kept;
    unsigned pending = 15; // bit g: pair g iterates on
    unsigned stopped = 0;  // the pairs whose values kept holds
    int results[4];

    FourPairs(const Pair& x, const Pair& y, float tolerance, int maxIterations, float maxStep)
        : s(F16(x.c, y.c), F16(x.d, y.d), F16(x.m, y.m), F16(x.W, y.W), F16(x.Bv, y.Bv), F16(x.Ev, y.Ev),
            F16(x.C0v, y.C0v), F16(x.Fv, y.Fv), F16(x.S1, y.S1), F16(x.S2, y.S2), F16(x.S3, y.S3),
            F16(x.p1, y.p1), F16(x.p2, y.p2), F16(x.p3, y.p3)),
          limits(Both::limits(maxStep, tolerance)),
          results{maxIterations + 1, maxIterations + 1, maxIterations + 1, maxIterations + 1}
    {
    }

    // After iteration it, whose largest steps are big: answers whether every pair is done (a
    // lane gone non-finite compares false and does not hold its pair back).
    bool done(F16 big, int it)
    {
        const unsigned above = greaterBits(big, limits.tol);
        unsigned finished = 0;
        for (int g = 0; g < 4; ++g)
            if ((pending & (1u << g)) && ((above >> (4 * g)) & 0xfu) == 0) finished |= 1u << g;
        if (finished == 0) return false;
        for (int g = 0; g < 4; ++g)
            if (finished & (1u << g)) results[g] = it;
        pending &= ~finished;
        if (pending == 0) return true;
        const __mmask16 lanes = groupLanes(finished);
        kept.p1 = withLanesOf(kept.p1, s.p1, lanes);
        kept.p2 = withLanesOf(kept.p2, s.p2, lanes);
        kept.p3 = withLanesOf(kept.p3, s.p3, lanes);
        kept.u = withLanesOf(kept.u, s.u, lanes);
        kept.vd = withLanesOf(kept.vd, s.vd, lanes);
        kept.d2 = withLanesOf(kept.d2, s.d2, lanes);
        stopped |= finished;
        return false;
    }

    void iterate(int maxIterations)
    {
        for (int it = 1; it <= maxIterations; ++it)
            if (done(s.advance(s.first(), limits, nullptr), it)) return;
    }

    // The iterations' values, the stopped pairs' as they stopped, into x (pairs 0 and 1) and
    // y (pairs 2 and 3).
    void end(Pair& x, Pair& y)
    {
        Estimate last(s);
        if (stopped != 0)
        {
            const __mmask16 lanes = groupLanes(stopped);
            last.p1 = withLanesOf(last.p1, kept.p1, lanes);
            last.p2 = withLanesOf(last.p2, kept.p2, lanes);
            last.p3 = withLanesOf(last.p3, kept.p3, lanes);
            last.u = withLanesOf(last.u, kept.u, lanes);
            last.vd = withLanesOf(last.vd, kept.vd, lanes);
            last.d2 = withLanesOf(last.d2, kept.d2, lanes);
        }
        split(last, 0, x);
        split(last, 1, y);
    }
};
} // namespace

void travellerSolveTwoLanePackedAvx512(PackedNetworks* packed, TravellerNetwork<float, 4>* const* nets,
                                       const TravellerNetwork<float, 4>::Vec* const* ends,
                                       const TravellerNetwork<float, 4>::Vec* const* middles,
                                       TravellerNetwork<float, 4>::Vec* const* outs)
{
    using Net = TravellerNetwork<float, 4>;
    using Step = NetworkTwoLaneStep;
    constexpr int kMax = Net::kMaxIterations;
    // Each half's state built in place in the run that finishes it as the AVX2 path's register
    // of it does (a copy of the two halves into their runs took about 6 % of the solve).
    Step::Run<F8> low([&] { return Step::startPacked<F8>(packed[0], nets, ends, middles); }, nets[0]->tolerance),
        high([&] { return Step::startPacked<F8>(packed[1], nets + 4, ends + 4, middles + 4); }, nets[4]->tolerance);
    FourPairs all(low.s, high.s, nets[0]->tolerance, kMax, Net::kMaxStep);
    all.iterate(kMax);
    all.end(low.s, high.s);
    // Each half's pairs with their counts.
    low.results[0] = all.results[0];
    low.results[1] = all.results[1];
    high.results[0] = all.results[2];
    high.results[1] = all.results[3];
    Step::endPacked(low, packed[0], nets, ends, middles, outs);
    Step::endPacked(high, packed[1], nets + 4, ends + 4, middles + 4, outs + 4);
}

void travellerExpTanhAvx512(const float* in, float* exps, float* tanhs, int count)
{
    for (int k = 0; k < count; k += 16)
    {
        const F16 x = _mm512_loadu_ps(in + k);
        fastExp(x).store(exps + k);
        fastTanhNet(x).store(tanhs + k);
    }
}
#else
// Built without AVX-512: the AVX2 registers serve (this path is never chosen then).

void travellerSolveQuadsAvx512(int quads, TravellerNetwork<float, 4>* const* nets,
                               const TravellerNetwork<float, 4>::Vec* const* ends,
                               const TravellerNetwork<float, 4>::Vec* const* middles,
                               TravellerNetwork<float, 4>::Vec* const* outs)
{
    for (int q = 0; q < quads; ++q)
        travellerSolvePairsAvx2(2, nets + 4 * q, ends + 4 * q, middles + 4 * q, outs + 4 * q);
}
void travellerSolveTwoLanePackedAvx512(PackedNetworks* packed, TravellerNetwork<float, 4>* const* nets,
                                       const TravellerNetwork<float, 4>::Vec* const* ends,
                                       const TravellerNetwork<float, 4>::Vec* const* middles,
                                       TravellerNetwork<float, 4>::Vec* const* outs)
{
    travellerSolveTwoLanePackedAvx2(2, packed, nets, ends, middles, outs);
}
void travellerExpTanhAvx512(const float* in, float* exps, float* tanhs, int count)
{
    for (int k = 0; k < count; ++k)
    {
        exps[k] = SvfMath::fastExp(in[k]);
        tanhs[k] = SvfMath::fastTanhNet(in[k]);
    }
}
#endif
