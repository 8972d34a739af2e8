#pragma once

#include "wavetable/WaveEigen.h"
#include "wavetable/WaveFFT.h"

#include <cstdint>
#include <utility>

namespace WaveAnalysis
{
// The fundamental of a short window by the YIN method: difference function (from one
// autocorrelation through the FFT), cumulative mean normalised difference, a ladder of
// absolute thresholds from 0.1 up to 0.45, and a parabola through the difference function
// around the accepted lag. Answers (frequency in Hz, period in samples), the period
// fractional; (0, 0) when no threshold finds a dip. A window of zeros answers (0, 0) and says
// so on the standard output. An empty window fails with Eigen's index assertion.
std::pair<double, double> detectPitchYin(WaveFFT& fft, const Vector& window, double fmin, std::uint32_t Fs);
} // namespace WaveAnalysis
