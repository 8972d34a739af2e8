#pragma once

// Memoryless nonlinearities with second-order antiderivative anti-aliasing.
//
// A nonlinearity supplies f and its first two antiderivatives F1 and F2; the ADAA layer
// outputs the second divided difference of F2 over the last three inputs instead of
// f(x[n]). That removes most of the aliasing a hard bend would fold back, at the price of
// one sample of delay and a gentle high-frequency roll-off. Where successive inputs are
// too close for a stable division the midpoint formulas take over.
//
// The mixer/filter voice owns two VariClip<ADAA2> objects inside its voice memory; they
// run on the audio thread only and allocate nothing.

#include <cmath>

class BaseNL
{
public:
    virtual ~BaseNL() = default;
    virtual void reset() {}
    virtual float process(float) { return 0.0f; }
};

class StandardNL
{
public:
    virtual ~StandardNL() = default;
    virtual void prepare() {}
    virtual void reset() {}
    virtual double process(double x) { return f(x); }
    virtual double f(double x) = 0;
    virtual double F1(double x) = 0;
    virtual double F2(double x) = 0;
    virtual bool hasClosedForm() { return false; }
};

class ADAA1 : public StandardNL
{
protected:
    ADAA1() = default;
};

class ADAA2 : public ADAA1
{
public:
    static constexpr double kMinStep = 1e-5;

    void reset() override;
    double process(double x) override;

    virtual double evalF(double x) { return f(x); }
    virtual double evalF1(double x) { return F1(x); }
    virtual bool evalClosedForm() { return hasClosedForm(); }
    virtual double evalF2(double x) { return F2(x); }

protected:
    // The algorithm of process over any f, F1 and F2: the final clipper passes its own
    // functions, so the voice's two clippers per oversampled sample skip the virtual calls.
    template <class Fn, class Fn1, class Fn2>
    double step(double x, Fn&& fn, Fn1&& fn1, Fn2&& fn2)
    {
        const double g = fn2(x);
        double dn;
        if (std::fabs(x - x1) < kMinStep)
            dn = fn1((x1 + x) * 0.5);
        else
            dn = (g - P) / (x - x1);
        P = g;

        double y;
        if (std::fabs(x - x2) < kMinStep)
        {
            const double m = (x2 + x) * 0.5;
            y = fn((m + x) * 0.5);
        }
        else
        {
            y = 2.0 / (x - x2) * (dn - D);
        }
        x2 = x1;
        x1 = x;
        D = dn;
        return y;
    }

    double x1 = 0.0; // previous input
    double x2 = 0.0; // input before that
    double P = 0.0;  // F2 of the previous input
    double D = 0.0;  // previous first divided difference
};

// The arc tangent of x >= 0 (or a NaN), within one unit in the last place of std::atan, as
// an inline function: the clipper's second antiderivative needs it for every oversampled
// sample in its bending range, where the library call is a large part of the clipper's
// cost. Arguments above tan(3 pi/8) are reduced by atan(x) = pi/2 - atan(1/x), those above
// 0.66 by atan(x) = pi/4 + atan((x - 1)/(x + 1)); the rest, |t| <= 0.66, goes through
// t + t^3 p(t^2)/q(t^2), a rational function of degree 4/5. The low part of pi/2 is added
// last so the reduced ranges keep full precision.
inline double clipAtan(double x)
{
    constexpr double kTan3PiOver8 = 2.41421356237309504880;
    constexpr double kHalfPi = 1.57079632679489661923;
    constexpr double kQuarterPi = 0.78539816339744830962;
    constexpr double kHalfPiLow = 6.123233995736765886130e-17;
    constexpr double kP[] = {-8.750608600031904122785e-1, -1.615753718733365076637e1, -7.500855792314704667340e1,
                             -1.228866684490136173410e2, -6.485021904942025371773e1};
    constexpr double kQ[] = {2.485846490142306297962e1, 1.650270098316988542046e2, 4.328810604912902668951e2,
                             4.853903996359136964868e2, 1.945506571482613964425e2}; // after a leading 1
    double base = 0.0, low = 0.0, t = x;
    if (x > kTan3PiOver8)
    {
        base = kHalfPi;
        low = kHalfPiLow;
        t = -1.0 / x;
    }
    else if (x > 0.66)
    {
        base = kQuarterPi;
        low = 0.5 * kHalfPiLow;
        t = (x - 1.0) / (x + 1.0);
    }
    const double z = t * t;
    double p = kP[0], q = z + kQ[0];
    for (int i = 1; i < 5; ++i)
    {
        p = p * z + kP[i];
        q = q * z + kQ[i];
    }
    return base + (t * (z * p / q) + t + low);
}

template <class Antialiasing>
class VariClip;

// Linear up to the threshold c, then bending smoothly towards a slope of 1/9.
template <>
class VariClip<ADAA2> final : public BaseNL, public ADAA2
{
public:
    // ln 3 * 4/3 keeps F1 continuous at the threshold; 8/sqrt(3) comes from integrating it.
    static constexpr double kF1Offset = 1.464816384890813;
    static constexpr double kAtanScale = 4.618802153517006;
    static constexpr double kSqrt3 = 1.7320508075688772;

    VariClip() = default;

    // One operation for both bases: clears the anti-aliasing history.
    void reset() override { ADAA2::reset(); }
    float process(float x) override
    {
        return static_cast<float>(step(
            static_cast<double>(x), [this](double v) { return VariClip::f(v); },
            [this](double v) { return VariClip::F1(v); }, [this](double v) { return VariClip::F2(v); }));
    }

    double f(double x) override;
    double F1(double x) override;
    double F2(double x) override;

    // y = a/(1+c) * clip((1+c) x / a) with the threshold set to c: small signals up to
    // a c/(1+c) pass unchanged, larger ones approach the level a softly.
    float scaledClip(float x, float level, float thresholdValue)
    {
        threshold = thresholdValue;
        const float up = (1.0f + thresholdValue) / level;
        const float y = VariClip::process(x * up);
        return y * (level / (1.0f + thresholdValue));
    }

    float threshold = 1.0f;
};
