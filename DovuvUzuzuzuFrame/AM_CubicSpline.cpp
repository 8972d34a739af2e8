/*
 * Hashes a text into a 64-bit seed by xorshift steps and, separately, fits and samples a cubic
 * spline. build solves for the quadratic coefficients in a forward and a backward sweep, then
 * stores one polynomial per interval. value reads those segments and answers 0 while there are
 * none; resample, given enough points, replaces them with its own curve.
 */
#include "DovuvUzuzuzuFrame/AM_CubicSpline.h"

#include <cmath>

void seedFromString(std::uint64_t& seed, std::string_view text)
{
    std::uint64_t state = 0x5ea2afbc;
    seed = state;
    for (auto it = text.rbegin(); it != text.rend(); ++it)
    {
        // The byte is widened unsigned, so 0xE9 enters as 233 whether char is signed or not.
        const auto c = static_cast<std::uint64_t>(static_cast<std::uint8_t>(static_cast<signed char>(*it)));
        std::uint64_t x = state ^ (c << 56);
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        state = x;
        seed = state;
    }
}

void AM_CubicSpline::build(const std::vector<Point>& p)
{
    segments_.clear();
    if (p.size() < 2)
        return;
    const std::size_t n = p.size() - 1;
    std::vector<float> h(n), l(n + 1), mu(n + 1), z(n + 1), c(n + 1);
    for (std::size_t i = 0; i < n; ++i)
        h[i] = p[i + 1].first - p[i].first;
    l[0] = 1.0f;
    mu[0] = 0.0f;
    z[0] = 0.0f;
    for (std::size_t i = 1; i < n; ++i)
    {
        l[i] = 2.0f * (p[i + 1].first - p[i - 1].first) - h[i - 1] * mu[i - 1];
        mu[i] = l[i] != 0.0f ? h[i] / l[i] : 0.0f;
        const float alpha = (h[i] != 0.0f && h[i - 1] != 0.0f)
                                ? 3.0f * (p[i + 1].second - p[i].second) / h[i] -
                                      3.0f * (p[i].second - p[i - 1].second) / h[i - 1]
                                : 0.0f;
        z[i] = l[i] != 0.0f ? (alpha - h[i - 1] * z[i - 1]) / l[i] : 0.0f;
    }
    c[n] = 0.0f;
    segments_.resize(n);
    for (std::size_t j = n; j-- > 0;)
    {
        // Each c needs its right neighbour, hence the walk down from c[n] = 0.
        c[j] = z[j] - mu[j] * c[j + 1];
        float b = 0.0f, d = 0.0f;
        // Points sharing an x give h = 0; b and d then stay 0 instead of dividing by it.
        if (h[j] != 0.0f)
        {
            b = (p[j + 1].second - p[j].second) / h[j] - (2.0f * c[j] + c[j + 1]) * h[j] / 3.0f;
            d = (c[j + 1] - c[j]) / (3.0f * h[j]);
        }
        segments_[j] = Segment{p[j].first, p[j].second, b, c[j], d};
    }
}

float AM_CubicSpline::value(float t) const
{
    if (segments_.empty())
        return 0.0f;
    std::size_t i = 0;
    while (i < segments_.size() && segments_[i].x < t)
        ++i;
    // Past the last start the final segment extrapolates. With starts 0 and 1, t = 1 stops at i =
    // 1 and steps back to segment 0, evaluated at u = 1.
    if (i == segments_.size())
        i = segments_.size() - 1;
    else if (i > 0)
        --i;
    const Segment& s = segments_[i];
    const float u = t - s.x;
    return s.a + s.b * u + s.c * u * u + s.d * u * u * u;
}

void AM_CubicSpline::resample(const std::vector<Point>& in, std::vector<Point>& out)
{
    // `in` must be a different vector from `out`, which is emptied before `in` is read.
    out.clear();
    if (in.size() < 3)
        return;
    build(in);
    out.push_back(in.front());
    const float last = in.back().first;
    for (float k = std::trunc(in.front().first); k < last; k += 1.0f)
        out.emplace_back(k, value(k));
    out.push_back(in.back());
}
