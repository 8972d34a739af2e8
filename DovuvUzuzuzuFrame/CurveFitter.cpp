#include "DovuvUzuzuzuFrame/CurveFitter.h"

#include "DovuvUzuzuzuFrame/PolylineMath.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

using Sample = CurveFitter::Sample;

namespace
{
constexpr std::int32_t kCyclicCurve = 0x2 | 0x4;
constexpr std::uint16_t kMarks = UnoSpline::Flag::Selected | UnoSpline::Flag::SegmentSelected;

float distance(const Sample& a, const Sample& b)
{
    return PolylineMath::lengthOf(Sample{b.x - a.x, b.y - a.y});
}

// |y(t) - sample y| where the curve passes the sample's x; a vertical segment measures
// from the range between its end ys.
float verticalError(const BezierSegment& s, const Sample& sample)
{
    if (s.p0.x == s.p3.x)
    {
        const float low = std::min(s.p0.y, s.p3.y), high = std::max(s.p0.y, s.p3.y);
        return sample.y < low ? low - sample.y : sample.y > high ? sample.y - high : 0.0f;
    }
    return std::fabs(s.pointAt(s.solveT(sample.x, -1.0, 1e-10)).y - sample.y);
}

UnoSpline::Point knotAt(const Sample& s)
{
    UnoSpline::Point p;
    p.x = s.x;
    p.y = s.y;
    return p;
}

// Trial errors of one segment's handle search: the root mean square of the vertical
// errors of the subsamples within the segment's x range (0 when none lies there).
//
// Most of the search's time went into finding each sample's t. t depends only on the x
// fractions of the two handles, and the candidates share few of those (three per end, and
// mostly the same ones from pass to pass), so the Bernstein weights at each sample's t are
// kept per pair of x fractions. The weights and sums are the ones the curve's own
// evaluation uses, so the errors are the same to the last bit.
class TrialErrors
{
public:
    TrialErrors(const UnoSpline::Point& l, const UnoSpline::Point& r, std::vector<Sample> inRange)
        : left(l), right(r), samples(std::move(inRange))
    {
    }

    // A trial that cannot come in below `beat` (when >= 0) stops early and answers a value
    // at least `beat`: the search keeps only trials that do better, so it keeps the same
    // ones.
    float error(float outX, float outY, float inX, float inY, float beat)
    {
        if (samples.empty()) return 0.0f;
        const float dx = right.x - left.x, dy = right.y - left.y;
        const BezierSegment s{{left.x, left.y},
                              {left.x + dx * outX, left.y + dy * outY},
                              {left.x + dx * inX, left.y + dy * inY},
                              {right.x, right.y}};
        const auto n = static_cast<double>(samples.size());
        // A margin far above the rounding of the final square root and cast.
        const double limit = beat >= 0.0f ? static_cast<double>(beat) * beat * n * (1.0 + 1e-5) : -1.0;
        double sum = 0.0;
        if (s.p0.x == s.p3.x)
        {
            for (const Sample& q : samples)
            {
                const double e = verticalError(s, q);
                sum += e * e;
            }
            return static_cast<float>(std::sqrt(sum / n));
        }
        const std::vector<Weights>& w = weightsFor(s, outX, inX);
        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            const Weights& k = w[i];
            const float y = k[0] * s.p0.y + k[1] * s.p1.y + k[2] * s.p2.y + k[3] * s.p3.y;
            const double e = std::fabs(y - samples[i].y);
            sum += e * e;
            if (limit >= 0.0 && sum > limit) return beat;
        }
        return static_cast<float>(std::sqrt(sum / n));
    }

private:
    using Weights = std::array<float, 4>;
    struct Shape
    {
        float outX;
        float inX;
        std::vector<Weights> weights;
    };
    static constexpr std::size_t kMostShapes = 32;

    const std::vector<Weights>& weightsFor(const BezierSegment& s, float outX, float inX)
    {
        for (const Shape& shape : shapes)
            if (shape.outX == outX && shape.inX == inX) return shape.weights;
        if (shapes.size() >= kMostShapes) shapes.clear();
        Shape& shape = shapes.emplace_back(Shape{outX, inX, {}});
        shape.weights.reserve(samples.size());
        for (const Sample& q : samples)
        {
            // As BezierSegment::pointAt weighs the points.
            const double t = s.solveT(q.x, -1.0, 1e-10), u = 1.0 - t;
            shape.weights.push_back({static_cast<float>(u * u * u), static_cast<float>(3.0 * u * u * t),
                                     static_cast<float>(3.0 * u * t * t), static_cast<float>(t * t * t)});
        }
        return shape.weights;
    }

    UnoSpline::Point left, right;
    std::vector<Sample> samples;
    std::vector<Shape> shapes;
};

Sample unitOf(const Sample& v)
{
    const float len = PolylineMath::lengthOf(v);
    return len > 0.0f ? Sample{v.x / len, v.y / len} : Sample{0.0f, 0.0f};
}

// The tangent directions of a segment's two ends, taken on its first search pass and kept
// for the later ones, so that mode 1 keeps sliding along one line.
struct TangentDirections
{
    Sample start;
    Sample end;
};

// One search pass over the out-handle of L and the (mirrored) in-handle of R: the pair of
// candidates with the smallest error over the subsamples (those within the segment's x
// range) is kept in the points.
float optimiseSegmentHandles(UnoSpline::Point& l, UnoSpline::Point& r, TrialErrors& trials,
                             std::int32_t startMode, std::int32_t endMode, float step, float previousError,
                             TangentDirections& directions)
{
    const auto trialError = [&](float beat) { return trials.error(l.outX, l.outY, r.inX, r.inY, beat); };
    float best = previousError;
    if (previousError < 0.0f)
    {
        best = trialError(-1.0f);
        directions.start = unitOf({l.outX, l.outY});
        directions.end = unitOf({1.0f - r.inX, 1.0f - r.inY});
    }
    std::vector<Sample> a, b;
    makeHandleCandidates(startMode, {l.outX, l.outY}, directions.start, step, a);
    makeHandleCandidates(endMode, {1.0f - r.inX, 1.0f - r.inY}, directions.end, step, b);
    if (a.size() < 2) AM_STD::logPrintf(" TestSetA.size() < 2");
    if (b.size() < 2) AM_STD::logPrintf(" TestSetB.size() < 2");

    Sample keptA{l.outX, l.outY}, keptB{1.0f - r.inX, 1.0f - r.inY};
    const Sample currentA = keptA, currentB = keptB;
    for (const Sample& ca : a)
        for (const Sample& cb : b)
        {
            // The current pair's error is the best so far already; it cannot beat itself.
            if (ca.x == currentA.x && ca.y == currentA.y && cb.x == currentB.x && cb.y == currentB.y)
                continue;
            l.outX = ca.x;
            l.outY = ca.y;
            r.inX = 1.0f - cb.x;
            r.inY = 1.0f - cb.y;
            const float e = trialError(best);
            if (e < best)
            {
                best = e;
                keptA = ca;
                keptB = cb;
            }
        }
    l.outX = keptA.x;
    l.outY = keptA.y;
    r.inX = 1.0f - keptB.x;
    r.inY = 1.0f - keptB.y;
    return best;
}

// Handles for a segment too few samples decide: each end aims where the neighbour beyond
// the other side would continue, at most half the segment long.
void neighbourHandles(UnoSpline::Array& c, std::int32_t s)
{
    const std::int32_t n = c.pointCount;
    UnoSpline::Point& l = c.points[s];
    UnoSpline::Point& r = c.points[(s + 1) % n];
    const UnoSpline::Point& before = c.points[(s - 1 + n) % n];
    const UnoSpline::Point& after = c.points[(s + 2) % n];
    BezierSegment seg{{l.x, l.y},
                      {2 * l.x - before.x, 2 * l.y - before.y},
                      {2 * r.x - after.x, 2 * r.y - after.y},
                      {r.x, r.y}};
    normalizeSegment(seg, true);
    const auto shortened = [](Sample v)
    {
        const float len = PolylineMath::lengthOf(v);
        return len > 0.5f ? Sample{v.x * 0.5f / len, v.y * 0.5f / len} : v;
    };
    const Sample out = shortened(seg.p1);
    const Sample in = shortened({1.0f - seg.p2.x, 1.0f - seg.p2.y});
    l.outX = out.x;
    l.outY = out.y;
    r.inX = 1.0f - in.x;
    r.inY = 1.0f - in.y;
}

// The sample with the largest error and the first point of its segment; -1 without samples.
std::int32_t largestError(CurveFitter& f, float& error, std::int32_t& segmentFirst)
{
    // The curve changed since the last search, so the cached segment may be stale.
    f.cachedFirst = f.cachedLast = -1;
    error = -1.0f;
    std::int32_t at = -1;
    for (std::size_t i = 0; i < f.samples.size(); ++i)
    {
        const float e = f.sampleError(f.samples[i]);
        if (e > error)
        {
            error = e;
            at = static_cast<std::int32_t>(i);
            segmentFirst = f.cachedFirst;
        }
    }
    return at;
}

bool onSteadyRun(const std::vector<Sample>& samples, std::int32_t i)
{
    if (i <= 0 || static_cast<std::size_t>(i) + 1 >= samples.size()) return false;
    const float y = samples[static_cast<std::size_t>(i)].y;
    const float before = samples[static_cast<std::size_t>(i) - 1].y,
                after = samples[static_cast<std::size_t>(i) + 1].y;
    return (before < y && y < after) || (before > y && y > after);
}
} // namespace

BezierSegment CurveFitter::segmentBetween(std::int32_t first, std::int32_t last) const
{
    const UnoSpline::Point& l = curve.points[first];
    const UnoSpline::Point& r = curve.points[last];
    const float dx = r.x - l.x, dy = r.y - l.y;
    return {
        {l.x, l.y}, {l.x + dx * l.outX, l.y + dy * l.outY}, {l.x + dx * r.inX, l.y + dy * r.inY}, {r.x, r.y}};
}

bool CurveFitter::findSegment(float x)
{
    for (std::int32_t i = 0; i + 1 < curve.pointCount; ++i)
    {
        if (!(curve.points[i].x <= x && x <= curve.points[i + 1].x)) continue;
        std::int32_t j = i + 1;
        while (j + 1 < curve.pointCount && curve.points[j + 1].x == x)
            ++j;
        cachedSegment = segmentBetween(i, j);
        cachedFirst = i;
        cachedLast = j;
        return true;
    }
    return false;
}

float CurveFitter::sampleError(const Sample& sample)
{
    const bool cached = cachedFirst >= 0 && cachedSegment.p0.x < sample.x && sample.x < cachedSegment.p3.x;
    if (!cached && !findSegment(sample.x))
    {
        AM_STD::logPrintf("Oi, no spline for this!");
        return 0.0f;
    }
    const BezierSegment& s = cachedSegment;
    if (curveDistanceInUse)
    {
        float d = 0.0f;
        s.distanceToPoint(sample, d);
        return d;
    }
    if (chordDistance) return PolylineMath::lengthOf(PolylineMath::pointToSegmentVector(sample, s.p0, s.p3));
    return verticalError(s, sample);
}

std::vector<Sample> collectSubsamples(const std::vector<Sample>& samples, float x0, float x1,
                                      std::int32_t limit)
{
    if (samples.empty()) return {};
    const auto n = static_cast<std::int32_t>(samples.size());
    std::int32_t first = 0;
    for (std::int32_t i = 0; i + 1 < n; ++i)
        if (samples[static_cast<std::size_t>(i)].x <= x0) first = i;
    std::int32_t last = first;
    for (std::int32_t i = first + 1; i < n && samples[static_cast<std::size_t>(i)].x <= x1; ++i)
        last = i;
    if (last - first < limit) return {samples.begin() + first, samples.begin() + last + 1};

    // Greedy refinement on indices: each round adds the sample farthest from the
    // polyline through those already chosen.
    std::vector<std::int32_t> chosen{first, last};
    for (std::int32_t round = 0; round < limit - 2; ++round)
    {
        float farthest = 0.0f;
        std::int32_t pick = -1;
        std::size_t right = 1;
        for (std::int32_t k = first; k < last; ++k)
        {
            while (chosen[right] < k)
                ++right;
            if (chosen[right] == k) continue;
            const Sample& a = samples[static_cast<std::size_t>(chosen[right - 1])];
            const Sample& b = samples[static_cast<std::size_t>(chosen[right])];
            const float d = PolylineMath::lengthOf(
                PolylineMath::pointToSegmentVector(samples[static_cast<std::size_t>(k)], a, b));
            if (d > farthest)
            {
                farthest = d;
                pick = k;
            }
        }
        if (pick < 0) break;
        chosen.insert(std::upper_bound(chosen.begin(), chosen.end(), pick), pick);
    }
    std::vector<Sample> out;
    out.reserve(chosen.size());
    for (const std::int32_t k : chosen)
        out.push_back(samples[static_cast<std::size_t>(k)]);
    return out;
}

void makeHandleCandidates(std::int32_t mode, const Sample& h, const Sample& d, float step,
                          std::vector<Sample>& out)
{
    out.clear();
    if (mode == 1 && (d.x != 0.0f || d.y != 0.0f))
    {
        const float length = PolylineMath::lengthOf(h);
        if (length <= step)
        {
            AM_STD::logPrintf("Tangent length %.5f y resolution %.5f", static_cast<double>(length),
                              static_cast<double>(step));
            out.push_back({0.0f, 0.0f});
        }
        else
        {
            out.push_back({d.x * (length - step), d.y * (length - step)});
        }
        Sample longer{d.x * (length + step), d.y * (length + step)};
        const float extent = std::max(std::fabs(longer.x), std::fabs(longer.y));
        if (extent > 1.0f)
        {
            AM_STD::logPrintf("biggestExtent %.5f y resolution %.5f", static_cast<double>(extent),
                              static_cast<double>(step));
            longer = {longer.x / extent, longer.y / extent};
        }
        out.push_back(longer);
        return;
    }
    if (mode == 0)
    {
        out.push_back(h);
        return;
    }
    if (mode != 1 && mode != 2) return;
    for (const float sx : {-step, step})
        for (const float sy : {-step, step})
            out.push_back({std::clamp(h.x + sx, 0.0f, 1.0f), std::clamp(h.y + sy, 0.0f, 1.0f)});
    out.push_back(h);
}

float runApproximate(CurveFitter& f, std::int32_t s, float threshold)
{
    UnoSpline::Array& c = f.curve;
    if (s < 0 || s + 1 >= c.pointCount) return 0.0f;
    const std::vector<Sample> subsamples =
        collectSubsamples(f.samples, c.points[s].x, c.points[s + 1].x, f.subsampleLimit);
    float error = 0.0f;
    if (subsamples.size() < 3)
    {
        AM_STD::logPrintf("runApproximate %d has only %d subsamples", s, static_cast<int>(subsamples.size()));
        if (f.startHandleMode == 2) neighbourHandles(c, s);
    }
    else
    {
        // The segment's ends stay put during the search, so the samples it is judged by
        // are picked once.
        std::vector<Sample> inRange;
        for (const Sample& q : subsamples)
            if (q.x >= c.points[s].x && q.x <= c.points[s + 1].x) inRange.push_back(q);
        TrialErrors trials(c.points[s], c.points[s + 1], std::move(inRange));
        float step = 0.25f;
        float previous = -1.0f;
        TangentDirections directions{};
        for (std::int32_t pass = 0; pass < f.iterationLimit; ++pass)
        {
            error = optimiseSegmentHandles(c.points[s], c.points[s + 1], trials, f.startHandleMode,
                                           f.endHandleMode, step, previous, directions);
            if (error == previous)
            {
                step = step * 2.0f / 3.0f;
                if (step < 1e-14f) break;
            }
            previous = error;
            if (error < threshold) break;
        }
    }
    f.startHandleMode = f.endHandleMode = 2;
    return error;
}

void fitCurveToSamples(CurveFitter& f, std::int32_t maxPoints, float threshold)
{
    UnoSpline::Array& c = f.curve;
    if (f.samples.size() < 2)
    {
        AM_STD::logPrintf("fitCurveToSamples: %d samples, nothing to fit",
                          static_cast<int>(f.samples.size()));
        return;
    }
    f.curveDistanceInUse = f.curveDistance;
    if (maxPoints == 0) maxPoints = std::max(2, static_cast<std::int32_t>(f.samples.size() / 3));
    if (c.pointCount != 2)
    {
        // The first point's in-handle and the last one's out-handle keep their defaults:
        // no segment uses them and the curve text does not carry them.
        c.pointCount = 0;
        UnoSpline::Point first = knotAt(f.samples.front()), last = knotAt(f.samples.back());
        first.outX = first.outY = last.inX = last.inY = 0.5f;
        c.insertPoint(first, -1);
        c.insertPoint(last, -1);
    }
    f.findSegment(c.points[0].x);
    runApproximate(f, 0, threshold);

    bool stopped = false;
    while (c.pointCount < maxPoints)
    {
        float error = -1.0f;
        std::int32_t first = -1;
        std::int32_t at = largestError(f, error, first);
        if (!f.curveDistanceInUse && at >= 0 && error < 0.1f && onSteadyRun(f.samples, at))
        {
            // On a steep run a small sideways miss shows as a large vertical one; from here
            // on the distance to the curve decides.
            f.curveDistanceInUse = true;
            at = largestError(f, error, first);
        }
        if (at < 0 || first < 0 || !(error > threshold))
        {
            stopped = true;
            break;
        }
        const std::int32_t knot = c.insertPoint(knotAt(f.samples[static_cast<std::size_t>(at)]), first);
        if (knot < 0) break; // the curve is full: its budget is spent as well

        c.points[knot - 1].outX = c.points[knot - 1].outY = 0.5f;
        c.points[knot].inX = c.points[knot].inY = c.points[knot].outX = c.points[knot].outY = 0.5f;
        if (knot + 1 < c.pointCount) c.points[knot + 1].inX = c.points[knot + 1].inY = 0.5f;
        runApproximate(f, knot, threshold);
        runApproximate(f, knot - 1, threshold);
    }
    if (!stopped) f.smoothSparseSegments();
}

void CurveFitter::smoothSparseSegments()
{
    for (std::int32_t i = 0; i < curve.pointCount; ++i)
        curve.points[i].flags &= static_cast<std::uint16_t>(~kMarks);
    for (std::int32_t i = 0; i + 1 < curve.pointCount; ++i)
        if (collectSubsamples(samples, curve.points[i].x, curve.points[i + 1].x, 2048).size() < 4)
        {
            curve.points[i].flags |= UnoSpline::Flag::Selected;
            curve.points[i + 1].flags |= UnoSpline::Flag::Selected;
        }
    if ((curve.curveFlags & kCyclicCurve) && curve.pointCount > 1)
    {
        UnoSpline::Point& head = curve.points[0];
        UnoSpline::Point& tail = curve.points[curve.pointCount - 1];
        const std::uint16_t either = (head.flags | tail.flags) & UnoSpline::Flag::Selected;
        head.flags |= either;
        tail.flags |= either;
    }
    curve.smoothSelectedHandles(0.5f);
    for (std::int32_t i = 0; i < curve.pointCount; ++i)
        curve.points[i].flags &= static_cast<std::uint16_t>(~kMarks);
}

void CurveFitter::samplesToPoints(std::int32_t maxPoints, float tolerance)
{
    curve.pointCount = 0;
    if (samples.empty()) return;
    const auto add = [&](const Sample& s) { curve.insertPoint(knotAt(s), -1); };
    if (equalSpacing)
    {
        double length = 0.0;
        for (std::size_t i = 1; i < samples.size(); ++i)
            length += distance(samples[i - 1], samples[i]);
        AM_STD::logPrintf("Length = %.5f", length);
        const double spacing = length / std::max(maxPoints - 1, 1);
        AM_STD::logPrintf("singleDist = %.5f", spacing);
        add(samples.front());
        double walked = 0.0;
        for (std::size_t i = 1; i < samples.size() && curve.pointCount < maxPoints - 1; ++i)
        {
            const double l = distance(samples[i - 1], samples[i]);
            if (spacing < l + walked)
            {
                AM_STD::logPrintf("point after %.5f", walked);
                walked -= spacing;
                const auto t = static_cast<float>(1.0 - (l + walked) / l);
                const Sample& a = samples[i - 1];
                const Sample& b = samples[i];
                add({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            }
            walked += l;
        }
        add(samples.back());
        return;
    }
    if (skipSimplification) return;
    std::vector<Sample> kept = samples;
    if (!(tolerance >= 0.0f)) tolerance = 0.0f;
    while (kept.size() > 2)
    {
        std::int32_t write = 0;
        PolylineMath::simplifyPolyline(kept, tolerance, 0, static_cast<std::int32_t>(kept.size()) - 1, write);
        kept.resize(static_cast<std::size_t>(write) + 1);
        // A zero tolerance would never grow and so never thin the points any further.
        tolerance = std::max(tolerance * 1.5f, 1e-7f);
        if (static_cast<std::int32_t>(kept.size()) <= maxPoints) break;
    }
    for (const Sample& s : kept)
        add(s);
}

void CurveFitter::samplesToSmoothPoints(std::int32_t maxPoints, float tolerance)
{
    samplesToPoints(maxPoints, tolerance);
    for (std::int32_t i = 0; i < curve.pointCount; ++i)
        curve.smoothHandles(i, 0.5f);
}
