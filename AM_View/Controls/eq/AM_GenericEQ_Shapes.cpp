/*
 * Adds the outline of one filter band to a row of n curve points by changing their y values. The
 * shapes accumulate, so the caller sets the starting y values and may then apply several bands to
 * the same points. applyShape picks the function by kind; each one turns x, a and Q into index
 * bounds limited to 0 .. n and walks them with a smooth curve. The bounds serve as exclusive loop
 * ends, which is why n itself is allowed. Highpass and high shelf reuse the lowpass and low shelf
 * code through a mirrored index.
 */
#include "AM_View/Controls/eq/AM_GenericEQ_Shapes.h"

#include <algorithm>

#include "AM_View/Controls/eq/AM_GenericEQ_Layout.h"

namespace GenericEQShapes
{
namespace
{
constexpr float kPi = 3.14159265358979f;

std::int32_t limitIndex(std::int32_t i, std::int32_t n)
{
    return std::clamp(i, 0, n);
}

// The rise of a peak's flank, 0 at t = 0 and 1 at t = 1. A flank of the view's 301 points
// per design width runs t three times past that range, where the sine's polynomial grows
// without bound: outside it the flank stays at its end value.
float bump(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return 0.5f + 0.5f * fastSin(kPi * t * t - kPi * 0.5f);
}

// The rise of a shelf's slope, 0 at t = 0 and 1 at t = 1.
float shelf(float t)
{
    // No limit on t is needed here, because shelfShape only passes values above 0 and up to 1.
    return 0.5f + 0.5f * fastSin(kPi * (t * t + 2.0f * t) / 3.0f - kPi * 0.5f);
}

// Cubic from p0 at t = 0 to p1 at t = 1, with slopes m0 and m1 at those ends measured per unit of
// t.
float hermite(float t, float p0, float m0, float p1, float m1)
{
    const float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * m1;
}

struct PassBounds
{
    std::int32_t left, centre, right;
    float base, peak;
};

PassBounds passBounds(std::int32_t n, std::int32_t xc, float a, float q)
{
    PassBounds b{};
    // Higher Q draws both ends towards the centre. With n = 300, xc = 150 and Q 0 the bounds are
    // 60, 150 and 240.
    b.left = limitIndex(static_cast<std::int32_t>(0.26f * q) - static_cast<std::int32_t>(0.3f * n) + xc, n);
    b.centre = limitIndex(xc, n);
    b.right =
        limitIndex(static_cast<std::int32_t>(-0.26f * q) - static_cast<std::int32_t>(-0.3f * n) + xc, n);
    b.base = -(a + 48.0f);
    // Relative to the base the peak is +6 at Q 0, 0 at Q 50 and -18 at Q 100.
    b.peak = b.base + 6.0f - 24.0f * (q / 100.0f) * (q / 100.0f);
    return b;
}

// The low- and highpass outline over the indices the point function maps; it returns
// null for an index without a point, which is passed over without advancing t.
template <typename PointAt>
void passShape(const PassBounds& b, std::int32_t first, float ys, PointAt pointAt)
{
    for (std::int32_t i = first; i < b.left; ++i)
        if (Point* p = pointAt(i)) p->y += b.base * ys;
    // A section of one index or none is skipped, which also keeps the divisor from being zero.
    if (b.centre - b.left > 1)
    {
        float t = 0;
        const float dt = 1.0f / static_cast<float>(b.centre - b.left);
        for (std::int32_t i = b.left; i < b.centre; ++i)
        {
            Point* p = pointAt(i);
            if (!p) continue;
            p->y += hermite(t, b.base, 0, b.peak, -b.base / 2) * ys;
            t += dt;
        }
    }
    if (b.right - b.centre > 1)
    {
        float t = 0;
        const float dt = 1.0f / static_cast<float>(b.right - b.centre);
        for (std::int32_t i = b.centre; i < b.right; ++i)
        {
            Point* p = pointAt(i);
            if (!p) continue;
            // Starts with the slope the first section ended on and runs out to 0; indices from
            // b.right on are left as they are.
            p->y += hermite(t, b.peak, -b.base / 2, 0, -b.peak) * ys;
            t += dt;
        }
    }
}

// The slope width factor of a shelf: 1 at Q 0, narrower for higher Q.
float shelfK(float q)
{
    // Falls to 1/6 at Q 100.
    return 1.0f / (5.0f * (q / 100.0f) * (q / 100.0f) + 1.0f);
}

struct ShelfBounds
{
    std::int32_t start, width, end;
};

ShelfBounds shelfBounds(std::int32_t n, std::int32_t start, float k)
{
    ShelfBounds b{};
    b.start = limitIndex(start, n);
    // The added 5 keeps the divisor in shelfShape above zero however small k gets. The width is
    // not shortened when end is cut at n, so a clipped slope keeps its steepness.
    b.width = static_cast<std::int32_t>(0.8f * n * k + 5.0f);
    b.end = std::min(b.start + b.width, n);
    return b;
}

// Lowers the points reached through index j = 0.. (the shelf's flat side first).
template <typename PointAt>
void shelfShape(const ShelfBounds& b, float a, float ys, PointAt pointAt)
{
    for (std::int32_t j = 0; j < b.start; ++j)
        pointAt(j).y -= a * ys;
    for (std::int32_t j = b.start; j < b.end; ++j)
    {
        // Starts at 1, so the slope joins the flat part at the full amount a, and falls towards 0.
        const float t = 1.0f - static_cast<float>(j - b.start) / static_cast<float>(b.width);
        pointAt(j).y -= shelf(t) * a * ys;
    }
}
} // namespace

// Taylor series up to the ninth power, good near -pi/2 .. pi/2, the range bump and shelf stay in;
// far outside it the result grows without bound.
float fastSin(float x)
{
    const float x2 = x * x;
    return x * (1.0f + x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880)))));
}

void peakShape(Point* points, std::int32_t n, float x, float a, float q, float xs, float ys)
{
    // e runs from 1 at Q 0 to 7 at Q 100. It divides the flank length and multiplies the step, so
    // t covers about the same range at any Q: with n = 300, half shrinks from 150 to 21.
    const float e = 0.06f * q + 1.0f;
    const float s = 0.02f * e / xs;
    const std::int32_t c = limitIndex(static_cast<std::int32_t>(x), n);
    const std::int32_t half = static_cast<std::int32_t>(0.5f * n / e);
    float t = 1.0f;
    for (std::int32_t i = c; i < std::min(n, c + half); ++i, t -= s)
        points[i].y -= bump(t) * a * ys;
    std::int32_t start = c - half;
    t = 0;
    if (start < 0)
    {
        // The flank begins left of the first point, so t skips the steps of the missing points and
        // the visible part keeps its shape.
        t = static_cast<float>(-start) * s;
        start = 0;
    }
    // Stops before c, which the first loop has already handled, so the centre is not changed
    // twice.
    for (std::int32_t i = start; i < c; ++i, t += s)
        points[i].y -= bump(t) * a * ys;
}

void lowShelfShape(Point* points, std::int32_t n, float x, float a, float q, float ys)
{
    const float k = shelfK(q);
    // With n = 300, x = 150 and Q 0 the flat part ends at 145 - 45 = 100 and the slope is 245
    // wide, cut off at 300.
    const ShelfBounds b =
        shelfBounds(n, static_cast<std::int32_t>((x - 5.0f) - 0.15f * static_cast<float>(n) * k), k);
    shelfShape(b, a, ys, [&](std::int32_t i) -> Point& { return points[i]; });
}

void highShelfShape(Point* points, std::int32_t n, float x, float a, float q, float ys)
{
    const float k = shelfK(q);
    // The start is counted from the right end: the same numbers give 300 - 200 = 100, and index
    // 100 is point 199.
    const ShelfBounds b =
        shelfBounds(n, n - static_cast<std::int32_t>(0.15f * static_cast<float>(n) * k + x + 5.0f), k);
    shelfShape(b, a, ys, [&](std::int32_t j) -> Point& { return points[n - 1 - j]; });
}

void lowPassShape(Point* points, std::int32_t n, float x, float a, float q, float ys)
{
    // The indices passed stay below n, since each bound is limited to n and used exclusively.
    passShape(passBounds(n, static_cast<std::int32_t>(x), a, q), 0, ys,
              [&](std::int32_t i) -> Point* { return &points[i]; });
}

void highPassShape(Point* points, std::int32_t n, float x, float a, float q, float ys)
{
    // Mirrored: index j addresses point n - j, so j = 0 has no point.
    passShape(passBounds(n, static_cast<std::int32_t>(static_cast<float>(n) - x), a, q), 1, ys,
              [&](std::int32_t j) -> Point* { return j == 0 ? nullptr : &points[n - j]; });
}

void bandPassShape(Point* points, std::int32_t n, float x, float a, float q, float ys)
{
    const std::int32_t xc = static_cast<std::int32_t>(x);
    const std::int32_t l =
        limitIndex(static_cast<std::int32_t>(-0.3f * n) - static_cast<std::int32_t>(-0.24f * q) + xc, n);
    const std::int32_t c = limitIndex(xc, n);
    const std::int32_t r =
        limitIndex(static_cast<std::int32_t>(0.3f * n) - static_cast<std::int32_t>(0.24f * q) + xc, n);
    // The extreme at the centre, reached in full at index c: -48 for a = 0 and Q 0, -72 at Q 100.
    const float top = -(a + 48.0f) - 24.0f * (q / 100.0f) * (q / 100.0f);
    if (c - l > 1)
        for (std::int32_t i = l; i < c; ++i)
        {
            const float t = static_cast<float>(i - l) / static_cast<float>(c - l);
            // The weight rises from 0 to 1 with zero slope at both ends; the loop below mirrors
            // it. With l = 60 and c = 150, index 105 has t = 0.5 and gets half of top.
            points[i].y += top * (3 * t * t - 2 * t * t * t) * ys;
        }
    if (r - c > 1)
        for (std::int32_t i = c; i < r; ++i)
        {
            const float t = static_cast<float>(i - c) / static_cast<float>(r - c);
            points[i].y += top * (1 - 3 * t * t + 2 * t * t * t) * ys;
        }
}

void applyShape(Point* points, std::int32_t n, float x, float a, float q, std::int32_t kind, float xs,
                float ys)
{
    switch (kind)
    {
    case Peak:
        peakShape(points, n, x, a, q, xs, ys);
        break;
    case BandPass:
        bandPassShape(points, n, x, a, q, ys);
        break;
    case LowShelf:
        lowShelfShape(points, n, x, a, q, ys);
        break;
    case LowPass:
        lowPassShape(points, n, x, a, q, ys);
        break;
    case HighShelf:
        highShelfShape(points, n, x, a, q, ys);
        break;
    case HighPass:
        highPassShape(points, n, x, a, q, ys);
        break;
    // An Off band or an unknown kind leaves the points unchanged.
    default:
        break;
    }
}
} // namespace GenericEQShapes
