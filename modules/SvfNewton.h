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

// Returns the Newton iterations taken: the loop runs until the slowest lane converges.
template <class R>
inline int svfNewtonStep(const SvfLaneRefs& p, int maxIterations, float tolerance)
{
    const auto ld = [](const float* v) { return R::load(v); };
    const R X = ld(p.x), G4 = ld(p.G), S4 = ld(p.S), iS = ld(p.invS), K4 = ld(p.K), iK = ld(p.invK);
    const R S1 = ld(p.s1), S2 = ld(p.s2);
    const R k = ld(p.c) - ld(p.a);
    const R half(0.5f), one(1.0f);
    R yy = R(2.0f) * ld(p.y) - ld(p.yPrev);

    int it = 0;
    while (it < maxIterations)
    {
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
        if (!anyGreater(abs(delta), R(tolerance))) break;
    }

    const R sh = (fastExp(yy * iS) - fastExp(-yy * iS)) * S4 * half;
    const R T = fastTanhSvf(yy * iK);
    const R lp0 = S2 + G4 * K4 * T;
    (X - k * yy - sh - lp0).store(p.HP);
    yy.store(p.BP);
    const R sig = ld(p.sigma);
    const R o = lp0 + ld(p.Ae) * ld(p.A) * sig;
    (-sig).store(p.sigma);
    ld(p.y).store(p.yPrev);
    yy.store(p.y);
    (R(2.0f) * yy - S1).store(p.s1);
    (R(2.0f) * o - S2).store(p.s2);
    o.store(p.LP);
    return it;
}
