#pragma once

// The Newton iterations of the LP+HP mode's section network on lanes held in registers of
// type R: one network (four floats or two doubles), or two single-precision networks side by
// side in eight lanes (two SSE registers, or one AVX register where the processor has AVX2).
// Every form runs this same body, so each lane computes the same operations in the same
// order whatever register carries it. R provides load/store of R::kLanes values, the
// arithmetic operators, and (found by argument-dependent lookup) fastExp, fastTanhNet,
// clamp, max, abs and anyGreater, each equal to Simd.h's forms lane by lane. The
// iterations' products and sums go through mulAdd, mulSub and negMulAdd (Simd.h), which
// round as the plain expression does but on a register that fuses them (SimdAvx2.h in a
// file built with -mfma): there they round once, and the lanes differ from the SSE2 forms'
// in the last bits.

#include <bit>
#include <cstdint>
#include <type_traits>

#include "modules/SvfMath.h"
#include "modules/SvfSimd.h"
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

// Whether any lane of a, b, c or d may be infinite or NaN: their sum is NaN or infinite in
// every lane where one of them is (NaN and inf - inf give NaN, inf plus anything else inf),
// and x - x is NaN exactly where x is not finite. A sum of finite values can overflow too;
// the answer is then yes with no lane to clear, and the precise per-lane test that follows
// a yes finds none. Three sums and a difference where the products by zero took four
// products and three ors.
inline bool anyNonFinite(SvfSimd::F4x2 a, SvfSimd::F4x2 b, SvfSimd::F4x2 c, SvfSimd::F4x2 d)
{
    const SvfSimd::F4x2 sum = (a + b) + (c + d);
    const SvfSimd::F4x2 x = sum - sum;
    return SvfSimd::anyUnordered(SvfSimd::orBits(x.lo, x.hi));
}

// The constants of the Newton step on pairs of SSE registers, each stored in all four lanes.
// The step's arithmetic takes them straight from memory as operands; written as broadcasts
// they compile to a scalar load and a shuffle each, and the step is bound by its instruction
// count on SSE2.
struct alignas(16) NewtonPairConstants
{
    float log2e[4], expLow[4], expHigh[4], half[4], magic[4];
    float exp4[4], exp3[4], exp2[4], exp1[4], one[4];
    float tanh0[4], tanh1[4], tanh2[4], tanh3[4];
};

// Four copies of each of FastMath.h's constants.
inline constexpr NewtonPairConstants kNewtonPair = []
{
    using C = Simd::ExpTanhConstants;
    NewtonPairConstants k{};
    for (int l = 0; l < 4; ++l)
    {
        k.log2e[l] = C::log2e;
        k.expLow[l] = C::expLow;
        k.expHigh[l] = C::expHigh;
        k.half[l] = C::half;
        k.magic[l] = C::magic;
        k.exp4[l] = C::exp4;
        k.exp3[l] = C::exp3;
        k.exp2[l] = C::exp2;
        k.exp1[l] = C::exp1;
        k.one[l] = C::one;
        k.tanh0[l] = C::tanh0;
        k.tanh1[l] = C::tanh1;
        k.tanh2[l] = C::tanh2;
        k.tanh3[l] = C::tanh3;
    }
    return k;
}();

// FastMath.h's fastExp and fastTanhNet on a pair of registers, their constants read from
// kNewtonPair.
namespace NewtonPairMath
{
// kNewtonPair behind a pointer whose target the compiler cannot see: with the values known
// it folds the loads back into broadcasts.
inline const NewtonPairConstants& constants()
{
    const NewtonPairConstants* c = &kNewtonPair;
    asm("" : "+r"(c));
    return *c;
}

struct Table
{
    using F4 = SvfSimd::F4;
    const NewtonPairConstants& c = constants();
    static F4 k(const float (&v)[4]) { return F4::load(v); }
    F4 log2e() const { return k(c.log2e); }
    F4 expLow() const { return k(c.expLow); }
    F4 expHigh() const { return k(c.expHigh); }
    F4 half() const { return k(c.half); }
    F4 magic() const { return k(c.magic); }
    F4 one() const { return k(c.one); }
    F4 exp4() const { return k(c.exp4); }
    F4 exp3() const { return k(c.exp3); }
    F4 exp2() const { return k(c.exp2); }
    F4 exp1() const { return k(c.exp1); }
    F4 tanh0() const { return k(c.tanh0); }
    F4 tanh1() const { return k(c.tanh1); }
    F4 tanh2() const { return k(c.tanh2); }
    F4 tanh3() const { return k(c.tanh3); }
};

inline SvfSimd::F4 exp(SvfSimd::F4 z)
{
    return Simd::fastExp(z, Table{});
}
inline SvfSimd::F4 tanh(SvfSimd::F4 v)
{
    return Simd::fastTanhNet(v, Table{});
}
inline SvfSimd::F4x2 exp(SvfSimd::F4x2 z)
{
    return {exp(z.lo), exp(z.hi)};
}
inline SvfSimd::F4x2 tanh(SvfSimd::F4x2 v)
{
    return {tanh(v.lo), tanh(v.hi)};
}
} // namespace NewtonPairMath

// The start of a step: the last solution (q1, q2, q3) moved by the quadratic extrapolation
// of it and the two before (x', x''), d = 2 x - 3 x' + x'', scaled back to a move of 1 where
// it is larger: lambda = min(1, 1 / max(|d1|, |d1 - d2|, |d2 - d3|, |d3|, 1e-20)). Where no
// lane's move is larger than 1 lambda is 1 in every lane, and the division is left out.
template <class T, class R>
[[gnu::always_inline]] inline void extrapolateStart(R& q1, R& q2, R& q3, R x1p, R x2p, R x3p, R x1pp, R x2pp, R x3pp)
{
    const R two(T(2)), three(T(3));
    const R d1 = two * q1 - three * x1p + x1pp;
    const R d2 = two * q2 - three * x2p + x2pp;
    const R d3 = two * q3 - three * x3p + x3pp;
    R big = abs(d1);
    big = max(abs(d1 - d2), big);
    big = max(abs(d2 - d3), big);
    big = max(abs(d3), big);
    if (anyGreater(big, R(T(1))))
    {
        big = max(big, R(T(1e-20)));
        const R lambda = min(R(T(1)) / big, R(T(1)));
        q1 = q1 + lambda * d1;
        q2 = q2 + lambda * d2;
        q3 = q3 + lambda * d3;
    }
    else
    {
        q1 = q1 + d1;
        q2 = q2 + d2;
        q3 = q3 + d3;
    }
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

    NetworkNewton(R c_, R d_, R m_, R W_, R B_, R E_, R C0_, R F_, R S1_, R S2_, R S3_, R p1_, R p2_, R p3_)
        : c(c_), d(d_), m(m_), W(W_), Bv(B_), Ev(E_), C0v(C0_), Fv(F_), S1(S1_), S2(S2_), S3(S3_), p1(p1_), p2(p2_),
          p3(p3_), u(T(0)), vd(T(0)), d2(T(0))
    {
    }

    // An iteration in two parts: the transcendental functions of the estimate, then the
    // rest. Two networks' iterations side by side take both first parts before either
    // second part, so the second network's longest chain starts as early as the first's.
    struct Partial
    {
        R t, ga, i, o, qq;
    };
    // Inlined into the step: as a call of its own (which gcc chose once the math became
    // templates) the pair's iterations took 6 % more instructions.
    [[gnu::always_inline]] Partial first() const
    {
        Partial a;
        // The tanh leads: its chain (square root, division, then vd, the determinant and its
        // division) is the iteration's longest, and the processor's out-of-order window takes
        // operations in program order, so the exponentials, which have time to spare, follow.
        if constexpr (std::is_same_v<R, SvfSimd::F4x2>)
        {
            a.t = NewtonPairMath::tanh(Bv * p2 + C0v);
            a.ga = W * NewtonPairMath::exp(c - p1);
            a.i = W * NewtonPairMath::exp(p1 - p2);
            a.o = W * NewtonPairMath::exp(p2 - p3);
            a.qq = W * NewtonPairMath::exp(p3 - d);
        }
        else
        {
            a.t = fastTanhNet(mulAdd(Bv, p2, C0v));
            a.ga = W * fastExp(c - p1);
            a.i = W * fastExp(p1 - p2);
            a.o = W * fastExp(p2 - p3);
            a.qq = W * fastExp(p3 - d);
        }
        return a;
    }

    // The bounds of a step and the tolerance in every lane.
    struct Limits
    {
        R lim, nlim, tol;
    };
    static Limits limits(T maxStep, float tolerance) { return {R(maxStep), R(-maxStep), R(T(tolerance))}; }

    // l filled where the iterations start (its values do not change) and read from memory by
    // the SSE2 call: spread from scalars there, each took a load and a shuffle an iteration.
    bool step(const Limits& l, float* diag)
    {
        if constexpr (std::is_same_v<R, SvfSimd::F4x2>)
            return stepApart(l, diag);
        else
            return second(first(), l, diag);
    }
    bool step(T maxStep, float tolerance, float* diag) { return step(limits(maxStep, tolerance), diag); }
    // On a pair of SSE2 registers an iteration is a call of its own: inlined into the loops,
    // its values spill (measured slower).
    [[gnu::noinline]] bool stepApart(const Limits& l, float* diag) { return second(first(), l, diag); }

    bool second(const Partial& a, T maxStep, float tolerance, float* diag)
    {
        return second(a, limits(maxStep, tolerance), diag);
    }

    bool second(const Partial& a, const Limits& l, float* diag) { return !anyGreater(advance(a, l, diag), l.tol); }

    // second's step without the test: answers each lane's largest step (a lane gone
    // non-finite compares false against the tolerance and does not hold the others back; it
    // is cleared after the step).
    R advance(const Partial& a, const Limits& l, float* diag)
    {
        const R one(T(1)), lim = l.lim, nlim = l.nlim;
        const R t = a.t, ga = a.ga, i = a.i, o = a.o, qq = a.qq;
        u = mulSub(Ev, t, Fv);
        vd = negMulAdd(t, t, one) * Ev * Bv;
        const R f1 = ga - i - p1 + S1 + u;
        const R f2 = i - o - p2 + S2 + m;
        const R f3 = o - qq - p3 + S3 + u;
        // The Jacobian's diagonal is j11 = -ga - i - 1, j22 = -i - o - 1, j33 = -o - qq - 1,
        // the rest j12 = i + vd, j21 = i, j23 = o, j32 = o + vd; the step solves J d = -f.
        // ga, i, o and qq are w (positive) times exponentials (never negative), so each
        // diagonal is exactly the negative of its sum g (no sum cancels to a zero of the other
        // sign). The negatives are taken into the products (-a * b is -(a * b), a - -b is
        // a + b): every term below is bit for bit the one the diagonal and -f give.
        const R g11 = ga + i + one, g22 = i + o + one, g33 = o + qq + one;
        const R j12 = i + vd, j21 = i, j23 = o, j32 = o + vd;
        const R r1 = -f1;
        const R minor = mulSub(g22, g33, j23 * j32);             // j22 j33 - j23 j32
        const R det = negMulAdd(g11, minor, j12 * j21 * g33);    // j11 minor - j12 j21 j33
        const R inv = one / det;
        const R mid = mulAdd(f2, g33, j23 * f3);                 // r2 j33 - j23 r3
        const R r1j21 = r1 * j21;
        const R d1 = clamp(negMulAdd(j12, mid, r1 * minor) * inv, nlim, lim);
        d2 = clamp(negMulAdd(g11, mid, r1j21 * g33) * inv, nlim, lim); // j11 mid - r1 j21 j33
        // j11 (j22 r3 - r2 j32) - j12 j21 r3 + r1 j21 j32
        const R d3 =
            clamp(mulAdd(r1j21, j32, negMulAdd(g11, mulAdd(g22, f3, f2 * j32), j12 * j21 * f3)) * inv, nlim, lim);
        p1 = p1 + d1;
        p2 = p2 + d2;
        p3 = p3 + d3;
        if (diag)
        {
            alignas(R) T t1[R::kLanes], t2[R::kLanes], t3[R::kLanes], tp[R::kLanes];
            f1.store(t1);
            f2.store(t2);
            f3.store(t3);
            const R j11 = -g11, j22 = -g22, j33 = -g33;
            (j22 - j21 * j12 / j11 - j23 * j32 / j33).store(tp);
            diag[TravellerSolverEvents::kF1] = static_cast<float>(t1[0]);
            diag[TravellerSolverEvents::kF2] = static_cast<float>(t2[0]);
            diag[TravellerSolverEvents::kF3] = static_cast<float>(t3[0]);
            diag[TravellerSolverEvents::kPivot] = static_cast<float>(tp[0]);
        }
        return max(max(abs(d1), abs(d2)), abs(d3));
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

// Newton iterations of s from its estimate; answers the iteration count (maxIterations + 1
// when it did not converge). s keeps u, vd and the second step of the last iteration.
// diag (when given) takes lane 0's residuals and pivot of the last allowed iteration.
template <class R, class T>
inline int iterateNewton(NetworkNewton<R, T>& s, int maxIterations, T maxStep, float tolerance, float* diag)
{
    const auto limits = NetworkNewton<R, T>::limits(maxStep, tolerance);
    for (int it = 1; it <= maxIterations; ++it)
        if (s.step(limits, diag && it == maxIterations ? diag : nullptr)) return it;
    return maxIterations + 1;
}

// The iterations of two independent states x and y in one loop, so that one's latency chain
// fills the other's: each runs exactly the iterations iterateNewton would give it (its own
// count in results[0], results[1]) and ends with the same values. Inlined into its callers:
// as a call of its own it took both states through memory, the caller storing them and the
// loop copying them to its own frame.
template <class R, class T>
[[gnu::always_inline]] inline void iterateNewtonPair(NetworkNewton<R, T>& x, float toleranceX, NetworkNewton<R, T>& y,
                                                     float toleranceY, int maxIterations, T maxStep, int* results)
{
    int resultX = maxIterations + 1, resultY = maxIterations + 1;
    const auto limitsX = NetworkNewton<R, T>::limits(maxStep, toleranceX);
    const auto limitsY = NetworkNewton<R, T>::limits(maxStep, toleranceY);
    int it = 1;
    for (; it <= maxIterations; ++it)
    {
        bool doneX, doneY;
        if constexpr (alignof(R) >= 32)
        {
            // One register per quantity: both first parts, then both second parts.
            const auto partX = x.first();
            const auto partY = y.first();
            doneX = x.second(partX, limitsX, nullptr);
            doneY = y.second(partY, limitsY, nullptr);
        }
        else
        {
            // On pairs of registers (SSE2) one iteration already fills the window, and the
            // parts' values kept across the other network's part cost more than they save.
            doneX = x.step(limitsX, nullptr);
            doneY = y.step(limitsY, nullptr);
        }
        if (doneX || doneY)
        {
            if (doneX) resultX = it;
            if (doneY) resultY = it;
            break;
        }
    }
    // The one that has not converged goes on alone.
    if (resultX <= maxIterations && resultY > maxIterations)
    {
        for (++it; it <= maxIterations; ++it)
            if (y.step(limitsY, nullptr))
            {
                resultY = it;
                break;
            }
    }
    else if (resultY <= maxIterations && resultX > maxIterations)
    {
        for (++it; it <= maxIterations; ++it)
            if (x.step(limitsX, nullptr))
            {
                resultX = it;
                break;
            }
    }
    results[0] = resultX;
    results[1] = resultY;
}

// Newton iterations from (p1, p2, p3) read from a; answers the iteration count and writes
// the estimate, u, vd and lastStep2 of the last iteration back to a.
template <class R, class T, class Refs = NetworkLaneRefs<T>>
inline int iterateLanes(const Refs& a, int maxIterations, T maxStep, float tolerance, float* diag)
{
    NetworkNewton<R, T> s(a);
    const int result = iterateNewton(s, maxIterations, maxStep, tolerance, diag);
    s.store(a);
    return result;
}

// iterateNewtonPair on lanes read from and written back to a and b.
template <class R, class T, class Refs>
inline void iterateLaneSets(const Refs& a, float toleranceA, const Refs& b, float toleranceB, int maxIterations,
                            T maxStep, int* results)
{
    NetworkNewton<R, T> x(a), y(b);
    iterateNewtonPair(x, toleranceA, y, toleranceB, maxIterations, maxStep, results);
    x.store(a);
    y.store(b);
}

// A pair's whole step on registers R of eight lanes, lanes 0-3 the first network's and 4-7
// the second's: each lane computes what TravellerNetwork::start, the iterations and
// TravellerNetwork::finish compute on it. For two networks with the same prediction and
// correction switches.
struct NetworkPairStep
{
    using Net = TravellerNetwork<float, 4>;
    using Vec = Net::Vec;

    template <class R>
    static R halves(const Net& a, const Net& b, Vec Net::*field)
    {
        return loadHalves(static_cast<const R*>(nullptr), (a.*field).v, (b.*field).v);
    }

    // The step's start on the lanes h(field) reads of the networks' fields, the end inputs in
    // and the middle inputs middle.
    // Inlined into its callers, so that where h looks a field up by its member pointer
    // (PackedNetworks) the look-up folds to a constant: as a call of its own the look-up ran
    // for every field at every sample.
    template <class R, class Fields>
    [[gnu::always_inline]] static NetworkNewton<R, float> startLanes(bool prediction, const Fields& h, R in,
                                                                     R middle)
    {
        const R c = h(&Net::sigmaPlus) * in;
        const R d = h(&Net::sigmaMinus) * in;
        R q1 = h(&Net::x1), q2 = h(&Net::x2), q3 = h(&Net::x3);
        if (prediction)
            extrapolateStart<float>(q1, q2, q3, h(&Net::x1p), h(&Net::x2p), h(&Net::x3p), h(&Net::x1pp), h(&Net::x2pp),
                                    h(&Net::x3pp));
        return NetworkNewton<R, float>(c, d, middle, h(&Net::w), h(&Net::B), h(&Net::E), h(&Net::C0), h(&Net::F),
                                       h(&Net::s1), h(&Net::s2), h(&Net::s3), q1, q2, q3);
    }

    template <class R>
    static NetworkNewton<R, float> start(const Net& a, const Vec& endA, const Vec& middleA, const Net& b,
                                         const Vec& endB, const Vec& middleB)
    {
        const auto h = [&](Vec Net::*field) { return halves<R>(a, b, field); };
        return startLanes<R>(a.prediction != 0, h, loadHalves(static_cast<const R*>(nullptr), endA.v, endB.v),
                             loadHalves(static_cast<const R*>(nullptr), middleA.v, middleB.v));
    }

    // The network's solution history moves on by one step; the iterations took it.
    static void advanceHistory(Net& net, int it)
    {
        net.iterations = it;
        net.converged = true;
        net.x1pp = net.x1p;
        net.x2pp = net.x2p;
        net.x3pp = net.x3p;
        net.x1p = net.x1;
        net.x2p = net.x2;
        net.x3p = net.x3;
    }

    // The step's end on the lanes h reads and put writes of the networks' fields (dc and
    // putDc: of their DC blockers' fields), after advanceHistory: answers the output, and
    // the new states in states.
    // Inlined as startLanes is.
    template <class R, class Fields, class Put, class Dc, class PutDc>
    [[gnu::always_inline]] static R finishLanes(const NetworkNewton<R, float>& s, bool correction,
                                                const Fields& h, const Put& put, const Dc& dc,
                                                const PutDc& putDc, R (&states)[3])
    {
        R uu = s.u;
        if (correction) uu = uu + s.vd * s.d2;
        const R two(2.0f);
        put(s.p1, &Net::x1);
        put(s.p2, &Net::x2);
        put(s.p3, &Net::x3);
        // On eight-lane registers the states as the iterations read them (s.S1 to s.S3 hold
        // the networks' s1 to s3): read again from the networks, each took a load and an
        // insert. The SSE2 pair reads its halves straight from the networks.
        R S1 = s.S1, S2 = s.S2, S3 = s.S3;
        if constexpr (alignof(R) < 32)
        {
            S1 = h(&Net::s1);
            S2 = h(&Net::s2);
            S3 = h(&Net::s3);
        }
        states[0] = two * (s.p1 - uu) - S1;
        states[1] = two * (s.p2 - s.m) - S2;
        states[2] = two * (s.p3 - uu) - S3;
        put(states[0], &Net::s1);
        put(states[1], &Net::s2);
        put(states[2], &Net::s3);
        // SvfDcBlocker::step on every lane at once.
        const R z1 = dc(&SvfDcBlocker<float, 4>::z1), z2 = dc(&SvfDcBlocker<float, 4>::z2);
        const R a1 = dc(&SvfDcBlocker<float, 4>::a1), a2 = dc(&SvfDcBlocker<float, 4>::a2),
                a3 = dc(&SvfDcBlocker<float, 4>::a3);
        const R v3 = s.p2 - z2;
        const R v1 = a1 * z1 + a2 * v3;
        const R v2 = z2 + a2 * z1 + a3 * v3;
        putDc(two * v1 - z1, &SvfDcBlocker<float, 4>::z1);
        putDc(two * v2 - z2, &SvfDcBlocker<float, 4>::z2);
        return s.p2 - two * v1 - v2;
    }

    template <class R>
    static void finish(const NetworkNewton<R, float>& s, int it, Net& a, Vec& outA, Net& b, Vec& outB)
    {
        const auto h = [&](Vec Net::*field) { return halves<R>(a, b, field); };
        const auto put = [&](R x, Vec Net::*field) { storeHalves(x, (a.*field).v, (b.*field).v); };
        const auto dc = [&](Vec SvfDcBlocker<float, 4>::*field)
        { return loadHalves(static_cast<const R*>(nullptr), (a.dc.*field).v, (b.dc.*field).v); };
        const auto putDc = [&](R x, Vec SvfDcBlocker<float, 4>::*field)
        { storeHalves(x, (a.dc.*field).v, (b.dc.*field).v); };
        advanceHistory(a, it);
        advanceHistory(b, it);
        R states[3];
        const R out = finishLanes(s, a.correction != 0, h, put, dc, putDc, states);
        storeHalves(out, outA.v, outB.v);
        // clearNonFinite's test on the registers at hand; it runs (and finds the lanes) only
        // when a lane of either network went non-finite.
        if (anyNonFinite(out, states[0], states[1], states[2]))
        {
            a.clearNonFinite(outA);
            b.clearNonFinite(outB);
        }
    }

    // The joint state of nets[2k] and nets[2k + 1] at the start of their iterations.
    template <class R>
    static NetworkNewton<R, float> startPair(int k, Net* const* nets, const Vec* const* ends,
                                             const Vec* const* middles)
    {
        return start<R>(*nets[2 * k], *ends[2 * k], *middles[2 * k], *nets[2 * k + 1], *ends[2 * k + 1],
                        *middles[2 * k + 1]);
    }

    // nets[2k] and nets[2k + 1] after it iterations of s (more than the networks allow: s
    // did not converge).
    template <class R>
    static void endPair(const NetworkNewton<R, float>& s, int it, int k, Net* const* nets, const Vec* const* ends,
                        const Vec* const* middles, Vec* const* outs)
    {
        if (it > Net::kMaxIterations)
        {
            // Each network takes its own path, restart and report included; nothing of the
            // joint attempt has touched their states.
            for (int j = 2 * k; j < 2 * k + 2; ++j)
                *outs[j] = nets[j]->solve(*ends[j], *middles[j]);
            return;
        }
        finish(s, it, *nets[2 * k], *outs[2 * k], *nets[2 * k + 1], *outs[2 * k + 1]);
    }

    // pairs (1 or 2) pairs: nets[2k] with nets[2k + 1].
    template <class R>
    static void solve(int pairs, Net* const* nets, const Vec* const* ends, const Vec* const* middles,
                      Vec* const* outs)
    {
        if (pairs == 1)
        {
            NetworkNewton<R, float> x = startPair<R>(0, nets, ends, middles);
            const int it = iterateNewton(x, Net::kMaxIterations, Net::kMaxStep, nets[0]->tolerance, nullptr);
            endPair(x, it, 0, nets, ends, middles, outs);
            return;
        }
        NetworkNewton<R, float> x = startPair<R>(0, nets, ends, middles), y = startPair<R>(1, nets, ends, middles);
        int it[2];
        iterateNewtonPair(x, nets[0]->tolerance, y, nets[2]->tolerance, Net::kMaxIterations, Net::kMaxStep, it);
        endPair(x, it[0], 0, nets, ends, middles, outs);
        endPair(y, it[1], 1, nets, ends, middles, outs);
    }
};

// The states of the networks that share a register (two networks' four lanes each, or four
// networks' lanes 0 and 1) and their DC blockers' coefficients, held in the register's layout
// from one sample to the next: the networks' own fields in those lanes are out of date from
// take to putBack. The other coefficients still come from the networks, which the voices set
// every sample.
struct alignas(32) PackedNetworks
{
    using Net = TravellerNetwork<float, 4>;
    using Vec = Net::Vec;
    using Dc = SvfDcBlocker<float, 4>;

    float x1[8], x2[8], x3[8], x1p[8], x2p[8], x3p[8], x1pp[8], x2pp[8], x3pp[8], s1[8], s2[8], s3[8];
    float z1[8], z2[8], a1[8], a2[8], a3[8];

    // Each packed field with the network's field it holds, and the same for the DC blockers'.
    template <class F>
    [[gnu::always_inline]] void each(F f)
    {
        f(x1, &Net::x1);
        f(x2, &Net::x2);
        f(x3, &Net::x3);
        f(x1p, &Net::x1p);
        f(x2p, &Net::x2p);
        f(x3p, &Net::x3p);
        f(x1pp, &Net::x1pp);
        f(x2pp, &Net::x2pp);
        f(x3pp, &Net::x3pp);
        f(s1, &Net::s1);
        f(s2, &Net::s2);
        f(s3, &Net::s3);
    }
    template <class F>
    [[gnu::always_inline]] void eachDc(F f)
    {
        f(z1, &Dc::z1);
        f(z2, &Dc::z2);
        f(a1, &Dc::a1);
        f(a2, &Dc::a2);
        f(a3, &Dc::a3);
    }

    // The packed field that holds field (null where the networks hold it); found where
    // field is a constant.
    [[gnu::always_inline]] float* field(Vec Net::*f)
    {
        float* found = nullptr;
        each([&](float* at, Vec Net::*g) { found = g == f ? at : found; });
        return found;
    }
    [[gnu::always_inline]] float* dcField(Vec Dc::*f)
    {
        float* found = nullptr;
        eachDc([&](float* at, Vec Dc::*g) { found = g == f ? at : found; });
        return found;
    }

    // Register lane l is lane l % lanesPerNet of n[l / lanesPerNet] (lanesPerNet 2 or 4).
    // Inlined like the rest: an out-of-line copy made in a wide unit could be the one the
    // linker keeps for every caller.
    [[gnu::always_inline]] void take(Net* const* n, int lanesPerNet)
    {
        each([&](float* to, Vec Net::*f) __attribute__((always_inline)) {
            for (int l = 0; l < 8; ++l)
                to[l] = (n[l / lanesPerNet]->*f)[l % lanesPerNet];
        });
        eachDc([&](float* to, Vec Dc::*f) __attribute__((always_inline)) {
            for (int l = 0; l < 8; ++l)
                to[l] = (n[l / lanesPerNet]->dc.*f)[l % lanesPerNet];
        });
    }
    [[gnu::always_inline]] void putBack(Net* const* n, int lanesPerNet)
    {
        each([&](const float* from, Vec Net::*f) __attribute__((always_inline)) {
            for (int l = 0; l < 8; ++l)
                (n[l / lanesPerNet]->*f)[l % lanesPerNet] = from[l];
        });
        eachDc([&](const float* from, Vec Dc::*f) __attribute__((always_inline)) {
            for (int l = 0; l < 8; ++l)
                (n[l / lanesPerNet]->dc.*f)[l % lanesPerNet] = from[l];
        });
    }
    // own on the networks' own fields (a network's own solve, or its clearing of lanes).
    template <class Own>
    void onOwnFields(Net* const* n, int lanesPerNet, const Own& own)
    {
        putBack(n, lanesPerNet);
        own();
        take(n, lanesPerNet);
    }

    // NetworkPairStep::startLanes with the states from here and the coefficients g gathers.
    template <class R, class Gather>
    [[gnu::always_inline]] NetworkNewton<R, float> start(bool prediction, const Gather& g, R in, R middle)
    {
        const auto h = [&](Vec Net::*f)
        {
            const float* at = field(f);
            return at ? R::load(at) : g(f);
        };
        return NetworkPairStep::startLanes<R>(prediction, h, in, middle);
    }

    // NetworkPairStep::advanceHistory and finishLanes on the lanes here.
    template <class R>
    [[gnu::always_inline]] R finish(const NetworkNewton<R, float>& s, bool correction, R (&states)[3])
    {
        for (int l = 0; l < 8; ++l)
        {
            x1pp[l] = x1p[l];
            x2pp[l] = x2p[l];
            x3pp[l] = x3p[l];
            x1p[l] = x1[l];
            x2p[l] = x2[l];
            x3p[l] = x3[l];
        }
        const auto h = [&](Vec Net::*f) { return R::load(field(f)); };
        const auto put = [&](R x, Vec Net::*f) { x.store(field(f)); };
        const auto dc = [&](Vec Dc::*f) { return R::load(dcField(f)); };
        const auto putDc = [&](R x, Vec Dc::*f) { x.store(dcField(f)); };
        return NetworkPairStep::finishLanes(s, correction, h, put, dc, putDc, states);
    }
};

// NetworkPairStep::solve with the pairs' states held in packed[k] for nets[2k] and
// nets[2k + 1]: the same bits.
struct NetworkPairPackedStep
{
    using Net = TravellerNetwork<float, 4>;
    using Vec = Net::Vec;

    template <class R>
    static NetworkNewton<R, float> start(PackedNetworks& p, Net* const* n, const Vec* const* ends,
                                         const Vec* const* middles)
    {
        const auto g = [&](Vec Net::*field) { return NetworkPairStep::halves<R>(*n[0], *n[1], field); };
        return p.start<R>(n[0]->prediction != 0, g, loadHalves(static_cast<const R*>(nullptr), ends[0]->v, ends[1]->v),
                          loadHalves(static_cast<const R*>(nullptr), middles[0]->v, middles[1]->v));
    }

    template <class R>
    static void end(const NetworkNewton<R, float>& s, int it, PackedNetworks& p, Net* const* n,
                    const Vec* const* ends, const Vec* const* middles, Vec* const* outs)
    {
        if (it > Net::kMaxIterations)
        {
            p.onOwnFields(n, 4,
                          [&]
                          {
                              for (int j = 0; j < 2; ++j)
                                  *outs[j] = n[j]->solve(*ends[j], *middles[j]);
                          });
            return;
        }
        for (int j = 0; j < 2; ++j)
        {
            n[j]->iterations = it;
            n[j]->converged = true;
        }
        R states[3];
        const R out = p.finish(s, n[0]->correction != 0, states);
        storeHalves(out, outs[0]->v, outs[1]->v);
        if (anyNonFinite(out, states[0], states[1], states[2]))
            p.onOwnFields(n, 4,
                          [&]
                          {
                              for (int j = 0; j < 2; ++j)
                                  n[j]->clearNonFinite(*outs[j]);
                          });
    }

    // pairs (1 or 2) pairs, packed[k] holding nets[2k] and nets[2k + 1].
    template <class R>
    static void solve(int pairs, PackedNetworks* packed, Net* const* nets, const Vec* const* ends,
                      const Vec* const* middles, Vec* const* outs)
    {
        if (pairs == 1)
        {
            NetworkNewton<R, float> x = start<R>(packed[0], nets, ends, middles);
            const int it = iterateNewton(x, Net::kMaxIterations, Net::kMaxStep, nets[0]->tolerance, nullptr);
            end(x, it, packed[0], nets, ends, middles, outs);
            return;
        }
        NetworkNewton<R, float> x = start<R>(packed[0], nets, ends, middles),
                                y = start<R>(packed[1], nets + 2, ends + 2, middles + 2);
        int it[2];
        iterateNewtonPair(x, nets[0]->tolerance, y, nets[2]->tolerance, Net::kMaxIterations, Net::kMaxStep, it);
        end(x, it[0], packed[0], nets, ends, middles, outs);
        end(y, it[1], packed[1], nets + 2, ends + 2, middles + 2, outs + 2);
    }
};

// Networks of which only lanes 0 and 1 carry sections (three stages' tail networks): four of
// them fill a register R of eight lanes, lanes 0-3 the first pair's (nets[0] then nets[1],
// two lanes each) and 4-7 the second pair's. Each half keeps its own pair's iteration count,
// so each lane computes what NetworkPairStep on its pair gives it: a pair's idle lanes 2 and
// 3, at rest with no input, converge in its first iteration and never set its count. Here the
// idle lanes are neither read nor written (their outputs read 0), and stay at rest where they
// were. For networks with one tolerance and the same switches. R provides, besides what
// NetworkNewton needs, loadLanePairs, storeLanePairs, halvesGreater and withHalfOf.
struct NetworkTwoLaneStep
{
    using Net = TravellerNetwork<float, 4>;
    using Vec = Net::Vec;

    // One register's iterations, with each half's count: the state of the half that
    // converged first is kept as it was then, while the other half iterates on.
    template <class R>
    struct Run
    {
        NetworkNewton<R, float> s;
        typename NetworkNewton<R, float>::Limits limits;
        int pending = 3; // bit h: half h iterates on
        int results[2] = {Net::kMaxIterations + 1, Net::kMaxIterations + 1};
        int kept = -1; // the half whose state k holds
        R k[6];

        // The state that start() makes, built in place (a copy of the state took a tenth of
        // the iterations' time).
        template <class Start>
        Run(const Start& start, float tolerance)
            : s(start()), limits(NetworkNewton<R, float>::limits(Net::kMaxStep, tolerance))
        {
        }

        // After iteration it, whose largest steps are big: answers whether both halves are done.
        bool done(R big, int it)
        {
            const int finished = pending & ~halvesGreater(big, limits.tol);
            if (finished == 0) return false;
            for (int h = 0; h < 2; ++h)
                if (finished & (1 << h)) results[h] = it;
            pending &= ~finished;
            if (pending == 0) return true;
            kept = finished == 1 ? 0 : 1;
            k[0] = s.p1;
            k[1] = s.p2;
            k[2] = s.p3;
            k[3] = s.u;
            k[4] = s.vd;
            k[5] = s.d2;
            return false;
        }

        bool step(int it) { return done(s.advance(s.first(), limits, nullptr), it); }

        // The kept half's state back into the registers.
        void end()
        {
            if (kept < 0) return;
            s.p1 = withHalfOf(s.p1, k[0], kept);
            s.p2 = withHalfOf(s.p2, k[1], kept);
            s.p3 = withHalfOf(s.p3, k[2], kept);
            s.u = withHalfOf(s.u, k[3], kept);
            s.vd = withHalfOf(s.vd, k[4], kept);
            s.d2 = withHalfOf(s.d2, k[5], kept);
        }
    };

    template <class R>
    static R lanes(Net* const* n, Vec Net::*field)
    {
        return loadLanePairs(static_cast<const R*>(nullptr), (n[0]->*field).v, (n[1]->*field).v, (n[2]->*field).v,
                             (n[3]->*field).v);
    }

    template <class R>
    static NetworkNewton<R, float> start(Net* const* n, const Vec* const* ends, const Vec* const* middles)
    {
        const auto h = [&](Vec Net::*field) { return lanes<R>(n, field); };
        const auto of = [](const Vec* const* v)
        { return loadLanePairs(static_cast<const R*>(nullptr), v[0]->v, v[1]->v, v[2]->v, v[3]->v); };
        return NetworkPairStep::startLanes<R>(n[0]->prediction != 0, h, of(ends), of(middles));
    }

    // The networks n[0..3] after run: each pair finishes its step, or solves alone (each of
    // its networks) when it did not converge.
    template <class R>
    static void end(Run<R>& run, Net* const* n, const Vec* const* ends, const Vec* const* middles, Vec* const* outs)
    {
        run.end();
        if (run.results[0] > Net::kMaxIterations || run.results[1] > Net::kMaxIterations)
        {
            endApart(run, n, ends, middles, outs);
            return;
        }
        finish(run, n, outs);
    }

    template <class R>
    static void finish(const Run<R>& run, Net* const* n, Vec* const* outs)
    {
        const auto h = [&](Vec Net::*field) { return lanes<R>(n, field); };
        const auto put = [&](R x, Vec Net::*field)
        { storeLanePairs(x, (n[0]->*field).v, (n[1]->*field).v, (n[2]->*field).v, (n[3]->*field).v); };
        const auto dc = [&](Vec SvfDcBlocker<float, 4>::*field)
        {
            return loadLanePairs(static_cast<const R*>(nullptr), (n[0]->dc.*field).v, (n[1]->dc.*field).v,
                                 (n[2]->dc.*field).v, (n[3]->dc.*field).v);
        };
        const auto putDc = [&](R x, Vec SvfDcBlocker<float, 4>::*field)
        {
            storeLanePairs(x, (n[0]->dc.*field).v, (n[1]->dc.*field).v, (n[2]->dc.*field).v,
                           (n[3]->dc.*field).v);
        };
        for (int j = 0; j < 4; ++j)
            NetworkPairStep::advanceHistory(*n[j], run.results[j / 2]);
        R states[3];
        const R out = NetworkPairStep::finishLanes(run.s, n[0]->correction != 0, h, put, dc, putDc, states);
        for (int j = 0; j < 4; ++j)
            *outs[j] = Vec{};
        storeLanePairs(out, outs[0]->v, outs[1]->v, outs[2]->v, outs[3]->v);
        if (anyNonFinite(out, states[0], states[1], states[2]))
            for (int j = 0; j < 4; ++j)
                n[j]->clearNonFinite(*outs[j]);
    }

    // end where a pair did not converge: the other (when it did) finishes, its partner's lanes
    // going to networks that stand in for the pair, which then solves alone.
    template <class R>
    [[gnu::noinline]] static void endApart(const Run<R>& run, Net* const* n, const Vec* const* ends,
                                           const Vec* const* middles, Vec* const* outs)
    {
        Net standIn[2];
        Vec standInOut[2];
        Net* targets[4] = {n[0], n[1], n[2], n[3]};
        Vec* targetOuts[4] = {outs[0], outs[1], outs[2], outs[3]};
        for (int h = 0; h < 2; ++h)
            if (run.results[h] > Net::kMaxIterations)
                for (int j = 2 * h; j < 2 * h + 2; ++j)
                {
                    targets[j] = &standIn[j - 2 * h];
                    targetOuts[j] = &standInOut[j - 2 * h];
                }
        if (run.results[0] <= Net::kMaxIterations || run.results[1] <= Net::kMaxIterations)
            finish(run, targets, targetOuts);
        for (int j = 0; j < 4; ++j)
            if (run.results[j / 2] > Net::kMaxIterations) *outs[j] = n[j]->solve(*ends[j], *middles[j]);
    }

    // The iterations of runs[0..quads) (quads 1 or 2): both registers' iterations in one loop,
    // each register's pairs keeping their own counts.
    template <class R>
    static void iterate(Run<R>* runs, int quads)
    {
        Run<R>& x = runs[0];
        if (quads == 1)
        {
            for (int it = 1; it <= Net::kMaxIterations; ++it)
                if (x.step(it)) break;
            return;
        }
        Run<R>& y = runs[1];
        int it = 1;
        bool doneX = false, doneY = false;
        for (; it <= Net::kMaxIterations; ++it)
        {
            // Both first parts, then both second parts, as iterateNewtonPair takes them.
            const auto partX = x.s.first();
            const auto partY = y.s.first();
            const R bigX = x.s.advance(partX, x.limits, nullptr);
            const R bigY = y.s.advance(partY, y.limits, nullptr);
            doneX = x.done(bigX, it);
            doneY = y.done(bigY, it);
            if (doneX || doneY) break;
        }
        // The one that has not converged goes on alone.
        Run<R>* rest = !doneX ? &x : (!doneY ? &y : nullptr);
        if (rest)
            for (++it; it <= Net::kMaxIterations; ++it)
                if (rest->step(it)) break;
    }

    // quads (1 or 2) sets of four networks, nets[4q..4q + 3].
    template <class R>
    static void solve(int quads, Net* const* nets, const Vec* const* ends, const Vec* const* middles,
                      Vec* const* outs)
    {
        const auto starter = [&](int q) { return [=] { return start<R>(nets + 4 * q, ends + 4 * q, middles + 4 * q); }; };
        if (quads == 1)
        {
            Run<R> x(starter(0), nets[0]->tolerance);
            iterate(&x, 1);
            end(x, nets, ends, middles, outs);
            return;
        }
        Run<R> runs[2] = {Run<R>(starter(0), nets[0]->tolerance), Run<R>(starter(1), nets[4]->tolerance)};
        iterate(runs, 2);
        end(runs[0], nets, ends, middles, outs);
        end(runs[1], nets + 4, ends + 4, middles + 4, outs + 4);
    }

    // The state the networks n[0..3], their states held in p, start their iterations from.
    template <class R>
    [[gnu::always_inline]] static NetworkNewton<R, float>
    startPacked(PackedNetworks& p, Net* const* n, const Vec* const* ends, const Vec* const* middles)
    {
        const auto g = [&](Vec Net::*field) { return lanes<R>(n, field); };
        const auto of = [](const Vec* const* v)
        { return loadLanePairs(static_cast<const R*>(nullptr), v[0]->v, v[1]->v, v[2]->v, v[3]->v); };
        return p.start<R>(n[0]->prediction != 0, g, of(ends), of(middles));
    }

    // solve with the states held in packed[q] for nets[4q..4q + 3]: the same bits.
    template <class R>
    static void solvePacked(int quads, PackedNetworks* packed, Net* const* nets, const Vec* const* ends,
                            const Vec* const* middles, Vec* const* outs)
    {
        const auto starter = [&](int q)
        { return [=] { return startPacked<R>(packed[q], nets + 4 * q, ends + 4 * q, middles + 4 * q); }; };
        if (quads == 1)
        {
            Run<R> x(starter(0), nets[0]->tolerance);
            iterate(&x, 1);
            endPacked(x, packed[0], nets, ends, middles, outs);
            return;
        }
        Run<R> runs[2] = {Run<R>(starter(0), nets[0]->tolerance), Run<R>(starter(1), nets[4]->tolerance)};
        iterate(runs, 2);
        for (int q = 0; q < 2; ++q)
            endPacked(runs[q], packed[q], nets + 4 * q, ends + 4 * q, middles + 4 * q, outs + 4 * q);
    }

    template <class R>
    static void endPacked(Run<R>& run, PackedNetworks& p, Net* const* n, const Vec* const* ends,
                          const Vec* const* middles, Vec* const* outs)
    {
        run.end();
        if (run.results[0] > Net::kMaxIterations || run.results[1] > Net::kMaxIterations)
        {
            p.onOwnFields(n, 2, [&] { endApart(run, n, ends, middles, outs); });
            return;
        }
        for (int j = 0; j < 4; ++j)
        {
            n[j]->iterations = run.results[j / 2];
            n[j]->converged = true;
        }
        R states[3];
        const R out = p.finish(run.s, n[0]->correction != 0, states);
        for (int j = 0; j < 4; ++j)
            *outs[j] = Vec{};
        storeLanePairs(out, outs[0]->v, outs[1]->v, outs[2]->v, outs[3]->v);
        if (anyNonFinite(out, states[0], states[1], states[2]))
            p.onOwnFields(n, 2,
                          [&]
                          {
                              for (int j = 0; j < 4; ++j)
                                  n[j]->clearNonFinite(*outs[j]);
                          });
    }
};

// The tuning of single-precision networks: each lane's cutoff note to its w through
// SvfMath::exp2Cubic and SvfMath::tanApprox, the same operations lane by lane, on registers R
// of one network (four lanes) or two (eight lanes, 0-3 the first network's). Under filter
// FM every voice's networks are tuned every sample; tuning all of a group's networks in one
// pass, two per register, keeps their long chains of dependent operations in flight
// together.
struct NetworkTuning
{
    using Net = TravellerNetwork<float, 4>;
    using Vec = Net::Vec;

    template <class R>
    static R tanApprox(R x)
    {
        // The constants as the template forms them: double literals converted to float.
        const auto k = [](double v) { return R(static_cast<float>(v)); };
        return k(0.719752312) * x * (x + k(3.48281765)) * (x - k(3.15879965)) * (x - k(16.5881672)) /
               ((x + k(9.96000099)) * (x + k(1.57661855)) * (x - k(1.57079697)) * (x - k(5.32510662)));
    }

    // w of the lanes' notes at the rate fs; clamped takes the notes as the sections use them.
    template <class R>
    static R wOf(R notes, float fs, R& clamped)
    {
        clamped = clamp(notes, R(0.0f), R(150.0f));
        const R f = R(110.0f) * Simd::exp2Cubic((clamped - R(69.0f)) * R(1.0f / 12.0f)) * R(4.0f);
        const R omega = clamp(clamp(f, R(0.0f), R(30000.0f)) / R(fs), R(0.0f), R(static_cast<float>(0.4))) *
                        R(static_cast<float>(3.141592653589793));
        return tanApprox(omega);
    }

    // w and the clamped note of each of count notes at the rate fs, as a network's tune
    // gives them lane by lane; the arrays are aligned for R and hold count rounded up to
    // R::kLanes values (the lanes past count are worked out and not used).
    template <class R>
    static void tuneLanes(const float* notes, float fs, float* w, float* clamped, int count)
    {
        for (int k = 0; k < count; k += R::kLanes)
        {
            R c;
            wOf(R::load(notes + k), fs, c).store(w + k);
            c.store(clamped + k);
        }
    }

    // Tunes nets[k] to *notes[k] for k < count, as each network's tune would, two networks
    // to a register of eight lanes.
    template <class R>
    static void tune(Net* const* nets, const Vec* const* notes, int count)
    {
        int k = 0;
        for (; k + 1 < count; k += 2)
        {
            Net& a = *nets[k];
            Net& b = *nets[k + 1];
            if (a.fs != b.fs)
            {
                a.tune(*notes[k]);
                b.tune(*notes[k + 1]);
                continue;
            }
            R clamped;
            const R w = wOf(loadHalves(static_cast<const R*>(nullptr), notes[k]->v, notes[k + 1]->v), a.fs, clamped);
            storeHalves(clamped, a.lastNote.v, b.lastNote.v);
            storeHalves(w, a.w.v, b.w.v);
        }
        if (k < count) nets[k]->tune(*notes[k]);
    }
};

// iterateLanes on one eight-lane AVX register (two networks) (FilterCoresAvx2.cpp, built with AVX2); the
// AVX2 path's kernel, taken from the networks' table over the paths (TravellerNetwork.cpp).
int travellerIterateAvx2(const NetworkHalfRefs<float>& lanes, int maxIterations, float maxStep, float tolerance);
// NetworkPairStep::solve on eight-lane AVX registers; the same condition.
void travellerSolvePairsAvx2(int pairs, TravellerNetwork<float, 4>* const* nets, const TravellerNetwork<float, 4>::Vec* const* ends,
                             const TravellerNetwork<float, 4>::Vec* const* middles, TravellerNetwork<float, 4>::Vec* const* outs);
// NetworkPairStep::solve of two pairs on each of quads (1 or 2) sixteen-lane AVX-512
// registers, nets[4q..4q + 3] in register q, both registers' iterations in one loop
// (FilterCoresAvx512.cpp); a kernel of the AVX-512 path alone.
void travellerSolveQuadsAvx512(int quads, TravellerNetwork<float, 4>* const* nets,
                               const TravellerNetwork<float, 4>::Vec* const* ends,
                               const TravellerNetwork<float, 4>::Vec* const* middles,
                               TravellerNetwork<float, 4>::Vec* const* outs);
// NetworkTwoLaneStep::solvePacked on eight-lane AVX registers; the same condition.
void travellerSolveTwoLanePackedAvx2(int quads, PackedNetworks* packed, TravellerNetwork<float, 4>* const* nets,
                                     const TravellerNetwork<float, 4>::Vec* const* ends,
                                     const TravellerNetwork<float, 4>::Vec* const* middles,
                                     TravellerNetwork<float, 4>::Vec* const* outs);
// NetworkPairPackedStep::solve on eight-lane AVX registers; the same condition.
void travellerSolvePairsPackedAvx2(int pairs, PackedNetworks* packed, TravellerNetwork<float, 4>* const* nets,
                                   const TravellerNetwork<float, 4>::Vec* const* ends,
                                   const TravellerNetwork<float, 4>::Vec* const* middles,
                                   TravellerNetwork<float, 4>::Vec* const* outs);
// NetworkTwoLaneStep::solvePacked of two registers' worth (quads 2) in one sixteen-lane AVX-512
// register, nets[0..3] in its low half and nets[4..7] in its high half, each pair keeping its
// own count (FilterCoresAvx512.cpp); the same bits. A kernel of the AVX-512 path alone, for
// networks that meet NetworkTwoLaneStep's conditions (TravellerNetwork::twoLanesTogether).
void travellerSolveTwoLanePackedAvx512(PackedNetworks* packed, TravellerNetwork<float, 4>* const* nets,
                                       const TravellerNetwork<float, 4>::Vec* const* ends,
                                       const TravellerNetwork<float, 4>::Vec* const* middles,
                                       TravellerNetwork<float, 4>::Vec* const* outs);
// fastExp and fastTanhNet of in[0..count) as the AVX-512 kernels' iterations work them out
// (count a multiple of 16), for tests; a kernel of the AVX-512 path alone.
void travellerExpTanhAvx512(const float* in, float* exps, float* tanhs, int count);
// NetworkTwoLaneStep::solve on eight-lane AVX registers; the same condition.
void travellerSolveTwoLaneQuadsAvx2(int quads, TravellerNetwork<float, 4>* const* nets,
                                    const TravellerNetwork<float, 4>::Vec* const* ends,
                                    const TravellerNetwork<float, 4>::Vec* const* middles,
                                    TravellerNetwork<float, 4>::Vec* const* outs);
// iterateLaneSets on two eight-lane AVX registers; the same condition.
void travellerIterateSetsAvx2(const NetworkHalfRefs<float>& a, float toleranceA, const NetworkHalfRefs<float>& b,
                              float toleranceB, int maxIterations, float maxStep, int* results);
// NetworkTuning::tuneLanes on eight-lane AVX registers; the same condition.
void travellerTuneLanesAvx2(const float* notes, float fs, float* w, float* clamped, int count);
// NetworkTuning::tune on eight-lane AVX registers; the same condition.
void travellerTuneAvx2(TravellerNetwork<float, 4>* const* nets, const TravellerNetwork<float, 4>::Vec* const* notes,
                       int count);
