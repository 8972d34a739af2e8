// Bends a run of selected points into y = 1 - (1 - x)^w through the pointer, inside the
// box of the run's ends, with one fitted Bezier segment per gap between run points.
#include "UNO_ToolClasses.h"
#include "UNO_ToolSupport.h"

#include "AM_View/graphics/AM_Rect.h"
#include "DovuvUzuzuzuFrame/AM_SpectrumHelpers.h"

#include <algorithm>
#include <cmath>

using namespace uno_tools;

// Expects runFirst and runLast to be set beforehand, settles the run and its box, then draws a
// first coarse form. False means that no drag should follow.
bool UNO_ExpoFormTool::mouseDown(UNO_ToolPoint p)
{
    if (!curve || curve->size() < 2) return false;
    UnoSpline::Array& c = *curve;
    const std::int32_t lastIndex = c.size() - 1;
    runFirst = std::clamp(runFirst, 0, lastIndex);
    runLast = std::clamp(runLast, 0, lastIndex);
    // A run at either end of the curve is widened to two points. With last index 4, a run of 0 to
    // 0 becomes 0 to 1, and 4 to 4 becomes 3 to 4.
    if (runFirst == 0) runLast = std::max(runLast, 1);
    if (runLast == lastIndex) runFirst = std::min(runFirst, runLast - 1);
    if (!(isSelected(c, runFirst) && runFirst != runLast))
    {
        uno_tools::deselectAll(c);
        c.setPointSelected(runFirst, true);
        // Only an inner point can still be alone here, so it takes both neighbours: 3 to 3 becomes
        // 2 to 4, with all three selected.
        if (runFirst == runLast)
        {
            runFirst = std::max(runFirst - 1, 0);
            runLast = std::min(runLast + 1, lastIndex);
        }
        c.setPointSelected(runFirst, true);
        c.setPointSelected(runLast, true);
    }
    // Grows the run over adjoining selected points: with 2 to 5 selected, a run of 3 to 4 becomes
    // 2 to 5.
    while (runFirst > 0 && isSelected(c, runFirst - 1))
        --runFirst;
    while (runLast < lastIndex && isSelected(c, runLast + 1))
        ++runLast;
    const AM_Rect r = makeRectFromPoints({c.points[runFirst].x, c.points[runFirst].y},
                                         {c.points[runLast].x, c.points[runLast].y});
    runRect = {r.x, r.y, r.width, r.height};
    // form() divides by both sides of the box, so a flat or upright run is refused.
    if (runRect.width == 0.0f || runRect.height == 0.0f)
    {
        uno_tools::deselectAll(c);
        return false;
    }
    if (runLast - runFirst == 1) c.splitAtX(runRect.x + runRect.width * 0.5f);
    // The form itself only rises from (0, 0) to (1, 1); this flag makes form() mirror a falling
    // run.
    falling = c.points[runFirst].y > c.points[runLast].y;
    form(p, false);
    return true;
}

void UNO_ExpoFormTool::computeReferenceKnots()
{
    // The middle of three points equally spaced along a steep and a flat form: they fix the
    // direction across the forms along which the knots are placed.
    constexpr std::int32_t kSamples = 1000000;
    UNO_ToolPoint knots[2];
    const double ab[2][2] = {{0.01, 0.99}, {0.99, 0.01}};
    for (int k = 0; k < 2; ++k)
    {
        // Solves y = 1 - (1 - x)^e for e: the point (0.01, 0.99) gives about 458, and (0.99, 0.01)
        // about 0.002.
        const double e = std::log(1.0 - ab[k][1]) / std::log(1.0 - ab[k][0]);
        fitter.samples.resize(kSamples);
        for (std::int32_t i = 0; i < kSamples; ++i)
        {
            const double x = i / static_cast<double>(kSamples - 1);
            fitter.samples[static_cast<std::size_t>(i)] = {static_cast<float>(x),
                                                           static_cast<float>(1.0 - std::pow(1.0 - x, e))};
        }
        // The fitter is shared with form(), so the previous fit is dropped first.
        fitter.curve.pointCount = 0;
        fitter.equalSpacing = true;
        fitter.samplesToPoints(3, 1e-6f);
        const std::int32_t mid = fitter.curve.size() > 1 ? 1 : 0;
        knots[k] = {fitter.curve.points[mid].x, fitter.curve.points[mid].y};
    }
    k1 = knots[0];
    k2 = knots[1];
    // Two fits over a million samples are costly, so the knots are worked out once and kept.
    referenceReady = true;
}

// Rebuilds the run from the pointer on each call, in a unit box, and copies the result back. final
// trades speed for a closer fit.
void UNO_ExpoFormTool::form(UNO_ToolPoint p, bool final)
{
    if (!curve) return;
    UnoSpline::Array& a = *curve;
    const std::int32_t c = runFirst, d = runLast;
    if (c < 0 || d >= a.size() || d <= c) return;
    // Level ends leave no height to bend in, so the inner points just take that level and keep
    // their x.
    if (a.points[c].y == a.points[d].y)
    {
        for (std::int32_t i = c + 1; i < d; ++i)
            a.points[i].y = a.points[c].y;
        return;
    }
    if (a.points[c].x == a.points[d].x)
    {
        for (std::int32_t i = c + 1; i < d; ++i)
            a.points[i].x = a.points[c].x;
        return;
    }
    if (!referenceReady) computeReferenceKnots();
    // Half the length of the line laid across the forms; twice the distance between the knots
    // makes it reach well past both.
    const float cx = 2.0f * (k2.x - k1.x), dy = 2.0f * (k2.y - k1.y);

    double m = (p.x - runRect.x) / runRect.width, u = (p.y - runRect.y) / runRect.height;
    if (falling) u = 1.0 - u;
    // At 0 or 1 a logarithm below would be zero or infinite, so the pointer is held just inside
    // the box.
    m = std::clamp(m, 0.01, 0.99);
    u = std::clamp(u, 0.01, 0.99);
    // The exponent that takes the form through the pointer: (0.5, 0.75) gives ln 0.25 / ln 0.5 =
    // 2, and 1 - 0.5^2 is 0.75.
    const double w = std::log(1.0 - u) / std::log(1.0 - m);
    auto f = [w](double x) { return 1.0 - std::pow(1.0 - x, w); };

    const std::int32_t n = d - c + 1;
    UnoSpline::Array& fitted = fitter.curve;
    fitted = UnoSpline::Array();
    auto addKnot = [&fitted](float x, float y)
    {
        UnoSpline::Point q;
        q.x = x;
        q.y = y;
        fitted.insertPoint(q, -1);
    };
    addKnot(0.0f, 0.0f);
    float lastY = 0.0f;
    for (std::int32_t j = 1; j <= n - 2; ++j)
    {
        // Knots start from even steps on the diagonal: five points give 0.25, 0.5 and 0.75.
        const float h = static_cast<float>(j) / static_cast<float>(n - 1);
        const float ax = h - cx, ay = h - dy, bx = h + cx, by = h + dy;
        double lo = 0.0, hi = 1.0, q = 0.5;
        // Twenty halvings narrow the crossing to about a millionth of the box width.
        for (int step = 0; step < 20; ++step)
        {
            q = (lo + hi) * 0.5;
            const double fy = f(q);
            const double len2 =
                static_cast<double>(bx - ax) * (bx - ax) + static_cast<double>(by - ay) * (by - ay);
            // Projects the form's point onto the line and clamps to its ends; a zero length would
            // divide by zero.
            double t = len2 > 0.0 ? ((q - ax) * (bx - ax) + (fy - ay) * (by - ay)) / len2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const double py = ay + t * (by - ay);
            if (fy > py)
                hi = q; // above the segment: the crossing lies left
            else
                lo = q;
        }
        if (q > 0.999)
        {
            // The form runs up the box's right edge: the remaining knots go onto it.
            const std::int32_t left = n - 1 - j;
            // With n = 6 and j = 3, two knots remain, at x = 0.999 and 0.9995, which keeps x
            // increasing.
            for (std::int32_t l = 0; l < left; ++l)
            {
                const float x = 0.999f + static_cast<float>(l) * 0.001f / static_cast<float>(left);
                const float hl = static_cast<float>(j + l) / static_cast<float>(n - 1);
                SegmentPoint at;
                segmentIntersection({hl - cx, hl - dy}, {hl + cx, hl + dy}, {x, lastY - 1.0f},
                                    {x, lastY + 1.0f}, at);
                addKnot(at.x, at.y);
                lastY = at.y;
            }
            break;
        }
        lastY = static_cast<float>(f(q));
        addKnot(static_cast<float>(q), lastY);
    }
    addKnot(1.0f, 1.0f);

    // Counts steps per gap; the knots are left out, so 5 steps give 4 samples.
    const std::int32_t perGap = final ? 256 : (n > 3 ? 5 : 10);
    fitter.samples.clear();
    for (std::int32_t k = 0; k + 1 < fitted.size() && fitted.points[k].x < 0.999f; ++k)
    {
        const float xa = fitted.points[k].x, xb = fitted.points[k + 1].x;
        for (std::int32_t s = 1; s < perGap; ++s)
        {
            const float x = xa + static_cast<float>(s) * (xb - xa) / static_cast<float>(perGap);
            fitter.samples.push_back({x, static_cast<float>(f(x))});
        }
    }
    // Fits the n - 1 gaps one by one, so the knots between them stay the joints.
    for (std::int32_t k = 0; k <= n - 2; ++k)
        runApproximate(fitter, k, final ? 1e-5f : 0.001f);

    if (falling)
        for (std::int32_t k = 0; k < fitted.size(); ++k)
            fitted.points[k].y = 1.0f - fitted.points[k].y;
    fitted.fitPointsInto({runRect.x, runRect.y, runRect.width, runRect.height});
    const std::int32_t got = fitted.size();
    if (got == 0) return;
    // With fewer fitted points than run points, the last one is repeated below, so it takes over
    // the run's closing out handle.
    if (got < n)
    {
        fitted.points[got - 1].outX = a.points[d].outX;
        fitted.points[got - 1].outY = a.points[d].outY;
    }
    for (std::int32_t q = 0; q < n; ++q)
    {
        const UnoSpline::Point& from = fitted.points[std::min(q, got - 1)];
        UnoSpline::Point& to = a.points[c + q];
        to.x = from.x;
        to.y = from.y;
        // The first point's in handle and the last one's out handle shape the segments outside the
        // run, so they are left alone.
        if (q > 0)
        {
            to.inX = from.inX;
            to.inY = from.inY;
        }
        if (q < d - c)
        {
            to.outX = from.outX;
            to.outY = from.outY;
        }
    }
}
