#pragma once

#include <type_traits>

#include "modules/SvfMath.h"

// The state-variable core's trapezoidal step on lanes held in registers of type R: four
// lanes in one SSE register, eight in a pair of them, or eight in one AVX register. One
// core and two cores stepped side by side run this same body, so every lane computes the
// same operations in the same order whatever register carries it.
//
// R provides load/store of R::kLanes floats, the arithmetic operators, and (found by
// argument-dependent lookup) fastExp, fastTanhSvf, abs and anyGreater, each equal to
// simd/Simd.h's forms lane by lane, and greaterEqual, greater, andBits, select and anyLane
// for the lanes' convergence. The iteration's products and sums go through mulAdd, mulSub and
// negMulAdd (Simd.h): they round as the plain expression does on the SSE2 registers, and
// once on the AVX2 path, where every step (four lanes or eight) runs in FilterNewtonAvx2.cpp,
// built with fused multiply-adds. On either path a lane gives the same bits whatever width
// carries it and whichever lanes sit beside it; the two paths differ in the last bits.

// Where the step reads and writes its lanes: R::kLanes floats behind each pointer. The step
// takes any lanes P with these members (pointers or arrays of floats): a core pair steps
// its own arrays, found at fixed offsets from the pair, with no pointers to load.
struct SvfLaneRefs
{
    const float* x;
    const float* G;
    const float* S;
    const float* invS;
    const float* K;
    const float* invK;
    const float* c;
    const float* a;
    const float* Ae;
    const float* A;
    float* s1;
    float* s2;
    float* y;
    float* yPrev;
    float* sigma;
    float* HP;
    float* BP;
    float* LP;
};

// One core's step in registers: its inputs loaded, the Newton iterations, and the results
// stored. svfNewtonStep runs one; svfNewtonStepTwo runs two side by side.
//
// Each lane stops where it converges: from the iteration whose step is within the tolerance
// on, it keeps its estimate while the other lanes go on, so it takes the iterations it would
// take stepped on its own, whichever lanes (a voice's stages, or other voices) share its
// register.
template <class R, class P>
struct SvfNewtonChain
{
    // The step's inputs, which no iteration changes.
    struct Inputs
    {
        R X, G4, S4, iS, K4, iK, S1, S2;
        explicit Inputs(const P& p)
            : X(R::load(p.x)), G4(R::load(p.G)), S4(R::load(p.S)), iS(R::load(p.invS)), K4(R::load(p.K)),
              iK(R::load(p.invK)), S1(R::load(p.s1)), S2(R::load(p.s2))
        {
        }
    };

    // Lanes in arrays of their own are read where they lie at every iteration: the inputs of
    // two chains do not fit the registers, and held ones would be copied to the stack first,
    // while a read in place is an operand of the arithmetic. The empty asm hides where the
    // lanes are from one iteration to the next, so the reads are not hoisted out of the loop.
    // Lanes behind pointers are loaded once (a read in place would load the pointer too).
    static constexpr bool kInPlace = std::is_array_v<decltype(P::x)>;

    P& lanes;
    Inputs held;
    // What every iteration reads besides the inputs. G4 K4 T and -k G4 - 1 group left to
    // right, so gk and c0 are the iterations' own first steps, worked out once.
    R k, gk, gg, c0, yy;
    // The lanes still iterating (all bits set), the others zero.
    R active;
    int it = 0;

    explicit SvfNewtonChain(P& p)
        : lanes(p), held(p), k(R::load(p.c) - R::load(p.a)), gk(held.G4 * held.K4), gg(held.G4 * held.G4),
          c0(-k * held.G4 - R(1.0f)), yy(R(2.0f) * R::load(p.y) - R::load(p.yPrev)),
          active(greaterEqual(R(0.0f), R(0.0f)))
    {
    }

    [[gnu::always_inline]] Inputs inputs() const
    {
        if constexpr (!kInPlace)
            return held;
        else
        {
            P* p = &lanes;
            __asm__("" : "+r"(p));
            return Inputs(*p);
        }
    }

    // One Newton iteration; returns whether some lane has not converged yet.
    [[gnu::always_inline]] bool iterate(float tolerance)
    {
        const Inputs in = inputs();
        const R half(0.5f), one(1.0f);
        ++it;
        const R E = fastExp(yy * in.iS);
        const R iE = one / E;
        // A halving is exact (short of overflow and subnormals), so halving the scale first
        // gives the same bits one multiply earlier in the chain each iteration waits on. The
        // sinh term S sinh is (E - 1/E) times that half scale, taken off in the same step.
        const R ch = (E + iE) * half;
        const R T = fastTanhSvf(yy * in.iK);
        const R F =
            mulSub(in.G4, negMulAdd(E - iE, in.S4 * half, negMulAdd(k, yy, in.X)) - mulAdd(gk, T, in.S2), yy) + in.S1;
        const R dF = negMulAdd(gg, negMulAdd(T, T, one), negMulAdd(in.G4, ch, c0));
        const R delta = F / dF;
        // A converged lane steps by +0, which leaves every value as it is (-0 too).
        yy = yy - andBits(active, delta);
        // A NaN lane compares false here and does not hold the others back.
        active = andBits(active, greater(abs(delta), R(tolerance)));
        return anyLane(active);
    }

    [[gnu::always_inline]] void finish() const
    {
        const Inputs in = inputs();
        P& p = lanes;
        const R half(0.5f);
        const R sh = (fastExp(yy * in.iS) - fastExp(-yy * in.iS)) * in.S4 * half;
        const R T = fastTanhSvf(yy * in.iK);
        const R lp0 = in.S2 + gk * T;
        // Every result goes through R's own store (an R may keep its lanes in part of a wider
        // register whose operations give the wider type).
        R(in.X - k * yy - sh - lp0).store(p.HP);
        yy.store(p.BP);
        const R sig = R::load(p.sigma);
        const R o = lp0 + R::load(p.Ae) * R::load(p.A) * sig;
        R(-sig).store(p.sigma);
        R::load(p.y).store(p.yPrev);
        yy.store(p.y);
        R(R(2.0f) * yy - in.S1).store(p.s1);
        R(R(2.0f) * o - in.S2).store(p.s2);
        o.store(p.LP);
    }
};

// Returns the Newton iterations taken: the loop runs until the slowest lane converges, each
// lane taking its own count of them.
template <class R, class P>
[[gnu::always_inline]] inline int svfNewtonStep(P& p, int maxIterations, float tolerance)
{
    SvfNewtonChain<R, P> chain(p);
    while (chain.it < maxIterations)
        if (!chain.iterate(tolerance)) break;
    chain.finish();
    return chain.it;
}

// svfNewtonStep on two sets of lanes that share nothing, in one loop: each set iterates
// until its own slowest lane converges, each lane exactly as alone, while the other set's
// independent chain fills the latencies of its divisions and square roots. Returns the
// iterations of the first set; the second's go to secondIterations.
template <class R, class P>
[[gnu::always_inline]] inline int svfNewtonStepTwo(P& p, P& q, int maxIterations, float tolerance, int& secondIterations)
{
    SvfNewtonChain<R, P> a(p), b(q);
    bool goA = maxIterations > 0, goB = goA;
    while (goA && goB)
    {
        const bool moreA = a.iterate(tolerance);
        const bool moreB = b.iterate(tolerance);
        goA = moreA && a.it < maxIterations;
        goB = moreB && b.it < maxIterations;
    }
    while (goA)
        goA = a.iterate(tolerance) && a.it < maxIterations;
    while (goB)
        goB = b.iterate(tolerance) && b.it < maxIterations;
    a.finish();
    b.finish();
    secondIterations = b.it;
    return a.it;
}
