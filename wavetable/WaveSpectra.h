#pragma once

#include "wavetable/WaveEigen.h"
#include "wavetable/WaveFFT.h"

#include <cstdint>
#include <utility>
#include <vector>

// The numerical tools under the wave analysis: the Hann window, band-limited resampling of a
// period to another length, the magnitude spectrum of every period, and per-bin loudness
// weights from an A-weighting table. Everything is double precision.
namespace WaveAnalysis
{
using Period = std::pair<std::uint64_t, std::uint64_t>; // start inclusive, end exclusive

// Symmetric window sin(pi i / (L - 1))^2. A one-point window is {1}: such a period keeps its
// one sample instead of dividing by zero.
Vector hannWindow(Eigen::Index length);

// Fourier resampling of x to `length` samples (zero-padding or truncating the two-sided
// spectrum), exact for a band-limited periodic sequence; the same length returns x.
Vector resampleFourier(WaveFFT& fft, const Vector& x, Eigen::Index length);

// One column per period, `bins` rows: the magnitudes of bins 0 .. bins-1 of the period
// windowed into 2*bins samples (resampled to that length when longer), each column divided
// by its largest value, and nothing below 1e-7, so that ratios of entries stay finite. A
// period that is all zeros has no largest value and stays at that floor. A period reaching
// past the signal fails with Eigen's block assertion.
Matrix periodSpectra(WaveFFT& fft, const Vector& signal, const std::vector<Period>& periods,
                     std::uint32_t bins);

// The loudness of every bin: each row of the weighting table spreads its power gain evenly
// over the bins between its lower and upper edge. A bin above the table's last edge (rates
// above about 215 kHz) fails with Eigen's index assertion.
Vector get_AWeights(std::uint32_t bins, std::uint32_t sampleRate);

// The weighting table: centre frequencies in hertz and weights in decibels.
constexpr int kLoudnessRows = 37;
extern const double kLoudnessHz[kLoudnessRows];
extern const double kLoudnessDb[kLoudnessRows];
} // namespace WaveAnalysis
