// The selection transform tools: scale, rotate, multiply, the three warps and pinch.
#include "UNO_ToolClasses.h"
#include "UNO_ToolSupport.h"

#include <algorithm>
#include <cmath>

using namespace uno_tools;

namespace
{
// One missing handle is enough to count as an end, so a point marked on either side cannot be
// grabbed by the selection tools.
bool isEnd(const UnoSpline::Point& p)
{
    return (p.flags & (Flag::NoInHandle | Flag::NoOutHandle)) != 0;
}
bool validIndex(const UnoSpline::Array& c, std::int32_t i)
{
    return i >= 0 && i < c.size();
}

// Copies points first..last (loop marks cleared, deselected) into `out`.
void runCopy(const UnoSpline::Array& c, std::int32_t first, std::int32_t last, UnoSpline::Array& out)
{
    copyPoints(c, first, last, out);
}

void shiftX(UnoSpline::Array& c, float dx)
{
    for (std::int32_t i = 0; i < c.size(); ++i)
        c.points[i].x += dx;
}
} // namespace

// --- the stretch around the pressed point ---------------------------------------------------

void UNO_SelectionProcessorTool::setPointIndex(std::int32_t k)
{
    // Reset before the early return, so a rejected point cannot leave the previous stretch marked
    // as valid.
    startAtHit = endAtHit = false;
    hitIndex = k;
    valid = false;
    if (!curve || !validIndex(*curve, k) || isEnd(curve->points[k])) return;
    const UnoSpline::Array& c = *curve;
    const std::int32_t last = c.size() - 1;
    const bool hitSelected = isSelected(c, k);
    const std::int32_t e = c.rightNeighbourByX(k);
    rangeEnd = e;
    // The look-up can return the point itself when there is no further neighbour; e != k keeps
    // that from counting as a selected neighbour.
    const bool nextSel = e != k && isSelected(c, e);
    // For a selected point the stretch follows the selected run, or, at the run's edge, crosses
    // the unselected points up to the next selected one or the curve's end. With points 2 to 4 of
    // 0 to 6 selected, hitting 3 gives 2 to 4, and hitting 2 gives 0 to 4. An unselected point
    // keeps just its two direct neighbours.
    if (hitSelected)
    {
        if (nextSel)
            while (rangeEnd < last && isSelected(c, c.rightNeighbourByX(rangeEnd)) &&
                   c.rightNeighbourByX(rangeEnd) != rangeEnd)
                rangeEnd = c.rightNeighbourByX(rangeEnd);
        else
            while (rangeEnd < last && !isSelected(c, rangeEnd))
                rangeEnd = c.rightNeighbourByX(rangeEnd);
    }
    const std::int32_t b = c.leftNeighbourByX(k);
    rangeStart = b;
    const bool prevSel = b != k && isSelected(c, b);
    if (hitSelected && b != 0)
    {
        if (prevSel)
            while (rangeStart > 0 && isSelected(c, c.leftNeighbourByX(rangeStart)) &&
                   c.leftNeighbourByX(rangeStart) != rangeStart)
                rangeStart = c.leftNeighbourByX(rangeStart);
        else
            while (rangeStart > 0 && !isSelected(c, rangeStart))
                rangeStart = c.leftNeighbourByX(rangeStart);
    }
    valid = true;
    // A single selected neighbour makes the hit point an edge of the selection. In the example
    // above, hitting 2 sets startAtHit and cuts the run down to 2 to 4.
    if (prevSel != nextSel)
    {
        startAtHit = nextSel;
        endAtHit = prevSel;
    }
}

bool UNO_SelectionProcessorTool::mouseDown(UNO_ToolPoint)
{
    if (!curve || !validIndex(*curve, hitIndex)) return false;
    pressPoint = {curve->points[hitIndex].x, curve->points[hitIndex].y};
    return valid;
}

bool UNO_SelectionProcessorTool::mouseDrag(UNO_ToolPoint p)
{
    if (!valid || !curve) return false;
    process(p);
    return true;
}

// --- scale --------------------------------------------------------------------------------

void UNO_ScaleTool::process(UNO_ToolPoint p)
{
    UnoSpline::Array& c = *curve;
    const std::int32_t i = runFirst(), j = runLast();
    // Both run ends have to be selected, so dragging an unselected point or a lone selected one
    // between gaps does nothing.
    if (!isSelected(c, i) || !isSelected(c, j) || j < i) return;
    float yMin = c.points[i].y, yMax = yMin;
    for (std::int32_t k = i; k <= j; ++k)
    {
        yMin = std::min(yMin, c.points[k].y);
        yMax = std::max(yMax, c.points[k].y);
    }
    // Exact comparison with the extremes works because this value is one of those scanned above. A
    // point between the extremes gets no vertical scaling.
    const float hitY = c.points[hitIndex].y;
    // A flat run has no height to scale and would divide by zero.
    if (yMax != yMin)
    {
        if (hitY == yMax)
        {
            // The lower limit yMin keeps the run from turning over. With a run from 0.2 to 0.6 and
            // its top dragged to 0.8, a point at 0.4 goes to 0.2 + 0.2 * 0.6 / 0.4 = 0.5.
            const float top = std::clamp(p.y, yMin, 1.0f);
            for (std::int32_t k = i; k <= j; ++k)
                c.points[k].y = yMin + (c.points[k].y - yMin) * (top - yMin) / (yMax - yMin);
        }
        else if (hitY == yMin)
        {
            // The mirror case, with the top held: dragging the bottom of the same run from 0.2 to
            // 0 takes 0.4 to 0.6 - 0.2 * 0.6 / 0.4 = 0.3.
            const float bottom = std::clamp(p.y, 0.0f, yMax);
            for (std::int32_t k = i; k <= j; ++k)
                c.points[k].y = yMax - (yMax - c.points[k].y) * (yMax - bottom) / (yMax - yMin);
        }
    }
    // Widths change only when the hit point is an edge of the run; an inner point stops here.
    if (!startAtHit && !endAtHit) return;
    const float px = std::clamp(p.x, c.points[0].x, c.points[c.size() - 1].x);
    const float xL = c.points[i].x, xR = c.points[j].x, w = xR - xL;
    if (w == 0.0f) return;
    const float d = px - pressPoint.x;
    // Widening can reach over points outside the run, so it rescales a copy and inserts that into
    // the curve. Narrowing stays within the run's old width and rescales the points in place.
    auto spread = [&](float a, float b)
    {
        UnoSpline::Array copy;
        runCopy(c, i, j, copy);
        copy.rescaleX(0, a, copy.size() - 1, b);
        c.insertCurvePoints(copy, false);
    };
    if (startAtHit)
    {
        // The moved edge stops at the fixed one: for a run from 0.2 to 0.5 and d = 0.4, min gives
        // 0.3 and the left edge ends at 0.5.
        if (d >= 0.0f)
            c.rescaleX(i, xL + std::min(d, w), j, xR);
        else
            spread(xL + d, xR);
    }
    else if (d <= 0.0f)
        c.rescaleX(i, xL, j, xR + std::max(d, -w));
    else
        spread(xL, xR + d);
}

// --- rotate -------------------------------------------------------------------------------

void UNO_RotateTool::process(UNO_ToolPoint p)
{
    UnoSpline::Array& c = *curve;
    const std::int32_t i = runFirst(), j = runLast();
    if (!validIndex(c, i) || !validIndex(c, j)) return;
    const float from = c.points[i].x, to = c.points[j].x, w = to - from;
    // Also protects the loops below, which would never end with a width of 0.
    if (!(w > 0.0f)) return;
    float e = p.x - pressPoint.x;
    // Brings the shift to between -w and 0, so that the shifted copy and one repeat of it to the
    // right cover the whole range. For a range from 0.2 to 0.6 and a drag of 0.1, e becomes -0.3:
    // the copies span -0.1 to 0.3 and 0.3 to 0.7.
    while (e > 0.0f)
        e -= w;
    while (e < -w)
        e += w;
    if (e == 0.0f) return;
    UnoSpline::Array copy;
    runCopy(c, i, j, copy);
    shiftX(copy, e);
    // The count is fixed before the loop because copy grows inside it. The repeats lie at or
    // beyond the copy's right edge, and q is taken by value since an insertion may move the
    // points.
    const std::int32_t m = copy.size();
    for (std::int32_t k = 0; k < m; ++k)
    {
        UnoSpline::Point q = copy.points[k];
        clearFlags(q, Flag::NoInHandle | Flag::NoOutHandle);
        q.x += w;
        copy.insertPoint(q, -1);
    }
    // Cuts off what sticks out on both sides, so the range keeps its old borders.
    copy.cropToRange(from, to);
    selectAll(copy);
    c.insertCurvePoints(copy, true);
    c.sortAndRenumber();
}

// --- multiply -----------------------------------------------------------------------------

void UNO_MultiplyTool::process(UNO_ToolPoint p)
{
    UnoSpline::Array& c = *curve;
    const std::int32_t i = runFirst(), last = runLast();
    if (!isSelected(c, i) || !isSelected(c, last) || last < i) return;
    const float dx = p.x - pressPoint.x;
    UnoSpline::Array copy;
    runCopy(c, i, last, copy);
    // With the option a single copy lands at the pointer's offset and becomes the selection,
    // however short the drag; otherwise copies are lined up edge to edge.
    if (option)
    {
        if (dx == 0.0f) return;
        shiftX(copy, dx);
        uno_tools::deselectAll(c);
        selectAll(copy);
        c.insertCurvePoints(copy, true);
        c.sortAndRenumber();
        return;
    }
    if (dx < 0.0f && i < 1) return;
    const float w = c.points[last].x - c.points[i].x;
    // A drag shorter than the run leaves no space for a whole copy, and a width of 0 cannot be
    // divided by.
    if (w == 0.0f || w > std::fabs(dx)) return;
    // Whole copies only: a drag of 0.7 with a run 0.3 wide gives 2.
    const auto copies = static_cast<std::int32_t>(std::floor(std::fabs(dx) / w));
    const float step = dx < 0.0f ? -w : w;
    for (std::int32_t k = 1; k <= copies; ++k)
    {
        // The same copy moves on by one width per round, so round k places it k widths from the
        // original.
        shiftX(copy, step);
        // Ends before the curve would reach 250 points; copies already inserted stay and are still
        // sorted below.
        if (copy.size() + c.size() >= 250) break;
        // Before the last copy goes in the curve is deselected, so that copy stays selected.
        if (k == copies) uno_tools::deselectAll(c);
        c.insertCurvePoints(copy, true);
    }
    c.sortAndRenumber();
}

// --- warps --------------------------------------------------------------------------------

double biasCurve(double u, double c)
{
    // The denominator equals u * c + (1 - u) * (1 - c), which is positive for u from 0 to 1 and c
    // strictly between them. For u = 0.25 and c = 0.75 the result is 0.1875 / 0.375 = 0.5.
    return u * c / ((2.0 * u - 1.0) * c + 1.0 - u);
}

double solveBias(double a, double b)
{
    double lo = a <= b ? 0.5 : 1e-5, hi = a <= b ? 0.9999 : 0.5;
    const double vLo = biasCurve(a, lo), vHi = biasCurve(a, hi);
    // A target outside what the bracket can reach gets the bracket end that comes nearest, since
    // the halving below needs the target between both values.
    if (b > vLo && b > vHi) return vLo > vHi ? lo : hi;
    if (b < vLo && b < vHi) return vLo < vHi ? lo : hi;
    double mid = (lo + hi) * 0.5;
    for (int round = 0; round < 10; ++round)
        for (int k = 0; k < 5; ++k)
        {
            mid = (lo + hi) * 0.5;
            const double vm = biasCurve(a, mid), vl = biasCurve(a, lo);
            // A sign change between lo and mid means the target lies in the lower half. Fifty
            // halvings shrink the bracket to less than 1e-15; for a = 0.25 and b = 0.5 it closes
            // in on 0.75.
            if ((vl - b) * (vm - b) <= 0.0)
                hi = mid;
            else
                lo = mid;
        }
    return mid;
}

namespace
{
double expoWarp(double u, double m, double t)
{
    // Averages a power curve from below with its mirror from above. The callers choose m and t so
    // that both halves send the press value to the pointer value: for 0.5 to 0.25, m = 2 and t is
    // about 0.415, giving (0.25 + 1 - 0.75) * 0.5 = 0.25. 0 and 1 stay put.
    return (std::pow(u, m) + 1.0 - std::pow(1.0 - u, t)) * 0.5;
}

// The warps' horizontal positions: the pointer's and the press's place across the range.
bool horizontalPlaces(const UnoSpline::Array& c, std::int32_t s, std::int32_t e, float px, float pressX,
                      double& g, double& h, float& xs, float& w)
{
    xs = c.points[s].x;
    const float xe = c.points[e].x;
    w = xe - xs;
    // g and h are still unset on this return, so callers must test the result before reading them.
    if (!(w > 0.0f)) return false;
    // Staying off 0 and 1 keeps the logarithms finite and the bias solvable when the pointer sits
    // on a range border.
    g = std::clamp((std::min(xe, std::max(px, xs)) - xs) / static_cast<double>(w), 1e-4, 0.9999);
    h = std::clamp((pressX - xs) / static_cast<double>(w), 1e-4, 0.9999);
    return true;
}
} // namespace

void UNO_WarpTool::process(UNO_ToolPoint p)
{
    UnoSpline::Array& c = *curve;
    const std::int32_t s = rangeStart, e = rangeEnd;
    if (!validIndex(c, s) || !validIndex(c, e) || e < s) return;
    const double a = std::clamp(std::clamp(static_cast<double>(p.y), 0.0, 1.0), 1e-5, 0.99999);
    const double b = std::clamp(static_cast<double>(pressPoint.y), 1e-5, 0.99999);
    if (a != b)
    {
        // Finds the bend that carries the press height to the pointer height and applies it to the
        // whole stretch. Pressed at 0.25 and dragged to 0.5, k is about 0.75, so a point at 0.5
        // rises to 0.75 while 0 and 1 keep their places.
        const double k = solveBias(b, a);
        if (k != 0.5)
            for (std::int32_t q = s; q <= e; ++q)
                c.points[q].y = static_cast<float>(biasCurve(c.points[q].y, k));
    }
    double g, h;
    float xs, w;
    if (!horizontalPlaces(c, s, e, p.x, pressPoint.x, g, h, xs, w) || g == h) return;
    const double l = solveBias(h, g);
    if (l == 0.5) return;
    // Works on the fraction of the range, so its ends stay fixed; the bend rises steadily, so the
    // points keep their x order.
    for (std::int32_t q = s; q <= e; ++q)
        c.points[q].x = xs + w * static_cast<float>(biasCurve((c.points[q].x - xs) / w, l));
}

void UNO_ExpLogWarpTool::process(UNO_ToolPoint p)
{
    UnoSpline::Array& c = *curve;
    const std::int32_t s = rangeStart, e = rangeEnd;
    if (!validIndex(c, s) || !validIndex(c, e) || e < s) return;
    // The limits keep log(a), log(b) and their counterparts for 1 - a and 1 - b finite and
    // non-zero.
    const double a = std::clamp(std::clamp(static_cast<double>(p.y), 0.0, 1.0), 1e-4, 0.9999);
    const double b = std::clamp(static_cast<double>(pressPoint.y), 1e-4, 0.9999);
    if (a != b)
    {
        const double m = std::log(a) / std::log(b), t = std::log(1.0 - a) / std::log(1.0 - b);
        if (m != 0.0)
            for (std::int32_t q = s; q <= e; ++q)
                c.points[q].y = static_cast<float>(expoWarp(c.points[q].y, m, t));
    }
    double g, h;
    float xs, w;
    if (!horizontalPlaces(c, s, e, p.x, pressPoint.x, g, h, xs, w) || g == h) return;
    const double m = std::log(g) / std::log(h), t = std::log(1.0 - g) / std::log(1.0 - h);
    if (m == 0.0) return;
    for (std::int32_t q = s; q <= e; ++q)
        c.points[q].x = xs + w * static_cast<float>(expoWarp((c.points[q].x - xs) / w, m, t));
}

void UNO_LinWarpTool::process(UNO_ToolPoint p)
{
    UnoSpline::Array& c = *curve;
    const std::int32_t s = rangeStart, e = rangeEnd, n = c.size();
    if (!validIndex(c, s) || !validIndex(c, e) || e < s) return;
    const float a = pressPoint.y, b = std::clamp(p.y, 0.0f, 1.0f);
    // Heights up to the press are scaled from 0, and those above it by their distance from 1.
    // Pressed at 0.5 and dragged to 0.75, up is 1.5 and down 0.5, so 0.2 goes to 0.3 and 0.8 to
    // 0.9. The tests avoid a division by zero at the borders.
    const float up = a == 0.0f ? 0.0f : b / a, down = a == 1.0f ? 0.0f : (1.0f - b) / (1.0f - a);
    std::int32_t selected = 0;
    for (std::int32_t q = 0; q < n; ++q)
        if (isSelected(c, q)) ++selected;
    // With a partial selection of two or more points, only the hit point and the inner points of
    // selected runs change height, which keeps the runs' edges joined to the rest.
    const bool runsOnly = selected >= 2 && selected < n;
    for (std::int32_t q = s; q <= e; ++q)
    {
        bool moves = !runsOnly || q == hitIndex;
        // The curve's first and last points count as having a selected neighbour on their open
        // side.
        if (!moves && isSelected(c, q))
            moves = (q == 0 || isSelected(c, q - 1)) && (q == n - 1 || isSelected(c, q + 1));
        if (!moves) continue;
        float& y = c.points[q].y;
        y = y <= a ? y * up : 1.0f - (1.0f - y) * down;
    }
    const float xs = c.points[s].x, xe = c.points[e].x;
    const float px = std::clamp(p.x, xs, xe), d = pressPoint.x;
    // Unlike the heights, x moves for the whole stretch. For a range from 0 to 1 with the press at
    // 0.5 dragged to 0.6, 0.25 goes to 0.3 and 0.75 to 0.8. If the press sits on a border, the
    // side without width is left alone.
    for (std::int32_t q = s; q <= e; ++q)
    {
        float& x = c.points[q].x;
        if (x <= d)
        {
            if (d != xs) x = xs + (x - xs) * (px - xs) / (d - xs);
        }
        else if (xe != d)
            x = xe - (xe - x) * (xe - px) / (xe - d);
    }
}

// --- pinch --------------------------------------------------------------------------------

bool UNO_PinchTool::dragDelta(float, float dy)
{
    if (!curve || !valid || !validIndex(*curve, hitIndex)) return false;
    UnoSpline::Array& c = *curve;
    const std::int32_t first = runFirst(), last = runLast();
    if (last < first || !validIndex(c, first) || !validIndex(c, last)) return false;
    const float g = c.points[hitIndex].x, h = c.points[hitIndex].y;
    // The farthest distances from the hit point in each direction, used to turn offsets into
    // fractions of 0 to 1.
    float left = 0.0f, right = 0.0f, below = 0.0f, above = 0.0f;
    for (std::int32_t q = first; q <= last; ++q)
    {
        left = std::max(left, g - c.points[q].x);
        right = std::max(right, c.points[q].x - g);
        below = std::max(below, h - c.points[q].y);
        above = std::max(above, c.points[q].y - h);
    }
    for (std::int32_t q = first; q <= last; ++q)
    {
        UnoSpline::Point& pt = c.points[q];
        // Leaves the hit point alone. A point off this height has a non-zero below or above to
        // divide by, and the same holds for left and right.
        if (pt.y == h) continue;
        const float v = std::fabs(pt.y - h) / (pt.y < h ? below : above);
        const float w = pt.x < g ? std::fabs(pt.x - g) / left : pt.x > g ? std::fabs(pt.x - g) / right : 0.0f;
        // Pulls points towards the hit height for a positive dy and pushes them away for a
        // negative one, fading to nothing at the horizontal rim. For h = 0.5, a highest point at
        // 0.9 halfway to the rim and dy = 0.5, the change is 0.5 * 0.5 * 1 * -0.4 = -0.1.
        pt.y += (1.0f - w) * dy * v * (h - pt.y);
    }
    return true;
}
