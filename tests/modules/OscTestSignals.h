#pragma once

// Measurements shared by the oscillator tests: spectra with a window whose side lobes lie
// far below the levels we check, frequency by interpolated zero crossings, and a log
// capture.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_FFT.h"
#include "tests/support/LogCapture.h"

namespace osc_test
{

constexpr int kFftCode = 14;
constexpr int kFftSize = 1 << kFftCode;

// Magnitudes (linear, bins 0 .. N/2-1) of a signal under a 7-term Blackman-Harris window
// (side lobes near -180 dB, main lobe +-7 bins).
inline std::vector<double> spectrum(const std::vector<float>& x)
{
    static const double c[7] = {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                                0.01081174209837, 0.00077658482522, 0.00001388721735};
    std::vector<float> in(kFftSize), out(kFftSize);
    for (int n = 0; n < kFftSize; ++n)
    {
        const double t = 2.0 * M_PI * n / kFftSize;
        double w = 0.0;
        for (int k = 0; k < 7; ++k)
            w += (k % 2 ? -1.0 : 1.0) * c[k] * std::cos(k * t);
        in[static_cast<std::size_t>(n)] = static_cast<float>(w * x[static_cast<std::size_t>(n)]);
    }
    static const AM_FFT& fft = []() -> const AM_FFT&
    {
        static AM_FFT f;
        f.reserveScratch();
        return f;
    }();
    fft.forward(kFftCode, in.data(), out.data());
    std::vector<double> mag(kFftSize / 2);
    mag[0] = std::fabs(out[0]);
    for (int k = 1; k < kFftSize / 2; ++k)
    {
        const double re = out[static_cast<std::size_t>(k)];
        const double im = out[static_cast<std::size_t>(kFftSize / 2 + k)];
        mag[static_cast<std::size_t>(k)] = std::sqrt(re * re + im * im);
    }
    return mag;
}

struct AliasReport
{
    double fundamentalDb = 0.0; // the fundamental's level
    double worstAliasDb = 0.0;  // the strongest other component below the limit, relative to it
    double worstAliasHz = 0.0;
};

// Everything between 20 Hz and `limitHz` that is not the signal's own harmonics (or DC)
// counts as alias.
inline AliasReport aliasReport(const std::vector<float>& x, double f0, double fs, double limitHz)
{
    const std::vector<double> mag = spectrum(x);
    const double binHz = fs / kFftSize;
    const int guard = 12;
    AliasReport r;
    const int b0 = static_cast<int>(std::lround(f0 / binHz));
    double fundamental = 0.0;
    for (int k = b0 - guard; k <= b0 + guard; ++k)
        fundamental = std::max(fundamental, mag[static_cast<std::size_t>(k)]);
    double worst = 1e-30;
    for (int k = guard; k < kFftSize / 2 && k * binHz < limitHz; ++k)
    {
        const double hz = k * binHz;
        const double nearest = std::round(hz / f0) * f0;
        if (nearest > 0.0 && std::fabs(hz - nearest) <= guard * binHz) continue;
        if (mag[static_cast<std::size_t>(k)] > worst)
        {
            worst = mag[static_cast<std::size_t>(k)];
            r.worstAliasHz = hz;
        }
    }
    r.fundamentalDb = 20.0 * std::log10(fundamental);
    r.worstAliasDb = 20.0 * std::log10(worst / fundamental);
    return r;
}

// Mean frequency from the first to the last rising zero crossing, each placed by linear
// interpolation between the samples around it.
inline double zeroCrossingFrequency(const std::vector<float>& x, double fs, std::size_t skip = 0)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t n = skip + 1; n < x.size(); ++n)
    {
        const double a = x[n - 1], b = x[n];
        if (a < 0.0 && b >= 0.0)
        {
            const double t = static_cast<double>(n - 1) + a / (a - b);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? fs * crossings / (last - first) : 0.0;
}

inline double cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

inline double rms(const std::vector<float>& x, std::size_t from = 0)
{
    double s = 0.0;
    for (std::size_t n = from; n < x.size(); ++n)
        s += static_cast<double>(x[n]) * x[n];
    return std::sqrt(s / static_cast<double>(x.size() - from));
}

// Debug-log lines written while it lives; count() takes lines that contain the text.
class LogCapture : public TestLogCapture
{
public:
    int count(const std::string& text) const { return countContaining(text); }
};

} // namespace osc_test
