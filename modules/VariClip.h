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

#include "modules/ClipMath.h"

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

    // The anti-aliasing history, for clippers that step side by side in register lanes.
    ClipMath::History<double> history() const { return {x1, x2, P, D}; }
    void setHistory(const ClipMath::History<double>& h)
    {
        x1 = h.x1;
        x2 = h.x2;
        P = h.P;
        D = h.D;
    }

protected:
    // The algorithm of process over any f, F1 and F2: the final clipper passes its own
    // functions, so the voice's two clippers per oversampled sample skip the virtual calls.
    template <class Fn, class Fn1, class Fn2>
    double step(double x, Fn&& fn, Fn1&& fn1, Fn2&& fn2)
    {
        const double g = fn2(x);
        const double a1 = x - x1, a2 = x - x2;
        const bool close1 = std::fabs(a1) < kMinStep, close2 = std::fabs(a2) < kMinStep;
        double y;
        if (!close1 && !close2)
        {
            // The two quotients share one division (ClipMath::antialiasedStepFrom).
            const double r = 1.0 / (a1 * a2);
            const double dn = (g - P) * a2 * r;
            y = 2.0 * a1 * r * (dn - D);
            D = dn;
        }
        else
        {
            const double dn = close1 ? fn1((x1 + x) * 0.5) : (g - P) / a1;
            if (close2)
            {
                const double m = (x2 + x) * 0.5;
                y = fn((m + x) * 0.5);
            }
            else
                y = 2.0 / a2 * (dn - D);
            D = dn;
        }
        P = g;
        x2 = x1;
        x1 = x;
        return y;
    }

    double x1 = 0.0; // previous input
    double x2 = 0.0; // input before that
    double P = 0.0;  // F2 of the previous input
    double D = 0.0;  // previous first divided difference
};

// The clipper's arc tangent and logarithm on one double (ClipMath has the forms and their
// accuracy); the second antiderivative needs both for every oversampled sample in its
// bending range, where the library calls were a large part of the clipper's cost.
inline double clipAtan(double x)
{
    return ClipMath::atanOf(x);
}

inline double clipLog(double x)
{
    return ClipMath::logOf(x);
}

template <class Antialiasing>
class VariClip;

// Linear up to the threshold c, then bending smoothly towards a slope of 1/9.
template <>
class VariClip<ADAA2> final : public BaseNL, public ADAA2
{
public:
    static constexpr double kF1Offset = ClipMath::kF1Offset;
    static constexpr double kAtanScale = ClipMath::kAtanScale;
    static constexpr double kSqrt3 = ClipMath::kSqrt3;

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
