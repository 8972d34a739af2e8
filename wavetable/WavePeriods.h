#pragma once

#include "wavetable/WaveEigen.h"
#include "wavetable/WaveFFT.h"
#include "wavetable/WaveSpectra.h"

#include <cstdint>
#include <vector>

namespace WaveAnalysis
{
struct Segmentation
{
    std::vector<Period> periods; // in time order
    std::vector<bool> voiced;    // one flag a period: a pitch was found for it
};

// Cuts a signal into consecutive single cycles. It walks through the signal with a running
// period estimate, detects the pitch of the next three and a half periods, appends two
// periods a pass and (with a tolerance above 0) slides each new pair to where it correlates
// best with the period before it, searching +-tolerance of a period. Where no pitch is found
// the periods are 2048 samples at first, then as long as the last one. Up to three periods
// of the last length cover the end. Finally each boundary is moved (ends forward, starts
// back) to a sample close to the period's first one, so that the cycles loop without a step;
// neighbours may overlap after that. An end moved to the last sample is stored one past the
// signal, which the spectra then refuse with Eigen's block assertion.
Segmentation segmentPeriods(WaveFFT& fft, const Vector& signal, std::uint32_t Fs, double tolerance);
} // namespace WaveAnalysis
