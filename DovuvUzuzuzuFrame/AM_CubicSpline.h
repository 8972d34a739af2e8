#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// A 64-bit seed for random generators from a fixed text: modules that need repeatable
// randomness per purpose seed from names. The last character is mixed in first.
void seedFromString(std::uint64_t& seed, std::string_view text);

// Natural cubic spline (second derivative 0 at both ends) through a list of points, in
// single precision, resampled at whole-number positions for the spline EQ editor.
class AM_CubicSpline
{
public:
    using Point = std::pair<float, float>;

    struct Segment
    {
        float x, a, b, c, d;
    };

    // Replaces the segments by the spline through `points` (at least two, x ascending).
    void build(const std::vector<Point>& points);
    // Value at t: the segment found by a linear search from the start.
    float value(float t) const;
    // Clears `out` and, for three or more input points, fills it with the first point,
    // the spline at every whole number from the first x's integer part below the last x,
    // and the last point.
    void resample(const std::vector<Point>& in, std::vector<Point>& out);

    const std::vector<Segment>& segments() const { return segments_; }

private:
    std::vector<Segment> segments_;
};
