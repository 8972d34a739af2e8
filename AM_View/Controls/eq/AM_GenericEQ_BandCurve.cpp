/*
 * Turns prepared animation frames into the screen curve of one EQ band and adds such curves into a
 * summed line. prepareFrames runs first, because buildBandCurve reads the reference heights stored
 * with the frames; the row from kindRow selects how those heights map to the screen. The finished
 * curve is in screen coordinates, so addToSum must get the same Geometry. resetSum comes before
 * the first band, since addToSum accumulates. Nothing is kept here between calls; the arrays and
 * the scratch belong to the caller.
 */
#include "AM_View/Controls/eq/AM_GenericEQ_BandCurve.h"

#include <algorithm>
#include <memory>

#include "AM_View/Controls/eq/AM_GenericEQ_Layout.h"
#include "DovuvUzuzuzuFrame/UnoSplineMorph.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace GenericEQBandCurve
{
namespace
{
// Falls back to the last point when rangeLast is negative, lies before rangeFirst or is past the
// end; an empty array gives -1, so a loop up to it does not run.
std::int32_t rangeEnd(const UnoSpline::Array& a)
{
    const std::int32_t n = a.size();
    return a.rangeLast < 0 || a.rangeLast < a.rangeFirst || a.rangeLast >= n ? n - 1 : a.rangeLast;
}

float lerp(const std::vector<float>& v, const FrameBlend& b)
{
    const float lo = v[static_cast<std::size_t>(b.lo)], hi = v[static_cast<std::size_t>(b.hi)];
    return lo + (hi - lo) * b.f;
}

// Scans all points instead of trusting their order; needs at least one point.
float largestX(const UnoSpline::Array& a)
{
    float m = a.points[0].x;
    for (std::int32_t i = 1; i < a.size(); ++i)
        m = std::max(m, a.points[i].x);
    return m;
}
} // namespace

Geometry Geometry::fromBounds(float x, float y, float, float height, float xs, float ys)
{
    Geometry g;
    g.xs = xs;
    g.ys = ys;
    g.left = x + 10.0f * xs;
    g.right = g.left + 200.0f * xs;
    g.yc = y + (height - 1.0f) * 0.5f;
    return g;
}

SumLayout SumLayout::of(float x, float y, float width, float height, float xs, std::int32_t mode)
{
    SumLayout l;
    l.count = static_cast<std::int32_t>(301.0f * xs);
    l.left = x + 10.0f * xs;
    l.step = (width - 2.0f * 10.0f * xs) / static_cast<float>(l.count + 1);
    l.baseline = mode < 2 ? y + (height - 1.0f) * 0.5f : y + height - 10.0f;
    return l;
}

void resetSum(SumPoint* points, const SumLayout& layout)
{
    for (std::int32_t i = 0; i < layout.count; ++i)
        points[i] = {layout.left + static_cast<float>(i) * layout.step, layout.baseline};
}

void addToSum(const UnoSpline::Array& curve, SumPoint* points, std::int32_t n, const Geometry& g)
{
    // A single point would divide by zero below and has no points[1] to copy from.
    if (n <= 1) return;
    for (std::int32_t i = 0; i < n - 1; ++i)
    {
        const float x = g.left + static_cast<float>(i) * 200.0f * g.xs / static_cast<float>(n - 1);
        // Sample i lands on point i + 1. Subtracting yc leaves the signed offset from the zero
        // line, so a flat band adds nothing.
        points[i + 1].y += curve.valueAt(x, true) - g.yc;
    }
    points[0].y = points[1].y;
}

FrameBlend frameBlend(std::int32_t frameCount, float q)
{
    FrameBlend b;
    if (frameCount <= 1) return b;
    // With 5 frames and q = 30, e is 1.2: lo = 1, hi = 2, f = 0.2. At q = 100, e is 4 and hi stays
    // at lo, which keeps the index inside the list.
    const float e = static_cast<float>(frameCount - 1) * std::clamp(q, 0.0f, 100.0f) / 100.0f;
    b.lo = static_cast<std::int32_t>(e);
    b.hi = e < static_cast<float>(frameCount - 1) ? static_cast<std::int32_t>(e + 1) : b.lo;
    b.f = e - static_cast<float>(b.lo);
    return b;
}

bool kindRow(std::int32_t kind, KindRow& out)
{
    switch (kind)
    {
    case Peak:
        out = {Family::Peaking, true, false, 60};
        return true;
    case BandPass:
        out = {Family::Bandpass, false, false, 60};
        return true;
    case LowShelf:
        out = {Family::Shelving, true, true, 60};
        return true;
    // Low pass reuses the high pass frames mirrored, as low shelf does with the shelving frames.
    // The depth is read just for kinds without gainKind.
    case LowPass:
        out = {Family::Highpass, false, true, 120};
        return true;
    case HighShelf:
        out = {Family::Shelving, true, false, 60};
        return true;
    case HighPass:
        out = {Family::Highpass, false, false, 120};
        return true;
    default:
        return false;
    }
}

FrameList prepareFrames(Family family, std::vector<UnoSpline::Array> frames)
{
    FrameList list;
    for (std::size_t j = 0; j < frames.size(); ++j)
    {
        UnoSpline::Array& a = frames[j];
        // Two points are needed for a width, and two free slots for the points that may be
        // inserted below.
        if (a.size() < 2 || a.size() > UnoSpline::Array::kCapacity - 2)
        {
            AM_STD::logPrintf("EQ frame %d has %d points, left out", static_cast<std::int32_t>(j), a.size());
            continue;
        }
        // Half the frame's width, taken before any insertion so both sides grow equally: x from 0
        // to 100 becomes -50 to 150.
        const float m = (largestX(a) - a.points[0].x) / 2.0f;
        UnoSpline::Point last = a.points[a.size() - 1];
        last.x += m;
        a.insertPoint(last, -1);
        if (family == Family::Highpass)
        {
            // The first point itself is moved out here, so this family gains one point, not two.
            a.points[0].x -= m;
        }
        else
        {
            UnoSpline::Point first = a.points[0];
            first.x -= m;
            a.insertPoint(first, -1);
        }
        a.cleanUp();
        list.frames.push_back(a);
    }
    if (list.frames.empty()) return list;

    const std::int32_t c0 = list.frames[0].size();
    if (family == Family::Bandpass || family == Family::Highpass)
    {
        // The rewrite below writes frame 0's point indices into every frame.
        std::vector<UnoSpline::Array> kept;
        for (std::size_t j = 0; j < list.frames.size(); ++j)
        {
            if (list.frames[j].size() < c0)
            {
                // Frame 0 always passes this test, so the list cannot become empty. The logged
                // index counts the frames that survived the first loop.
                AM_STD::logPrintf("EQ frame %d has fewer points than frame 0, left out",
                                  static_cast<std::int32_t>(j));
                continue;
            }
            kept.push_back(list.frames[j]);
        }
        list.frames.swap(kept);
    }
    UnoSpline::Array& f0 = list.frames[0];
    switch (family)
    {
    case Family::Peaking:
        for (const auto& a : list.frames)
        {
            list.firstReference.push_back(a.points[0].y);
            list.secondReference.push_back(a.points[a.size() / 2].y);
        }
        break;
    case Family::Shelving:
        for (const auto& a : list.frames)
        {
            list.firstReference.push_back(a.points[0].y);
            list.secondReference.push_back(a.points[a.size() - 1].y);
        }
        break;
    case Family::Bandpass:
    {
        if (c0 < 4) break;
        // Cleared before valueAt, so v is sampled from the curve with this handle already at zero.
        f0.points[1].outX = f0.points[1].outY = 0;
        const float x0 = f0.points[0].x, x1 = f0.points[1].x, y1 = f0.points[1].y;
        const float u = (x1 + f0.points[2].x) / 2, v = f0.valueAt(u, true);
        // Scales the drop from x1 to u up to the span from x0 to u. With x0 = 0, x1 = 10, u = 20,
        // y1 = 0.4 and v = 0.3, k is 2 * 0.1 = 0.2.
        const float k = ((u - x0) / (u - x1)) * (y1 - v);
        const float xm = f0.points[c0 / 2].x;
        const float s = ((xm - x1) / (u - x1)) * (v - y1);
        const float mid = f0.points[c0 / 2].y;
        const UnoSpline::Point p1 = f0.points[1], pe = f0.points[c0 - 2];
        const float lastX = f0.points[c0 - 1].x;
        // The first pass rewrites frame 0 itself, so the values taken from it are copied
        // beforehand.
        for (auto& a : list.frames)
        {
            list.firstReference.push_back(s);
            list.secondReference.push_back(mid);
            a.points[0].x = x0;
            a.points[0].y = k;
            a.points[1] = p1;
            a.points[1].outX = a.points[1].outY = 0;
            a.points[c0 - 2] = pe;
            a.points[c0 - 2].inX = a.points[c0 - 2].inY = 1;
            a.points[c0 - 1].x = lastX;
            a.points[c0 - 1].y = k;
        }
        break;
    }
    case Family::Highpass:
    {
        if (c0 < 3) break;
        f0.points[1].outX = f0.points[1].outY = 0;
        const float x0 = f0.points[0].x, x1 = f0.points[1].x, y1 = f0.points[1].y;
        const float u = (x1 + f0.points[2].x) / 2, v = f0.valueAt(u, true);
        const float k = ((u - x0) / (u - x1)) * (y1 - v);
        for (auto& a : list.frames)
        {
            list.firstReference.push_back(a.points[a.size() - 1].y);
            list.secondReference.push_back(a.points[c0 / 2].y);
            a.points[0].x = x0;
            a.points[0].y = k;
            a.points[0].outX = a.points[0].outY = 0;
            a.points[1].inX = a.points[1].inY = 0;
        }
        break;
    }
    }
    return list;
}

bool buildBandCurve(const FrameList& list, const KindRow& row, const BandValues& band, const Geometry& g,
                    UnoSpline::Array& out, UnoSpline::UNO_MorphLogic::morphData* scratch)
{
    if (list.frames.empty()) return false;
    const FrameBlend blend = frameBlend(static_cast<std::int32_t>(list.frames.size()), band.q);
    {
        // own lives until this block ends; after that scratch may point to freed data and must not
        // be used.
        std::unique_ptr<UnoSpline::UNO_MorphLogic::morphData> own;
        if (!scratch)
        {
            own = std::make_unique<UnoSpline::UNO_MorphLogic::morphData>();
            scratch = own.get();
        }
        UnoSpline::PointByPoint_Morph logic;
        scratch->setCurves(list.frames[static_cast<std::size_t>(blend.lo)],
                           list.frames[static_cast<std::size_t>(blend.hi)]);
        logic.setMorphData(scratch);
        logic.buildMatches();
        logic.morphShaped(blend.f, out);
    }
    if (out.size() == 0) return false;
    if (row.mirrored) out.mirrorX();
    const float c = lerp(list.firstReference, blend), r = lerp(list.secondReference, blend);
    // Measured before any flip, so e, d, c and r all share the unflipped height scale.
    const UnoSpline::Array::Rect box = out.pointBounds();
    const float e = box.y, d = box.y + box.height;
    // The box is twice as wide as the drawing area and centred on the band's frequency, so it
    // covers the whole area for frequencies 0 to 100.
    const float x = g.left + 2.0f * (band.frequency - 100.0f) * g.xs, w = 400.0f * g.xs;
    const float b = band.gain;
    float y = 0, h = 0;
    const auto flip = [&out]
    {
        for (std::int32_t i = out.rangeFirst; i <= rangeEnd(out); ++i)
            out.points[i].y = 1.0f - out.points[i].y;
    };
    if (row.gainKind && b >= 0)
    {
        flip();
        // Puts height c on the zero line and r at the gain. With c = e = 0.1, r = 0.9, d = 1, gain
        // 10 and ys 1: n = 20, j = 1.125, h = 22.5 and y = yc - 22.5, so r lies at yc - 20. Zero
        // gain gives a flat box on yc.
        const float n = 2.0f * b * g.ys, top = g.yc - n, j = (d - c) / (r - c);
        h = (d - e) / (d - c) * j * n;
        y = top - (j * n - n);
    }
    else if (row.gainKind)
    {
        // No flip here, so larger heights point down; the box ends at yc + j * n.
        const float n = -2.0f * b * g.ys, j = (d - c) / (r - c);
        h = j * j * n;
        y = g.yc - (h - j * n);
    }
    else
    {
        flip();
        // Puts height c on the gain line and the lowest point n below it: depth 60, gain 10 and ys
        // 1 give yc - 20 and yc + 100.
        const float n = 2.0f * row.depth * g.ys, top = g.yc - 2.0f * b * g.ys, j = (d - e) / (c - e);
        h = j * n;
        y = top - (h - n);
    }
    out.fitPointsInto({x, y, w, h});
    UnoSpline::sortPointsByX(out.points, out.points + out.size());
    // Ids follow the sorted order, so they are assigned after the sort.
    for (std::int32_t i = 0; i < out.size(); ++i)
        out.points[i].id = static_cast<std::uint16_t>(i);
    out.cropToRange(g.left, g.right);
    return true;
}
} // namespace GenericEQBandCurve
