#include "modules/VariClip.h"

#include <cmath>

void ADAA2::reset()
{
    x1 = 0.0;
    x2 = 0.0;
    P = 0.0;
    D = 0.0;
}

double ADAA2::process(double x)
{
    return step(
        x, [this](double v) { return evalF(v); }, [this](double v) { return evalF1(v); },
        [this](double v) { return evalF2(v); });
}

namespace
{
inline double signOf(double x)
{
    return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
}
} // namespace

double VariClip<ADAA2>::f(double x)
{
    const double c = threshold;
    if (std::fabs(x) <= c) return x;
    const double b = signOf(x) * c;
    const double d = x - b;
    const double d2 = d * d;
    return b + d * (d2 + 27.0) / (9.0 * d2 + 27.0);
}

double VariClip<ADAA2>::F1(double x)
{
    const double c = threshold;
    if (std::fabs(x) <= c) return 0.5 * x * x;
    const double b = signOf(x) * c;
    const double d = x - b;
    const double d2 = d * d;
    return (24.0 * std::log(d2 + 3.0) + d2) / 18.0 + b * x - kF1Offset - 0.5 * c * c;
}

double VariClip<ADAA2>::F2(double x)
{
    const double c = threshold;
    if (std::fabs(x) <= c) return x * x * x / 6.0;
    const double u = std::fabs(x);
    const double d = u - c;
    const double d2 = d * d;
    const double body = c * u * u * 0.5 + (4.0 / 3.0) * d * std::log(d2 + 3.0) + d2 * d / 54.0 -
                        (8.0 / 3.0) * d + kAtanScale * clipAtan(d / kSqrt3) - (0.5 * c * c + kF1Offset) * u +
                        c * c * c / 6.0 + kF1Offset * c;
    return signOf(x) * body;
}
