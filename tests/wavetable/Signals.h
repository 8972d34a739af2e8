#pragma once

// Test signals for the wave analysis, synthesised so that their pitch is known exactly.

#include "wavetable/WaveEigen.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace TestSignals
{
constexpr double kRate = 44100.0;

inline std::vector<double> sine(double hz, std::size_t n, double amplitude = 1.0, double rate = kRate)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate + 0.3);
    return x;
}

// Band-limited: every harmonic below Nyquist at 1/k, so the period is exact and nothing aliases.
inline std::vector<double> saw(double hz, std::size_t n, double amplitude = 1.0, double rate = kRate)
{
    std::vector<double> x(n, 0.0);
    const int harmonics = static_cast<int>(rate / 2.0 / hz);
    for (int k = 1; k <= harmonics; ++k)
        for (std::size_t i = 0; i < n; ++i)
            x[i] += amplitude * 0.6 *
                    std::sin(2.0 * std::numbers::pi * k * hz * static_cast<double>(i) / rate) / k;
    return x;
}

// Frequency gliding exponentially from f0 to f1 over the n samples.
inline std::vector<double> chirp(double f0, double f1, std::size_t n, double rate = kRate)
{
    std::vector<double> x(n);
    const double k = std::log(f1 / f0) / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double phase =
            2.0 * std::numbers::pi * f0 * (std::exp(k * static_cast<double>(i)) - 1.0) / k / rate;
        x[i] = std::sin(phase);
    }
    return x;
}

// Instantaneous frequency of chirp() at sample i.
inline double chirpHz(double f0, double f1, std::size_t n, double i)
{
    return f0 * std::exp(std::log(f1 / f0) * i / static_cast<double>(n));
}

// Deterministic white noise in -1..1.
inline std::vector<double> noise(std::size_t n, std::uint32_t seed = 1)
{
    std::vector<double> x(n);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<double>(seed >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
    return x;
}

// Silence with a click at the start and one at the end (which trimming removes).
inline std::vector<double> clickedSilence(std::size_t n)
{
    std::vector<double> x(n, 0.0);
    x.front() = 1.0;
    x.back() = 1.0;
    return x;
}

inline WaveAnalysis::Vector toVector(const std::vector<double>& x)
{
    return Eigen::Map<const WaveAnalysis::Vector>(x.data(), static_cast<Eigen::Index>(x.size()));
}

inline std::vector<double> concat(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace TestSignals
