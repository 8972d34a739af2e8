/*
 * Numeric helpers for spectrum work: conversion between split frames and polar form, decibels to
 * gain, analysis windows and a segment intersection. In the frames, the first half holds the sine
 * parts and the second half the cosine parts of the bins, so vectorSinCos undoes
 * magnitudePhaseSpectrum1024. The windows are checked once during static initialization, where a
 * failure is logged and loading goes on.
 */
#include "DovuvUzuzuzuFrame/AM_SpectrumHelpers.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr float kPi = 3.14159265358979f;

// Single-precision sine and cosine by the classic minimax polynomials over a quarter
// period; good to a few ulp for the phases a spectrum holds.
void sinCos(float p, float& s, float& c)
{
    const float a = std::fabs(p);
    std::int32_t j = static_cast<std::int32_t>(a * (4.0f / kPi));
    // Rounds the octant up to an even one, which leaves a remainder within about a quarter of pi.
    // For p = 2, j is 2 and r about 0.429; the polynomials swap roles, giving sine 0.909 and
    // cosine -0.416.
    j = (j + 1) & ~1;
    const float jf = static_cast<float>(j);
    // A quarter of pi is subtracted in three parts, largest first, so the remainder keeps digits
    // that one rounded product would lose.
    const float r = ((a - jf * 0.78515625f) - jf * 2.4187564849853515625e-4f) - jf * 3.77489497744594108e-8f;
    const float z = r * r;
    const float cp =
        1.0f - z * 0.5f +
        z * z * ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f);
    const float sp = r + r * z * ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f);
    float sv = (j & 2) ? cp : sp;
    float cv = (j & 2) ? sp : cp;
    // The sine flips for the lower half circle or for a negative phase; when both hold, the flips
    // cancel. The cosine ignores the sign of p.
    if (((j & 4) != 0) != (p < 0.0f)) sv = -sv;
    if (((j - 2) & 4) == 0) cv = -cv;
    s = sv;
    c = cv;
}
} // namespace

void magnitudePhaseSpectrum1024(float* magnitudes, float* phases, const float* frame)
{
    magnitudes[0] = std::fabs(frame[0]);
    // Bin 0 has no cosine part, so its sign goes into the phase: plus or minus half pi, whose sine
    // is 1 or -1, restores frame[0].
    phases[0] = frame[0] >= 0.0f ? kPi / 2 : -kPi / 2;
    for (int k = 1; k < 1024; ++k)
    {
        const float a = frame[k];
        const float b = frame[k + 1024];
        magnitudes[k] = std::sqrt(a * a + b * b);
        phases[k] = magnitudes[k] == 0.0f ? 0.0f : std::atan2(a, b);
    }
}

// Rebuilds 2048 floats from 1024 bins. The amplitudes must not overlap the frame, because the
// first loop fills it before they are read.
void vectorSinCos(float* frame, const float* amplitudes, const float* phases)
{
    for (int k = 0; k < 1024; ++k)
    {
        float s, c;
        sinCos(phases[k], s, c);
        frame[k] = s;
        frame[k + 1024] = c;
    }
    for (int k = 0; k < 1024; ++k)
    {
        frame[k] *= amplitudes[k];
        frame[k + 1024] *= amplitudes[k];
    }
    // Bin 0 is purely a sine part; this removes the small rest that the cosine of a rounded half
    // pi leaves.
    frame[1024] = 0.0f;
}

float fastDbToLinear(float dB)
{
    // Expresses the gain as a power of two: 6 dB gives y of about 0.997, so n is 1, f about -0.003
    // and the result about 1.995.
    const float y = dB * 0.115129255f / 0.69314718f;
    const float n = std::nearbyint(y);
    const float f = y - n;
    const float poly = 1.0f + f * (0.6930043f + f * (0.2415455f + f * (0.05175391f + f * 0.01369628f)));
    // The limits keep the integer conversion in range, yet lie beyond what a float can hold, so
    // extreme inputs still end at infinity or zero.
    return std::ldexp(poly, static_cast<int>(std::fmax(std::fmin(n, 200.0f), -200.0f)));
}

namespace AM_math
{
// x runs from 0 to 1 across the window. At 0.5 the cosines alternate between -1 and 1, so the
// centre equals the plain sum of the coefficients, which must be 1 to pass checkWindowSymmetry.
double window_cosineSum(double x, double a0, double a1, double a2, double a3, double a4)
{
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kFourPi = 12.566370614359172;
    constexpr double kSixPi = 18.84955592153876;
    constexpr double kEightPi = 25.132741228718345;
    return a0 - a1 * std::cos(x * kTwoPi) + a2 * std::cos(x * kFourPi) - a3 * std::cos(x * kSixPi) +
           a4 * std::cos(x * kEightPi);
}

double window_hann(double x)
{
    return (1.0 - std::cos(x * 6.283185307179586)) * 0.5;
}
double window_hamming(double x)
{
    return 0.54 - 0.46 * std::cos(x * 6.283185307179586);
}
double window_blackman(double x)
{
    return 0.42 - 0.5 * std::cos(x * 6.283185307179586) + 0.08 * std::cos(x * 12.566370614359172);
}
double window_nuttall(double x)
{
    return window_cosineSum(x, 0.355768, 0.487396, 0.144232, 0.012604, 0.0);
}
double window_blackmann_nuttall(double x)
{
    return window_cosineSum(x, 0.3635819, 0.4891775, 0.1365995, 0.0106411, 0.0);
}
double window_blackmann_harris(double x)
{
    return window_cosineSum(x, 0.35875, 0.48829, 0.14128, 0.01168, 0.0);
}
double window_flatTop(double x)
{
    // The centre sum (1/4.636), once per process; a local static is safe against a
    // concurrent first call.
    static const double norm =
        1.0 / (1.0 - 1.93 * std::cos(3.141592653589793) + 1.29 * std::cos(6.283185307179586) -
               0.388 * std::cos(9.42477796076938) + 0.028 * std::cos(12.566370614359172));
    return window_cosineSum(x, 1.0, 1.93, 1.29, 0.388, 0.028) * norm;
}
} // namespace AM_math

bool checkWindowSymmetry(WindowFunction window)
{
    // A null window is checked as the Hann window.
    if (!window) window = AM_math::window_hann;
    float w[201];
    for (int i = 0; i <= 200; ++i)
        w[i] = static_cast<float>(window(i / 200.0));
    // The negated comparison also catches NaN, which a plain "greater or equal" test would let
    // through.
    if (!(std::fabs(w[100] - 1.0f) < 1e-7f))
    {
        AM_STD::logPrintf("Window center not 1, but %.10f instead", static_cast<double>(w[100]));
        return false;
    }
    for (int j = 0; j < 100; ++j)
        if (!(std::fabs(w[j] - w[200 - j]) < 1e-7f))
        {
            AM_STD::logPrintf("Window not symmetric - pos %d is %.7f vs %.7f", j, static_cast<double>(w[j]),
                              static_cast<double>(w[200 - j]));
            return false;
        }
    return true;
}

const NamedWindow kAnalysisWindows[7] = {
    {AM_math::window_hann, "AM_math::window_hann"},
    {AM_math::window_hamming, "AM_math::window_hamming"},
    {AM_math::window_blackman, "AM_math::window_blackman"},
    {AM_math::window_nuttall, "AM_math::window_nuttall"},
    {AM_math::window_blackmann_nuttall, "AM_math::window_blackmann_nuttall"},
    {AM_math::window_blackmann_harris, "AM_math::window_blackmann_harris"},
    {AM_math::window_flatTop, "AM_math::window_flatTop"},
};

// Stops at the first broken window and returns its index, or -1 if none fails.
int checkWindowFunctions(const NamedWindow* windows, int count)
{
    for (int i = 0; i < count; ++i)
        if (!checkWindowSymmetry(windows[i].window))
        {
            AM_STD::logPrintf("ALERT: %s window broken", windows[i].name);
            return i;
        }
    return -1;
}

namespace
{
// The library checks its windows once while it loads; a failure only writes its lines.
const int windowCheckAtLoad = checkWindowFunctions(kAnalysisWindows, 7);
} // namespace

void magnitudeSpectrum(float* buffer, int n)
{
    const int h = n / 2;
    if (!buffer || h <= 0) return;
    // Clears the second part of bin 0, so its magnitude is that of buffer[0] alone.
    buffer[h] = 0.0f;
    // Works in place: writes stay below h and the second parts lie from h on. With n = 8, bin 1
    // combines buffer[1] and buffer[5].
    for (int k = 0; k < h; ++k)
        buffer[k] = buffer[k] * buffer[k] + buffer[k + h] * buffer[k + h];
    // Four lanes at a time, then the rest one by one: a count that is no multiple of four
    // (the data graph passes any) leaves no power unrooted.
    int k = 0;
    for (; k + 4 <= h; k += 4)
        for (int l = 0; l < 4; ++l)
            buffer[k + l] = std::sqrt(buffer[k + l]);
    for (; k < h; ++k)
        buffer[k] = std::sqrt(buffer[k]);
}

// Returns 1 with the crossing point, 0 with the origin if there is none, and 2 with the midpoint
// of p1-p2 if the three determinants all vanish. The segments (0,0)-(2,2) and (0,2)-(2,0) give den
// -8, t and u 0.5, and the point (1,1).
int segmentIntersection(SegmentPoint p1, SegmentPoint p2, SegmentPoint p3, SegmentPoint p4, SegmentPoint& out)
{
    const float d1x = p2.x - p1.x, d1y = p2.y - p1.y;
    const float d2x = p4.x - p3.x, d2y = p4.y - p3.y;
    const float den = d2y * d1x - d2x * d1y;
    const float nt = (p1.y - p3.y) * d2x - (p1.x - p3.x) * d2y;
    const float nu = (p1.y - p3.y) * d1x - (p1.x - p3.x) * d1y;
    if (std::fabs(nt) < 1e-5f && std::fabs(nu) < 1e-5f && std::fabs(den) < 1e-5f)
    {
        out = {(p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f};
        return 2;
    }
    out = {0.0f, 0.0f};
    // Parallel segments must leave before the division by den.
    if (std::fabs(den) < 1e-5f) return 0;
    const float t = nt / den, u = nu / den;
    // The end points count as part of the segments, so a mere touch is a hit.
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) return 0;
    out = {p1.x + t * d1x, p1.y + t * d1y};
    return 1;
}
