/*
 * Turns note number, quality and dB gain into the coefficients step() reads. process() derives A
 * and g, then setResponse() fills in the rest without touching the integrator states. A new sample
 * rate reaches the coefficients only at the next process().
 */
#include "DovuvUzuzuzuFrame/WaveScriptFilter.h"

#include <cmath>

void WaveScriptFilter::process(WaveScriptFilter& filter, int response, float& pitch, float& quality,
                               float& gainDb)
{
    // 10^(gain/40) as 2^y with a sixth-order polynomial on the rounded-off fraction.
    const float y = gainDb * 0.025f * 3.32192809f;
    // Rounding to nearest keeps f within half of zero, where the polynomial fits: 40 dB gives y =
    // 3.32, n = 3, p = 1.25, A = 10.
    const float n = std::nearbyint(y);
    const float f = y - n;
    const float p =
        1.0f + f * (0.6931474f +
                    f * (0.2402261f +
                         f * (0.05549273f + f * (0.009671111f + f * (0.001243358f + f * 0.0002192607f)))));
    const float A = std::ldexp(p, static_cast<int>(n));
    gainDb = A;

    const double x = (static_cast<double>(filter.pitchOffset) + static_cast<double>(pitch)) * 0.01;
    const double x2 = x * x;
    // Approximates tan(pi * cutoff / rate): at 44100 Hz, note 69 gives x = 0.81 and g = 0.0314.
    const double g = (x2 + 0.2226353671 * x + 0.671130368) * 0.04281190807 *
                     (x2 + 0.8280682254 * x + 0.2399075636) /
                     ((x2 - 2.694492594 * x + 2.276450852) * (x - 6.812407585) * (x - 1.52631795));
    filter.g = static_cast<float>(g);
    setResponse(filter, response, filter.g, quality, A);
}

void WaveScriptFilter::setResponse(WaveScriptFilter& filter, int response, float g, float quality, float A)
{
    // Set before the switch because the high-pass mix reads it; quality must be nonzero.
    filter.k = 1.0f / quality;
    switch (response)
    {
    case kBandpass:
        filter.m0 = 0.0f;
        filter.m1 = A;
        filter.m2 = 0.0f;
        break;
    case kHighpass:
        filter.m0 = A;
        filter.m1 = -filter.k * A;
        filter.m2 = -A;
        break;
    // Low-pass, and any value outside the enum.
    default:
        filter.m0 = 0.0f;
        filter.m1 = 0.0f;
        filter.m2 = A;
        break;
    }
    filter.a1 = 1.0f / (1.0f + g * (g + filter.k));
    filter.a2 = g * filter.a1;
    filter.a3 = g * filter.a2;
}

void WaveScriptFilter::setSampleRate(float rate)
{
    sampleRate = rate;
    samplePeriod = 1.0f / rate;
    pitchOffset = -12.0f * std::log2(rate / 88200.0f);
}
