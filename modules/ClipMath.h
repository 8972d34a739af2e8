#pragma once

// The anti-aliased clipper's curve, its two antiderivatives and their logarithm and arc
// tangent, written once for a plain double and for registers of doubles. The voice's
// clipper calls them on one double; the grouped filter runs the clippers of several voices
// side by side on SSE2 or AVX registers. A register lane does the same operations in the
// same order as the plain double (selects where the double branches, no fused multiply-add),
// so a voice clips to the same bits whether it renders alone or in a group. A division by a
// constant is a product with its reciprocal: a division is several times a product's cost in
// the steps every oversampled sample takes, and the two differ by a rounding.
//
// A register type V supplies +, -, *, /, V(double), abs, less, lessEqual, greater, equal,
// select, anyLane, allLanes, laneBits (bit q set where lane q of a comparison holds),
// constantOf (a named constant's row, see K), gatherOf and scatterOf (lanes loaded from and
// stored to listed places) and logParts (the exponent split, the only integer work) next to its type, where
// argument-dependent lookup finds them. The register lanes' silent shortcut
// also takes allZeros (every lane of three registers a zero of either sign) and andBits (the
// bitwise AND of two registers).

#include <bit>
#include <cmath>
#include <cstdint>

namespace ClipMath
{
// ln 3 * 4/3 keeps F1 continuous at the threshold; 8/sqrt(3) comes from integrating it.
constexpr double kF1Offset = 1.464816384890813;
constexpr double kAtanScale = 4.618802153517006;
constexpr double kSqrt3 = 1.7320508075688772;

// Every other constant of the functions below, by name. The plain double takes the values
// themselves; a register type loads them from kConstantRows, a row of four copies each
// (constantOf next to the type). The rows are defined in VariClip.cpp, out of sight of the
// register code, so the compiler takes each as an operand in memory: where it sees the value,
// it builds the register by broadcasting one double before every use, an instruction more
// each time on AVX and two on SSE2.
namespace K
{
// clang-format off
enum Index : int
{
    half, one, minusOne, two, three, nine, twentyFour, twentySeven, fiftyFour,
    fourThirds, eightThirds, f1Offset, atanScale, sixth, eighteenth, fiftyFourth, inverseSqrt3,
    infinity, minusInfinity, notANumber, smallestNormal, two54,
    lg0, lg1, lg2, lg3, lg4, lg5, lg6, ln2High, ln2Low,
    tan3PiOver8, point66, halfPi, quarterPi, halfPiLow, quarterPiLow,
    p0, p1, p2, p3, p4, q0, q1, q2, q3, q4,
    count
};
// clang-format on

// The natural logarithm's polynomial R, and ln 2 in a high part exact to 33 bits and a low part.
constexpr double kLg[] = {6.666666666666735130e-01, 3.999999999940941908e-01, 2.857142874366239149e-01,
                          2.222219843214978396e-01, 1.818357216161805012e-01, 1.531383769920937332e-01,
                          1.479819860511658591e-01};
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
// The arc tangent's reductions and its rational function's p and q (q after a leading 1).
constexpr double kTan3PiOver8 = 2.41421356237309504880;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kQuarterPi = 0.78539816339744830962;
constexpr double kHalfPiLow = 6.123233995736765886130e-17;
constexpr double kP[] = {-8.750608600031904122785e-1, -1.615753718733365076637e1, -7.500855792314704667340e1,
                         -1.228866684490136173410e2, -6.485021904942025371773e1};
constexpr double kQ[] = {2.485846490142306297962e1, 1.650270098316988542046e2, 4.328810604912902668951e2,
                         4.853903996359136964868e2, 1.945506571482613964425e2};

struct Values
{
    double of[count] = {};
    constexpr Values()
    {
        of[half] = 0.5;
        of[one] = 1.0;
        of[minusOne] = -1.0;
        of[two] = 2.0;
        of[three] = 3.0;
        of[nine] = 9.0;
        of[twentyFour] = 24.0;
        of[twentySeven] = 27.0;
        of[fiftyFour] = 54.0;
        of[fourThirds] = 4.0 / 3.0;
        of[eightThirds] = 8.0 / 3.0;
        of[f1Offset] = kF1Offset;
        of[atanScale] = kAtanScale;
        of[sixth] = 1.0 / 6.0;
        of[eighteenth] = 1.0 / 18.0;
        of[fiftyFourth] = 1.0 / 54.0;
        of[inverseSqrt3] = 1.0 / kSqrt3;
        of[infinity] = INFINITY;
        of[minusInfinity] = -INFINITY;
        of[notANumber] = NAN;
        of[smallestNormal] = 2.2250738585072014e-308;
        of[two54] = 18014398509481984.0;
        for (int i = 0; i < 7; ++i)
            of[lg0 + i] = kLg[i];
        of[ln2High] = kLn2High;
        of[ln2Low] = kLn2Low;
        of[tan3PiOver8] = kTan3PiOver8;
        of[point66] = 0.66;
        of[halfPi] = kHalfPi;
        of[quarterPi] = kQuarterPi;
        of[halfPiLow] = kHalfPiLow;
        of[quarterPiLow] = 0.5 * kHalfPiLow;
        for (int i = 0; i < 5; ++i)
        {
            of[p0 + i] = kP[i];
            of[q0 + i] = kQ[i];
        }
    }
};
constexpr Values kValues;
} // namespace K

// The register forms' integer constants, as 32-bit words: logParts' masks and offsets for the
// high words (the same in every word), the mask of the low words, and the magnitude bits of a
// double (the silent shortcut's zero test).
namespace Words
{
// clang-format off
enum Index : int
{
    mantissa, halfOffset, halfBit, bias, oneHigh, edgeFrom, edgeTo, lowWords, magnitude,
    count
};
// Each row's low and high words.
constexpr std::int32_t kPair[count][2] = {
    {0x000fffff, 0x000fffff}, {0x95f64, 0x95f64}, {0x100000, 0x100000}, {1023, 1023}, {0x3ff00000, 0x3ff00000},
    {0x6147a, 0x6147a}, {0x6b851, 0x6b851}, {-1, 0}, {-1, 0x7fffffff}};
// clang-format on
} // namespace Words

struct ConstantRows
{
    static constexpr int kWidth = 4;
    alignas(32) double row[K::count][kWidth];
    alignas(32) std::int32_t words[Words::count][2 * kWidth]; // low word, high word, ...
    constexpr ConstantRows() : row{}, words{}
    {
        for (int i = 0; i < K::count; ++i)
            for (int q = 0; q < kWidth; ++q)
                row[i][q] = K::kValues.of[i];
        for (int i = 0; i < Words::count; ++i)
            for (int q = 0; q < kWidth; ++q)
            {
                words[i][2 * q] = Words::kPair[i][0];
                words[i][2 * q + 1] = Words::kPair[i][1];
            }
    }
};
extern const ConstantRows kConstantRows;

inline double constantOf(K::Index i, const double*)
{
    return K::kValues.of[i];
}

// Constant i on V: its value for the double, a row of kConstantRows for a register.
template <class V>
V constant(K::Index i)
{
    return constantOf(i, static_cast<const V*>(nullptr));
}

inline double abs(double x)
{
    return std::fabs(x);
}
inline bool less(double a, double b)
{
    return a < b;
}
inline bool lessEqual(double a, double b)
{
    return a <= b;
}
inline bool greater(double a, double b)
{
    return a > b;
}
inline bool equal(double a, double b)
{
    return a == b;
}
inline double select(bool m, double a, double b)
{
    return m ? a : b;
}
inline bool anyLane(bool m)
{
    return m;
}
inline bool allLanes(bool m)
{
    return m;
}
inline int laneBits(bool m)
{
    return m;
}

// a where m holds, +0 elsewhere: select(m, a, 0), which for a register is the AND of its mask
// (compilers turn the select into that AND only after testing each mask lane's sign again).
inline double keepWhere(bool m, double a)
{
    return m ? a : 0.0;
}
template <class V>
V keepWhere(V m, V a)
{
    return andBits(m, a);
}

// x = 2^k (1 + f) with 1 + f in [sqrt(2)/2, sqrt(2)); `nearEdge` marks mantissas whose f is
// best taken through f^2/2 (the reduction's upper end). x must be a positive normal number.
template <class V, class M>
struct LogParts
{
    V f, k;
    M nearEdge;
};

inline LogParts<double, bool> logParts(double x)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto high = static_cast<std::int32_t>(bits >> 32);
    const std::int32_t mantissa = high & 0x000fffff;
    const std::int32_t half =
        (mantissa + 0x95f64) & 0x100000; // set where the mantissa is at or above sqrt(2)
    const std::int32_t k = (high >> 20) - 1023 + (half >> 20);
    const std::uint64_t scaled =
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(mantissa | (half ^ 0x3ff00000))) << 32) |
        (bits & 0xffffffffu);
    const bool nearEdge = ((mantissa - 0x6147a) | (0x6b851 - mantissa)) > 0;
    return {std::bit_cast<double>(scaled) - 1.0, static_cast<double>(k), nearEdge};
}

// The natural logarithm within one unit in the last place of a correctly rounded one:
// log(1 + f) = 2s + s R(s^2) with s = f / (2 + f), R a polynomial of degree 7 in s^2 (error
// below 2^-58.45), and k ln 2 split in a high part exact to 33 bits and a low part added last.
// logFromParts does this for x = 2^k (1 + f) split by logParts.
template <class V, class M>
V logFromParts(const LogParts<V, M>& parts, V k)
{
    const V f = parts.f;
    const V s = f / (constant<V>(K::two) + f);
    const V z = s * s;
    const V w = z * z;
    const V t1 = w * (constant<V>(K::lg1) + w * (constant<V>(K::lg3) + w * constant<V>(K::lg5)));
    const V t2 = z * (constant<V>(K::lg0) +
                      w * (constant<V>(K::lg2) + w * (constant<V>(K::lg4) + w * constant<V>(K::lg6))));
    const V r = t2 + t1;
    const V halfSquare = constant<V>(K::half) * f * f;
    const V edge = k * constant<V>(K::ln2High) -
                   ((halfSquare - (s * (halfSquare + r) + k * constant<V>(K::ln2Low))) - f);
    const V inner = k * constant<V>(K::ln2High) - ((s * (f - r) - k * constant<V>(K::ln2Low)) - f);
    return select(parts.nearEdge, edge, inner);
}

// Zero, negative, subnormal and non-finite inputs give what std::log gives.
template <class V>
V logOf(V x)
{
    const auto subnormal = less(x, constant<V>(K::smallestNormal));
    const auto parts = logParts(select(subnormal, x * constant<V>(K::two54), x)); // 2^54
    V y = logFromParts(parts, parts.k - select(subnormal, constant<V>(K::fiftyFour), V(0.0)));
    y = select(equal(x, V(0.0)), constant<V>(K::minusInfinity), y);
    y = select(less(x, V(0.0)), constant<V>(K::notANumber), y);
    return select(less(x, constant<V>(K::infinity)), y, x); // +inf and NaN come back as they are
}

// logOf where the clipper takes it, at d^2 + 3: x at or above 3, +inf or NaN. Such inputs take
// none of logOf's other cases (and k - 0 is k), so this gives logOf's bits without its tests.
template <class V>
V logOfAtLeastThree(V x)
{
    const auto parts = logParts(x);
    return select(less(x, constant<V>(K::infinity)), logFromParts(parts, parts.k), x);
}

// The arc tangent of x >= 0 (or a NaN), within one unit in the last place of std::atan.
// Arguments above tan(3 pi/8) are reduced by atan(x) = pi/2 - atan(1/x), those above 0.66 by
// atan(x) = pi/4 + atan((x - 1)/(x + 1)); the rest, |t| <= 0.66, goes through
// t + t^3 p(t^2)/q(t^2), a rational function of degree 4/5. The low part of pi/2 is added
// last so the reduced ranges keep full precision.
template <class V>
V atanOf(V x)
{
    // p and q, K::kP and K::kQ, as constants p0..p4 and q0..q4.
    const auto large = greater(x, constant<V>(K::tan3PiOver8));
    const auto middle = greater(x, constant<V>(K::point66));
    const V base = select(large, constant<V>(K::halfPi), keepWhere(middle, constant<V>(K::quarterPi)));
    const V low = select(large, constant<V>(K::halfPiLow), keepWhere(middle, constant<V>(K::quarterPiLow)));
    // One division serves both reductions: -1/x above tan(3 pi/8), (x - 1)/(x + 1) below.
    const V reduced = select(large, constant<V>(K::minusOne), x - constant<V>(K::one)) /
                      select(large, x, x + constant<V>(K::one));
    const V t = select(middle, reduced, x);
    const V z = t * t;
    V p = constant<V>(K::p0), q = z + constant<V>(K::q0);
    for (int i = 1; i < 5; ++i)
    {
        p = p * z + constant<V>(static_cast<K::Index>(K::p0 + i));
        q = q * z + constant<V>(static_cast<K::Index>(K::q0 + i));
    }
    return base + (t * (z * p / q) + t + low);
}

template <class V>
V signOf(V x)
{
    return select(greater(x, V(0.0)), constant<V>(K::one),
                  keepWhere(less(x, V(0.0)), constant<V>(K::minusOne)));
}

// The curve: linear up to the threshold c, then bending smoothly towards a slope of 1/9.
template <class V>
V curve(V x, V c)
{
    const V b = signOf(x) * c;
    const V d = x - b;
    const V d2 = d * d;
    return select(lessEqual(abs(x), c), x,
                  b + d * (d2 + constant<V>(K::twentySeven)) /
                          (constant<V>(K::nine) * d2 + constant<V>(K::twentySeven)));
}

template <class V>
V firstAntiderivative(V x, V c)
{
    const V linear = constant<V>(K::half) * x * x;
    const auto inside = lessEqual(abs(x), c);
    if (allLanes(inside)) return linear; // no lane needs the logarithm
    const V b = signOf(x) * c;
    const V d = x - b;
    const V d2 = d * d;
    const V bent = (constant<V>(K::twentyFour) * logOfAtLeastThree(d2 + constant<V>(K::three)) + d2) *
                       constant<V>(K::eighteenth) +
                   b * x - constant<V>(K::f1Offset) - constant<V>(K::half) * c * c;
    return select(inside, linear, bent);
}

// The threshold's own terms in F2's bent branch, which the register lanes work out once per
// clipper rather than per sample: c, c^2/2 + kF1Offset, c^3/6 and kF1Offset c.
template <class V>
struct ThresholdTerms
{
    V c, slope, cube, offset;
};

template <class V>
ThresholdTerms<V> thresholdTerms(V c)
{
    return {c, constant<V>(K::half) * c * c + constant<V>(K::f1Offset), c * c * c * constant<V>(K::sixth),
            constant<V>(K::f1Offset) * c};
}

// F2's bent branch at u = |x| past the threshold, d = u - c, given log(d^2 + 3) and
// atan(d / sqrt(3)); the sign of x is applied by the caller.
template <class V>
V bentSecondAntiderivative(V u, V d, V logTerm, V atanTerm, const ThresholdTerms<V>& t)
{
    const V d2 = d * d;
    return t.c * u * u * constant<V>(K::half) + constant<V>(K::fourThirds) * d * logTerm +
           d2 * d * constant<V>(K::fiftyFourth) - constant<V>(K::eightThirds) * d +
           constant<V>(K::atanScale) * atanTerm - t.slope * u + t.cube + t.offset;
}

template <class V>
V secondAntiderivative(V x, V c)
{
    const V linear = x * x * x * constant<V>(K::sixth);
    const V u = abs(x);
    const auto inside = lessEqual(u, c);
    if (allLanes(inside)) return linear;
    const V d = u - c;
    const V d2 = d * d;
    const V body = bentSecondAntiderivative(u, d, logOfAtLeastThree(d2 + constant<V>(K::three)),
                                            atanOf(d * constant<V>(K::inverseSqrt3)), thresholdTerms(c));
    return select(inside, linear, signOf(x) * body);
}

// The anti-aliased clipper's history, one lane per clipper.
template <class V>
struct History
{
    V x1, x2, P, D;
};

// Whether any lane of x takes a midpoint formula in antialiasedStepFrom: both tests, and one
// branch for them (most steps take neither).
template <class V>
bool anyMidpoint(const History<V>& h, V x, double kMinStep)
{
    return (laneBits(less(abs(x - h.x1), V(kMinStep))) | laneBits(less(abs(x - h.x2), V(kMinStep)))) != 0;
}

// ADAA2::step over the curve's own functions on V: the second divided difference of F2 over
// the last three inputs, with the midpoint formulas where two inputs lie closer than kMinStep.
// g is F2 of x. Where neither pair of inputs is close, the two quotients share one division,
// by the product of the two spans (each at least kMinStep, so it neither underflows nor
// vanishes): first difference (g - P) a2 / (a1 a2), second 2 a1 / (a1 a2) (dn - D).
template <class V>
V antialiasedStepFrom(History<V>& h, V x, V g, V c, double kMinStep)
{
    const V a1 = x - h.x1, a2 = x - h.x2;
    V dn, y;
    if (!anyMidpoint(h, x, kMinStep))
    {
        const V r = constant<V>(K::one) / (a1 * a2);
        dn = (g - h.P) * a2 * r;
        y = constant<V>(K::two) * a1 * r * (dn - h.D);
    }
    else
    {
        // Lanes that do not take a midpoint formula ask for it at 0, on the linear path, so the
        // bent one is computed only where a lane needs it; lanes that take neither take the
        // shared division, as above.
        const auto close1 = less(abs(a1), V(kMinStep));
        const auto close2 = less(abs(a2), V(kMinStep));
        const V r = constant<V>(K::one) / (a1 * a2);
        const V dnApart = (g - h.P) * a2 * r;
        const V yApart = constant<V>(K::two) * a1 * r * (dnApart - h.D);
        dn = (g - h.P) / a1;
        if (anyLane(close1))
            dn =
                select(close1,
                       firstAntiderivative(select(close1, (h.x1 + x) * constant<V>(K::half), V(0.0)), c), dn);
        y = constant<V>(K::two) / a2 * (dn - h.D);
        if (anyLane(close2))
        {
            const V m = (h.x2 + x) * constant<V>(K::half);
            y = select(close2, curve(select(close2, (m + x) * constant<V>(K::half), V(0.0)), c), y);
        }
        dn = select(close1, dn, select(close2, dn, dnApart));
        y = select(close1, y, select(close2, y, yApart));
    }
    h.P = g;
    h.x2 = h.x1;
    h.x1 = x;
    h.D = dn;
    return y;
}

template <class V>
V antialiasedStep(History<V>& h, V x, V c, double kMinStep)
{
    return antialiasedStepFrom(h, x, secondAntiderivative(x, c), c, kMinStep);
}

// The clippers' histories, thresholds, inputs and outputs, one lane each, in the layout the
// registers load.
struct LaneArrays
{
    static constexpr int kMaxLanes = 16;
    alignas(32) double x1[kMaxLanes] = {};
    alignas(32) double x2[kMaxLanes] = {};
    alignas(32) double P[kMaxLanes] = {};
    alignas(32) double D[kMaxLanes] = {};
    alignas(32) double c[kMaxLanes] = {};
    alignas(32) double slope[kMaxLanes] = {}; // thresholdTerms of c, lane by lane
    alignas(32) double cube[kMaxLanes] = {};
    alignas(32) double offset[kMaxLanes] = {};
    alignas(32) double in[kMaxLanes] = {};
    alignas(32) double out[kMaxLanes] = {};
};

// logOf (which 0) or atanOf (which 1) of `count` values (a multiple of V's width), so the
// register forms can be checked against the plain double at any input.
template <class V>
void mapLanes(int which, const double* x, double* y, int count)
{
    for (int i = 0; i < count; i += V::kLanes)
        (which == 0 ? logOf(V::load(x + i)) : atanOf(V::load(x + i))).store(y + i);
}

// Gives lane `lane` a clipper of threshold c: the threshold and the terms worked out from it.
inline void takeLane(LaneArrays& a, int lane, double c)
{
    const ThresholdTerms<double> t = thresholdTerms(c);
    a.c[lane] = c;
    a.slope[lane] = t.slope;
    a.cube[lane] = t.cube;
    a.offset[lane] = t.offset;
}

// One anti-aliased step of the first `count` lanes (a multiple of V's width).
template <class V>
void stepLanes(LaneArrays& a, int count, double minStep)
{
    for (int i = 0; i < count; i += V::kLanes)
    {
        const V x = V::load(a.in + i), c = V::load(a.c + i);
        History<V> h{V::load(a.x1 + i), V::load(a.x2 + i), V::load(a.P + i), V::load(a.D + i)};
        // A register whose input and last two inputs are all zero (a clipper fed silence,
        // or lanes at rest) takes both midpoint formulas on the linear path: antialiasedStep
        // reduced to what it computes there, the same operations in the same order.
        // With zeros of either sign in, (x2 + x)/2, (m2 + x)/2 is -0 exactly where x2 and x
        // both are (the AND of their bits), x^3/6 is x and 0.5 m1 m1 is +0.
        const V zero(0.0);
        if (minStep > 0.0 && allZeros(x, h.x1, h.x2) && allLanes(lessEqual(zero, c)))
        {
            andBits(h.x2, x).store(a.out + i);
            x.store(a.P + i);
            zero.store(a.D + i);
            h.x1.store(a.x2 + i);
            x.store(a.x1 + i);
            continue;
        }
        // secondAntiderivative, with the threshold's terms taken from the lanes; a register
        // bending in every lane needs no cube.
        V g;
        const V u = abs(x);
        const auto inside = lessEqual(u, c);
        if (allLanes(inside))
            g = x * x * x * constant<V>(K::sixth);
        else
        {
            const V d = u - c;
            const ThresholdTerms<V> t{c, V::load(a.slope + i), V::load(a.cube + i), V::load(a.offset + i)};
            const V body = bentSecondAntiderivative(u, d, logOfAtLeastThree(d * d + constant<V>(K::three)),
                                                    atanOf(d * constant<V>(K::inverseSqrt3)), t);
            g = signOf(x) * body;
            if (anyLane(inside)) g = select(inside, x * x * x * constant<V>(K::sixth), g);
        }
        antialiasedStepFrom(h, x, g, c, minStep).store(a.out + i);
        h.x1.store(a.x1 + i);
        h.x2.store(a.x2 + i);
        h.P.store(a.P + i);
        h.D.store(a.D + i);
    }
}

// stepLanes over up to kMaxAhead samples whose inputs are all known beforehand: x and y hold
// kMaxLanes doubles per sample, `count` lanes from 0 (a multiple of V's width). F2's bent
// branch depends on the input and the threshold alone, so it runs first for every sample's
// bending lanes, packed into as few registers as they fill (a lane bends now and then, seldom
// with its neighbours), or in place where most lanes of the bending registers bend; each
// register's history then steps through the samples with F2 given. Every lane takes the
// operations stepLanes gives it, in the same order.
constexpr int kMaxAhead = 16;

template <class V>
void stepLanesAhead(LaneArrays& a, const double* x, double* y, int samples, int count, double minStep)
{
    constexpr int S = LaneArrays::kMaxLanes;
    constexpr int W = V::kLanes;
    constexpr int kMost = kMaxAhead * S;
    alignas(32) double g[kMost];
    // Where each bending lane sits (sample j, lane l at j S + l), without a branch per lane: a
    // lane is bending about one time in five. A register bending in every lane gains nothing
    // from packing: it takes the branch in place, as stepLanes does, and is listed apart.
    int from[kMost + W], whole[kMost / W];
    // For each set of bending lanes of a register: the lanes in order, and how many.
    static_assert(W <= 4);
    constexpr int kAll = (1 << W) - 1;
    // Static: as a plain constant it was built on the stack at every call.
    static constexpr struct Packing
    {
        int lane[1 << W][W] = {};
        int count[1 << W] = {};
        constexpr Packing()
        {
            for (int m = 0; m < kAll; ++m) // kAll packs nothing
                for (int q = 0; q < W; ++q)
                    if (m & (1 << q)) lane[m][count[m]++] = q;
        }
    } kPacking;
    // The lanes whose threshold is not lane 0's (bit q of register r for lane r W + q): while
    // none of them is packed, the packed lanes share one set of threshold terms (the clippers
    // of a group mostly take the same threshold), and only their inputs are packed.
    int odd[S / W] = {};
    const auto firstThreshold = std::bit_cast<std::uint64_t>(a.c[0]);
    int anyOdd = 0;
    for (int l = 1; l < count; ++l)
    {
        const int differs = std::bit_cast<std::uint64_t>(a.c[l]) != firstThreshold;
        odd[l / W] |= differs << (l % W);
        anyOdd |= differs;
    }
    int n = 0, wholes = 0, oddBending = 0;
    for (int j = 0; j < samples; ++j)
        for (int i = 0; i < count; i += W)
        {
            const int at = j * S + i;
            const V xs = V::load(x + at);
            (xs * xs * xs * constant<V>(K::sixth)).store(g + at);
            // NaN bends too, as in the register test.
            const int bends = ~laneBits(lessEqual(abs(xs), V::load(a.c + i))) & kAll;
            for (int q = 0; q < W; ++q)
                from[n + q] = at + kPacking.lane[bends][q];
            n += kPacking.count[bends];
            whole[wholes] = at;
            wholes += bends == kAll;
            if (anyOdd) oddBending |= bends & odd[i / W] & -(bends != kAll);
        }
    for (int r = 0; r < wholes; ++r)
    {
        // Every lane bends, so every lane takes the bent branch.
        const int at = whole[r], i = at % S;
        const V xs = V::load(x + at), c = V::load(a.c + i);
        const V u = abs(xs);
        const V d = u - c;
        const ThresholdTerms<V> t{c, V::load(a.slope + i), V::load(a.cube + i), V::load(a.offset + i)};
        const V body = bentSecondAntiderivative(u, d, logOfAtLeastThree(d * d + constant<V>(K::three)),
                                                atanOf(d * constant<V>(K::inverseSqrt3)), t);
        (signOf(xs) * body).store(g + at);
    }
    // Their inputs and threshold terms side by side; the last register's spare lanes take zero
    // input (and zero threshold, or the shared one), and what they give is dropped.
    alignas(32) double px[kMost + W], pc[kMost + W], pSlope[kMost + W], pCube[kMost + W], pOffset[kMost + W],
        pg[kMost + W];
    const auto bent = [](V xs, const ThresholdTerms<V>& t)
    {
        const V u = abs(xs);
        const V d = u - t.c;
        return signOf(xs) * bentSecondAntiderivative(u, d, logOfAtLeastThree(d * d + constant<V>(K::three)),
                                                     atanOf(d * constant<V>(K::inverseSqrt3)), t);
    };
    if (oddBending == 0)
    {
        // The inputs gathered straight into the registers and F2 scattered straight back; the
        // last one's spare lanes take the last bending lane's input again, so what they give
        // (the same bits, from the same input and terms) may land on that lane's place too.
        for (int k = n; k % W != 0; ++k)
            from[k] = from[n - 1];
        const ThresholdTerms<V> t{V(a.c[0]), V(a.slope[0]), V(a.cube[0]), V(a.offset[0])};
        for (int k = 0; k < n; k += W)
            scatterOf(g, from + k, bent(gatherOf(x, from + k, static_cast<const V*>(nullptr)), t));
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            const int l = from[k] % S;
            px[k] = x[from[k]];
            pc[k] = a.c[l];
            pSlope[k] = a.slope[l];
            pCube[k] = a.cube[l];
            pOffset[k] = a.offset[l];
        }
        for (int k = n; k % W != 0; ++k)
            px[k] = pc[k] = pSlope[k] = pCube[k] = pOffset[k] = 0.0;
        for (int k = 0; k < n; k += W)
        {
            const ThresholdTerms<V> t{V::load(pc + k), V::load(pSlope + k), V::load(pCube + k),
                                      V::load(pOffset + k)};
            bent(V::load(px + k), t).store(pg + k);
        }
        for (int k = 0; k < n; ++k)
            g[from[k]] = pg[k];
    }

    for (int i = 0; i < count; i += W)
    {
        const V c = V::load(a.c + i), zero(0.0);
        const bool canRest = minStep > 0.0 && allLanes(lessEqual(zero, c));
        History<V> h{V::load(a.x1 + i), V::load(a.x2 + i), V::load(a.P + i), V::load(a.D + i)};
        for (int j = 0; j < samples; ++j)
        {
            const int at = j * S + i;
            const V xs = V::load(x + at);
            // The silent register's shortcut of stepLanes. Its input and last two inputs, all
            // zero, pass both midpoint tests in every lane: it is looked for only where they pass.
            if (anyMidpoint(h, xs, minStep) && canRest && allZeros(xs, h.x1, h.x2))
            {
                andBits(h.x2, xs).store(y + at);
                h.P = xs;
                h.D = zero;
                h.x2 = h.x1;
                h.x1 = xs;
                continue;
            }
            antialiasedStepFrom(h, xs, V::load(g + at), c, minStep).store(y + at);
        }
        h.x1.store(a.x1 + i);
        h.x2.store(a.x2 + i);
        h.P.store(a.P + i);
        h.D.store(a.D + i);
    }
}
} // namespace ClipMath
