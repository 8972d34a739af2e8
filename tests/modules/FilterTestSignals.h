#pragma once

#include <cmath>
#include <functional>

// Steady-state response of a sample-by-sample system to a sine: the complex gain from
// projecting the output on sine and cosine over whole periods after a settling time.
struct FilterTestResponse
{
    double gain = 0.0;
    double phase = 0.0;
};

inline FilterTestResponse measureSine(const std::function<double(double)>& system, double freq, double fs,
                                      double amplitude, double settleSeconds = 0.25)
{
    const double w = 2.0 * M_PI * freq / fs;
    const long settle = static_cast<long>(settleSeconds * fs);
    const long period = static_cast<long>(std::ceil(fs / freq));
    long cycles = static_cast<long>(std::ceil(0.02 * freq));
    if (cycles < 4) cycles = 4;
    const long measure = static_cast<long>(std::floor(cycles * fs / freq));
    (void)period;
    double si = 0.0, co = 0.0;
    for (long n = 0; n < settle + measure; ++n)
    {
        const double y = system(amplitude * std::sin(w * static_cast<double>(n)));
        if (n >= settle)
        {
            si += y * std::sin(w * static_cast<double>(n));
            co += y * std::cos(w * static_cast<double>(n));
        }
    }
    FilterTestResponse r;
    r.gain = 2.0 * std::sqrt(si * si + co * co) / (amplitude * static_cast<double>(measure));
    r.phase = std::atan2(co, si);
    return r;
}

inline double toDb(double g)
{
    return 20.0 * std::log10(g > 1e-30 ? g : 1e-30);
}

// Frequency of a steady oscillation from its rising zero crossings, interpolated linearly.
inline double measureOscillation(const float* y, long count, double fs)
{
    double first = -1.0, last = -1.0;
    long crossings = 0;
    for (long n = 1; n < count; ++n)
    {
        if (y[n - 1] < 0.0f && y[n] >= 0.0f)
        {
            const double t = static_cast<double>(n - 1) + y[n - 1] / static_cast<double>(y[n - 1] - y[n]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    if (crossings < 1) return 0.0;
    return fs * static_cast<double>(crossings) / (last - first);
}
