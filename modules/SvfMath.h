#pragma once

// The polynomial and rational stand-ins for exp, tanh, tan and 2^x that the voice filters
// run per lane and per Newton iteration. They are written as plain inline scalar code so
// the lane loops of the filter cores vectorise; none of them calls the C library.

#include <bit>
#include <cmath>
#include <cstdint>

// mulAdd, mulSub and negMulAdd, for scalars as for registers, are Simd.h's.
#include "simd/Simd.h"

namespace SvfMath
{

inline constexpr float kRoundMagic = Simd::kRoundMagic;

// 2^w for the filters' exponentials: fourth-order polynomial on the fraction, the integer
// part added to the exponent field. Arguments are held inside the normal float range so
// that the exponent field cannot wrap into the sign bit.
inline float fastExp2(float w)
{
    return Simd::fastExp2(w);
}

// exp(z) = 2^(z log2 e).
inline float fastExp(float z)
{
    return Simd::fastExp(z);
}

// Double form of the network's exponential: floor for the integer part, the fraction's
// polynomial held below 2 so the exponent never carries.
inline double fastExpD(double z)
{
    double w = z * 1.4426950408889634;
    w = w < -1022.0 ? -1022.0 : (w > 1023.0 ? 1023.0 : w);
    const double fl = std::floor(w);
    const double f = w - fl;
    double p = (((0.013696280528407528 * f + 0.05175391331182067) * f + 0.2415454936200987) * f +
                0.6930043125396731) *
                   f +
               1.0;
    p = p < 1.99999999999 ? p : 1.99999999999;
    const auto n = static_cast<std::int64_t>(fl);
    return std::bit_cast<double>(std::bit_cast<std::int64_t>(p) + n * (std::int64_t{1} << 52));
}

// The cubic 2^x of the framework's decibel conversion (no range guard: callers pass
// musical ranges).
inline float exp2Cubic(float x)
{
    return Simd::exp2Cubic(x);
}

// Decibels to a linear gain; silence below -120 dB.
inline float dbToGain(float db)
{
    if (db < -120.0f) return 0.0f;
    return exp2Cubic(0.166796193f * db);
}

// tanh of the state-variable cores: q / sqrt(q^2 + 1) over a fifth-order odd polynomial.
inline float fastTanhSvf(float v)
{
    const float v2 = v * v;
    const float q = v * (1.0f + v2 * (0.16489087f + v2 * 0.00985467993f));
    return q / std::sqrt(q * q + 1.0f);
}

// tanh of the Newton network and of the LP+HP feedback path (seventh-order polynomial).
inline float fastTanhNet(float v)
{
    const float v2 = v * v;
    const float q = v * (0.99997288f + v2 * (0.166796193f + v2 * (0.00820550136f + v2 * 0.000234439343f)));
    return q / std::sqrt(q * q + 1.0f);
}

inline double fastTanhNet(double v)
{
    const double v2 = v * v;
    const double q = v * (0.999972863 + v2 * (0.166796193 + v2 * (0.008205501647 + v2 * 0.0002344393379)));
    return q / std::sqrt(q * q + 1.0);
}

// tan(pi f / fs) of a note: e = (note + offset) * 0.01 with offset = -12 log2(fs / 88200).
inline float noteToGain(float e)
{
    const float e2 = e * e;
    return 0.0428119078f * (e2 + 0.222635373f * e + 0.671130359f) * (e2 + 0.828068197f * e + 0.239907563f) /
           ((e2 - 2.69449258f * e + 2.27645087f) * (e - 6.81240749f) * (e - 1.52631795f));
}

// The highest note noteToGain is asked for, on its 88200 Hz reference: the cutoff ceiling
// of 160 at 44.1 kHz four times oversampled. The rational form has a pole near 152.6, so at
// lower oversampled rates (whose offset is above -12) the ceiling must come down with the
// rate, or the gain turns negative and the filter runs away.
inline constexpr float kHighestReferenceNote = 148.0f;

// The tangent gain of a cutoff note at the rate of `offset` (see noteOffsetForRate).
inline float noteToGainAtRate(float note, float offset)
{
    const float e = note + offset;
    return noteToGain((e < kHighestReferenceNote ? e : kHighestReferenceNote) * 0.01f);
}

// tan(X) on 0 .. 0.4 pi.
template <class T>
inline T tanApprox(T x)
{
    return T(0.719752312) * x * (x + T(3.48281765)) * (x - T(3.15879965)) * (x - T(16.5881672)) /
           ((x + T(9.96000099)) * (x + T(1.57661855)) * (x - T(1.57079697)) * (x - T(5.32510662)));
}

// The note offset that maps a sample rate onto the 88200 Hz reference of noteToGain.
inline float noteOffsetForRate(float fs)
{
    return 69.0f - (12.0f * (std::log(440.0f * fs / 88200.0f) - std::log(440.0f)) / std::log(2.0f) + 69.0f);
}

} // namespace SvfMath
