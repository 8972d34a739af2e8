#pragma once

// The state-variable core's trapezoidal step on lanes held in registers of type R: four
// lanes in one SSE register, eight in a pair of them, or eight in one AVX register. One
// core and two cores stepped side by side run this same body, so every lane computes the
// same operations in the same order whatever register carries it.
//
// R provides load/store of R::kLanes floats, the arithmetic operators, and (found by
// argument-dependent lookup) fastExp, fastTanhSvf, abs and anyGreater, each equal to
// SvfSimd's forms lane by lane.

// Where the step reads and writes its lanes: R::kLanes floats behind each pointer.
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
template <class R>
struct SvfNewtonChain
{
    R X, G4, S4, iS, K4, iK, S1, S2, k, yy;
    int it = 0;

    explicit SvfNewtonChain(const SvfLaneRefs& p)
        : X(R::load(p.x)), G4(R::load(p.G)), S4(R::load(p.S)), iS(R::load(p.invS)), K4(R::load(p.K)),
          iK(R::load(p.invK)), S1(R::load(p.s1)), S2(R::load(p.s2)), k(R::load(p.c) - R::load(p.a)),
          yy(R(2.0f) * R::load(p.y) - R::load(p.yPrev))
    {
    }

    // One Newton iteration; returns whether some lane has not converged yet.
    bool iterate(float tolerance)
    {
        const R half(0.5f), one(1.0f);
        ++it;
        const R E = fastExp(yy * iS);
        const R iE = one / E;
        const R sh = (E - iE) * S4 * half;
        const R ch = (E + iE) * half;
        const R T = fastTanhSvf(yy * iK);
        const R F = G4 * (X - k * yy - sh - (G4 * K4 * T + S2)) - yy + S1;
        const R dF = -k * G4 - one - G4 * ch - G4 * G4 * (one - T * T);
        const R delta = F / dF;
        yy = yy - delta;
        // A NaN lane compares false here and does not hold the others back.
        return anyGreater(abs(delta), R(tolerance));
    }

    void finish(const SvfLaneRefs& p) const
    {
        const R half(0.5f);
        const R sh = (fastExp(yy * iS) - fastExp(-yy * iS)) * S4 * half;
        const R T = fastTanhSvf(yy * iK);
        const R lp0 = S2 + G4 * K4 * T;
        (X - k * yy - sh - lp0).store(p.HP);
        yy.store(p.BP);
        const R sig = R::load(p.sigma);
        const R o = lp0 + R::load(p.Ae) * R::load(p.A) * sig;
        (-sig).store(p.sigma);
        R::load(p.y).store(p.yPrev);
        yy.store(p.y);
        (R(2.0f) * yy - S1).store(p.s1);
        (R(2.0f) * o - S2).store(p.s2);
        o.store(p.LP);
    }
};

// Returns the Newton iterations taken: the loop runs until the slowest lane converges.
template <class R>
inline int svfNewtonStep(const SvfLaneRefs& p, int maxIterations, float tolerance)
{
    SvfNewtonChain<R> chain(p);
    while (chain.it < maxIterations)
        if (!chain.iterate(tolerance)) break;
    chain.finish(p);
    return chain.it;
}

// svfNewtonStep on two sets of lanes that share nothing, in one loop: each set iterates
// until its own slowest lane converges, exactly as alone, while the other set's
// independent chain fills the latencies of its divisions and square roots. Returns the
// iterations of the first set; the second's go to secondIterations.
template <class R>
inline int svfNewtonStepTwo(const SvfLaneRefs& p, const SvfLaneRefs& q, int maxIterations, float tolerance,
                            int& secondIterations)
{
    SvfNewtonChain<R> a(p), b(q);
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
    a.finish(p);
    b.finish(q);
    secondIterations = b.it;
    return a.it;
}
