#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Measurements of rendered audio shared by the engine and plug-in tests.
namespace SignalMeasure
{
// The fundamental of x[begin, end) by autocorrelation: the shortest lag whose correlation
// comes within 10 % of the best one in 50..2000 Hz, refined by a parabola. A filtered saw
// crosses zero more than twice a period, so zero crossings would overstate its pitch.
inline double fundamental(const std::vector<float>& x, std::size_t begin, std::size_t end, double rate)
{
    end = std::min(end, x.size());
    const auto minLag = static_cast<std::size_t>(rate / 2000.0);
    const auto maxLag = static_cast<std::size_t>(rate / 50.0);
    std::vector<double> r(maxLag + 2, 0.0);
    for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag)
        for (std::size_t k = begin; k + lag < end; ++k)
            r[lag] += static_cast<double>(x[k]) * x[k + lag];
    double best = 0.0;
    for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag)
        best = std::max(best, r[lag]);
    for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag)
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
        {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double d = a - 2.0 * b + c;
            return rate / (static_cast<double>(lag) + (d != 0.0 ? 0.5 * (a - c) / d : 0.0));
        }
    return 0.0;
}
} // namespace SignalMeasure
