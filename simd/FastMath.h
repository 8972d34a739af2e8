#pragma once

// The polynomial exp and tanh of the filters, written once as templates over a register
// type R (Simd.h's F4, SimdAvx2.h's F8, SimdAvx512.h's F16): each width runs these very
// operations in this order, so each lane gives the bits of every other width (see the
// rounding contract in Simd.h). They are stand-ins, not the library functions:
//  - fastExp(z) = fastExp2(z log2 e), 2^w with the integer part of the power rounded by kRoundMagic and
//    added to the exponent field, the fraction's 2^f a fourth-order polynomial; the power is
//    held to -126 .. 127, so the field neither wraps nor reaches the sign. NaN stays NaN.
//  - exp2Cubic(x): the cubic 2^x of the decibel and pitch conversions and of the envelopes',
//    LFOs' and delays' rates, no range guard. Its integer part is read from the rounded sum's
//    bits (roundedInteger), which is sum - magic while |x| < 2^22 and one defined integer
//    beyond, so any input, infinities included, gives the same bits on every width.
//  - fastTanhNet(v), fastTanhSvf(v): q / sqrt(q^2 + 1) over an odd polynomial q of v, of the
//    seventh order (the Newton network, the LP+HP feedback) and of the fifth (the state-
//    variable cores). Where the file fuses multiply-adds (Simd.h) their polynomial steps and
//    fastExp's fuse, on every path that runs them (the state-variable core's Newton step on
//    AVX2 fuses them; its SSE2 step does not, and differs in the last bits).
//    exp2Cubic never fuses (it is written without mulAdd): it equals SvfMath's scalar form
//    in any file.
// The double register D2 keeps its own fastExp and fastTanhNet (Simd.h): other constants, a
// floor for the integer part. R needs +, -, *, /, sqrt, clamp, mulAdd and addExponent(p, sum, magic) (p 2^n, n the
// integer sum = x + magic rounded x to). The constants come from K: broadcasts of the
// literals below by default, or a table a caller keeps as memory operands (the network's
// Newton pair, whose step is bound by its instruction count on SSE2).

namespace Simd
{

struct ExpTanhConstants
{
    static constexpr float log2e = 1.44269502f;
    static constexpr float expLow = -126.0f, expHigh = 127.0f;
    static constexpr float half = 0.5f, magic = kRoundMagic, one = 1.0f;
    // 2^f on 0 .. 1, highest power first.
    static constexpr float exp4 = 0.0136962803f, exp3 = 0.0517539121f, exp2 = 0.241545498f, exp1 = 0.69300431f;
    // fastTanhNet's q / v in v^2, lowest power first.
    static constexpr float tanh0 = 0.99997288f, tanh1 = 0.166796193f, tanh2 = 0.00820550136f,
                           tanh3 = 0.000234439343f;
};

// The constants as broadcasts.
template <class R>
struct Broadcast
{
    using C = ExpTanhConstants;
    R log2e() const { return R(C::log2e); }
    R expLow() const { return R(C::expLow); }
    R expHigh() const { return R(C::expHigh); }
    R half() const { return R(C::half); }
    R magic() const { return R(C::magic); }
    R one() const { return R(C::one); }
    R exp4() const { return R(C::exp4); }
    R exp3() const { return R(C::exp3); }
    R exp2() const { return R(C::exp2); }
    R exp1() const { return R(C::exp1); }
    R tanh0() const { return R(C::tanh0); }
    R tanh1() const { return R(C::tanh1); }
    R tanh2() const { return R(C::tanh2); }
    R tanh3() const { return R(C::tanh3); }
};

// 2^w, for fastExp and the filters' scalar 2^x.
template <class R, class K = Broadcast<R>>
inline R fastExp2(R w, const K& k = {})
{
    const R magic = k.magic();
    w = clamp(w, k.expLow(), k.expHigh());
    const R sum = (w - k.half()) + magic;
    const R f = w - (sum - magic);
    const R p = mulAdd(mulAdd(mulAdd(mulAdd(k.exp4(), f, k.exp3()), f, k.exp2()), f, k.exp1()), f, k.one());
    return addExponent(p, sum, magic);
}

template <class R, class K = Broadcast<R>>
inline R fastExp(R z, const K& k = {})
{
    return fastExp2(z * k.log2e(), k);
}

template <class R, class K = Broadcast<R>>
inline R fastTanhNet(R v, const K& k = {})
{
    const R v2 = v * v;
    const R q = v * mulAdd(v2, mulAdd(v2, mulAdd(v2, k.tanh3(), k.tanh2()), k.tanh1()), k.tanh0());
    return q / sqrt(mulAdd(q, q, k.one()));
}

template <class R>
inline R fastTanhSvf(R v)
{
    const R v2 = v * v;
    const R q = v * mulAdd(v2, mulAdd(v2, R(0.00985467993f), R(0.16489087f)), R(1.0f));
    return q / sqrt(mulAdd(q, q, R(1.0f)));
}

template <class R>
inline R exp2Cubic(R x)
{
    const R magic(kRoundMagic);
    const R sum = (x - R(0.5f)) + magic;
    const R f = x - roundedInteger(sum, magic);
    const R p = ((R(0.0794402361f) * f + R(0.224494338f)) * f + R(0.696065664f)) * f + R(1.0f);
    return addExponent(p, sum, magic);
}

} // namespace Simd
