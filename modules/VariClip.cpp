#include "modules/VariClip.h"

#include <cmath>

// Here, apart from the register lanes' code (ClipLanes.cpp, FilterCoresAvx2.cpp), so that
// code reads the rows as memory.
constinit const ClipMath::ConstantRows ClipMath::kConstantRows{};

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

// The curve's functions live in ClipMath so the grouped filter's register lanes share them.
double VariClip<ADAA2>::f(double x)
{
    return ClipMath::curve(x, static_cast<double>(threshold));
}

double VariClip<ADAA2>::F1(double x)
{
    return ClipMath::firstAntiderivative(x, static_cast<double>(threshold));
}

double VariClip<ADAA2>::F2(double x)
{
    return ClipMath::secondAntiderivative(x, static_cast<double>(threshold));
}
