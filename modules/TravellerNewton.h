#pragma once

// The Newton iterations of the LP+HP mode's section network on lanes held in registers of
// type R: one network (four floats or two doubles), or two single-precision networks side by
// side in eight lanes (two SSE registers, or one AVX register where the processor has AVX2).
// Every form runs this same body, so each lane computes the same operations in the same
// order whatever register carries it. R provides load/store of R::kLanes values, the
// arithmetic operators, and (found by argument-dependent lookup) fastExp, fastTanhNet,
// clamp, max, abs and anyGreater, each equal to SvfSimd's forms lane by lane.

#include "modules/TravellerNetwork.h"

// Where the Newton iterations read and write their lanes: R::kLanes values behind each
// pointer. One network and two networks stepped side by side run the same body.
template <class T>
struct NetworkLaneRefs
{
    const T* c;
    const T* d;
    const T* m;
    const T* w;
    const T* B;
    const T* E;
    const T* C0;
    const T* F;
    const T* s1;
    const T* s2;
    const T* s3;
    T* p1;
    T* p2;
    T* p3;
    T* u;
    T* vd;
    T* lastStep2;
};

// Two networks' lanes as a pair's iterations read them: half[0] the first's (the register's
// low lanes), half[1] the second's. Each half is R::kLanes / 2 values behind each pointer.
template <class T>
struct NetworkHalfRefs
{
    NetworkLaneRefs<T> half[2];
};

// The two halves of a pair of SSE registers; each half read and written with its own
// 16-byte access.
inline SvfSimd::F4x2 loadHalves(const SvfSimd::F4x2*, const float* lo, const float* hi)
{
    return {SvfSimd::F4::load(lo), SvfSimd::F4::load(hi)};
}
inline void storeHalves(SvfSimd::F4x2 x, float* lo, float* hi)
{
    x.lo.store(lo);
    x.hi.store(hi);
}

// One network's (or two side-by-side networks') Newton state in registers: the step's
// inputs and coefficients, the estimate and the last iteration's u, vd and second step.
template <class R, class T>
struct NetworkNewton
{
    R c, d, m, W, Bv, Ev, C0v, Fv, S1, S2, S3;
    R p1, p2, p3, u, vd, d2;

    explicit NetworkNewton(const NetworkLaneRefs<T>& a)
        : c(R::load(a.c)), d(R::load(a.d)), m(R::load(a.m)), W(R::load(a.w)), Bv(R::load(a.B)), Ev(R::load(a.E)),
          C0v(R::load(a.C0)), Fv(R::load(a.F)), S1(R::load(a.s1)), S2(R::load(a.s2)), S3(R::load(a.s3)),
          p1(R::load(a.p1)), p2(R::load(a.p2)), p3(R::load(a.p3)), u(T(0)), vd(T(0)), d2(T(0))
    {
    }

    // One iteration; answers whether every lane's step is within the tolerance. diag (when
    // given) takes lane 0's residuals and pivot.
    explicit NetworkNewton(const NetworkHalfRefs<T>& a)
        : c(halves(a, &NetworkLaneRefs<T>::c)), d(halves(a, &NetworkLaneRefs<T>::d)),
          m(halves(a, &NetworkLaneRefs<T>::m)), W(halves(a, &NetworkLaneRefs<T>::w)),
          Bv(halves(a, &NetworkLaneRefs<T>::B)), Ev(halves(a, &NetworkLaneRefs<T>::E)),
          C0v(halves(a, &NetworkLaneRefs<T>::C0)), Fv(halves(a, &NetworkLaneRefs<T>::F)),
          S1(halves(a, &NetworkLaneRefs<T>::s1)), S2(halves(a, &NetworkLaneRefs<T>::s2)),
          S3(halves(a, &NetworkLaneRefs<T>::s3)), p1(halves(a, &NetworkLaneRefs<T>::p1)),
          p2(halves(a, &NetworkLaneRefs<T>::p2)), p3(halves(a, &NetworkLaneRefs<T>::p3)), u(T(0)), vd(T(0)), d2(T(0))
    {
    }

    bool step(T maxStep, float tolerance, float* diag)
    {
        const R one(T(1)), lim(maxStep), nlim(-maxStep);
        const R ga = W * fastExp(c - p1);
        const R i = W * fastExp(p1 - p2);
        const R o = W * fastExp(p2 - p3);
        const R qq = W * fastExp(p3 - d);
        const R t = fastTanhNet(Bv * p2 + C0v);
        u = Ev * t - Fv;
        vd = (one - t * t) * Ev * Bv;
        const R f1 = ga - i - p1 + S1 + u;
        const R f2 = i - o - p2 + S2 + m;
        const R f3 = o - qq - p3 + S3 + u;
        const R j11 = -ga - i - one, j12 = i + vd;
        const R j21 = i, j22 = -i - o - one, j23 = o;
        const R j32 = o + vd, j33 = -o - qq - one;
        const R r1 = -f1, r2 = -f2, r3 = -f3;
        const R minor = j22 * j33 - j23 * j32;
        const R det = j11 * minor - j12 * j21 * j33;
        const R inv = one / det;
        const R mid = r2 * j33 - j23 * r3;
        const R d1 = clamp((r1 * minor - j12 * mid) * inv, nlim, lim);
        d2 = clamp((j11 * mid - r1 * j21 * j33) * inv, nlim, lim);
        const R d3 = clamp((j11 * (j22 * r3 - r2 * j32) - j12 * j21 * r3 + r1 * j21 * j32) * inv, nlim, lim);
        p1 = p1 + d1;
        p2 = p2 + d2;
        p3 = p3 + d3;
        if (diag)
        {
            alignas(32) T t1[R::kLanes], t2[R::kLanes], t3[R::kLanes], tp[R::kLanes];
            f1.store(t1);
            f2.store(t2);
            f3.store(t3);
            (j22 - j21 * j12 / j11 - j23 * j32 / j33).store(tp);
            diag[TravellerSolverEvents::kF1] = static_cast<float>(t1[0]);
            diag[TravellerSolverEvents::kF2] = static_cast<float>(t2[0]);
            diag[TravellerSolverEvents::kF3] = static_cast<float>(t3[0]);
            diag[TravellerSolverEvents::kPivot] = static_cast<float>(tp[0]);
        }
        // A lane gone non-finite compares false and does not hold the others back; it is
        // cleared after the step.
        const R worst = max(max(abs(d1), abs(d2)), abs(d3));
        return !anyGreater(worst, R(T(tolerance)));
    }

    void store(const NetworkLaneRefs<T>& a) const
    {
        p1.store(a.p1);
        p2.store(a.p2);
        p3.store(a.p3);
        u.store(a.u);
        vd.store(a.vd);
        d2.store(a.lastStep2);
    }

    void store(const NetworkHalfRefs<T>& a) const
    {
        storeHalves(p1, a.half[0].p1, a.half[1].p1);
        storeHalves(p2, a.half[0].p2, a.half[1].p2);
        storeHalves(p3, a.half[0].p3, a.half[1].p3);
        storeHalves(u, a.half[0].u, a.half[1].u);
        storeHalves(vd, a.half[0].vd, a.half[1].vd);
        storeHalves(d2, a.half[0].lastStep2, a.half[1].lastStep2);
    }

private:
    template <class P>
    static R halves(const NetworkHalfRefs<T>& a, P field)
    {
        return loadHalves(static_cast<const R*>(nullptr), a.half[0].*field, a.half[1].*field);
    }
};

// Newton iterations from (p1, p2, p3); answers the iteration count (maxIterations + 1
// when it did not converge). u, vd and lastStep2 are those of the last iteration. diag
// (when given) takes lane 0's residuals and pivot of the last allowed iteration.
template <class R, class T, class Refs = NetworkLaneRefs<T>>
inline int iterateLanes(const Refs& a, int maxIterations, T maxStep, float tolerance, float* diag)
{
    NetworkNewton<R, T> s(a);
    int result = maxIterations + 1;
    for (int it = 1; it <= maxIterations; ++it)
        if (s.step(maxStep, tolerance, diag && it == maxIterations ? diag : nullptr))
        {
            result = it;
            break;
        }
    s.store(a);
    return result;
}

// The iterations of two independent lane sets a and b in one loop, so that one set's
// latency chain fills the other's: each set runs exactly the iterations iterateLanes would
// give it (its own count in results[0], results[1]) and leaves the same values.
template <class R, class T, class Refs>
inline void iterateLaneSets(const Refs& a, float toleranceA, const Refs& b,
                            float toleranceB, int maxIterations, T maxStep, int* results)
{
    NetworkNewton<R, T> x(a), y(b);
    int resultA = maxIterations + 1, resultB = maxIterations + 1;
    int it = 1;
    for (; it <= maxIterations; ++it)
    {
        const bool doneA = x.step(maxStep, toleranceA, nullptr);
        const bool doneB = y.step(maxStep, toleranceB, nullptr);
        if (doneA || doneB)
        {
            if (doneA) resultA = it;
            if (doneB) resultB = it;
            break;
        }
    }
    // The set that has not converged goes on alone.
    if (resultA <= maxIterations && resultB > maxIterations)
    {
        for (++it; it <= maxIterations; ++it)
            if (y.step(maxStep, toleranceB, nullptr))
            {
                resultB = it;
                break;
            }
    }
    else if (resultB <= maxIterations && resultA > maxIterations)
    {
        for (++it; it <= maxIterations; ++it)
            if (x.step(maxStep, toleranceA, nullptr))
            {
                resultA = it;
                break;
            }
    }
    x.store(a);
    y.store(b);
    results[0] = resultA;
    results[1] = resultB;
}

// iterateLanes on one eight-lane AVX register (two networks) (FilterCoresAvx2.cpp, built with AVX2); call it
// only when SvfCore::avx2InUse() says so.
int travellerIterateAvx2(const NetworkHalfRefs<float>& lanes, int maxIterations, float maxStep, float tolerance);
// iterateLaneSets on two eight-lane AVX registers; the same condition.
void travellerIterateSetsAvx2(const NetworkHalfRefs<float>& a, float toleranceA, const NetworkHalfRefs<float>& b,
                              float toleranceB, int maxIterations, float maxStep, int* results);
