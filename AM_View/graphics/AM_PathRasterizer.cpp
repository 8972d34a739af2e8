/*
 * Fills a path into a 32-bit pixel buffer with antialiased edges by adding up signed coverage
 * changes instead of sampling points. softwareFillPath checks the target and the points, then
 * buildEdgeList turns the path into edges that accumulateEdge spreads over per-row cells. One of
 * three span fillers then goes down the rows, where drawRow sums the cells from left to right and
 * hands over runs of equal coverage for blending. The AM_PathRasterizer carries the state between
 * these steps (cells, touched rows, bounds, stops, working gradient line), so their order matters
 * and one object cannot serve two fills at once.
 */
#include "AM_View/graphics/AM_PathRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "AM_View/graphics/AM_Colour.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Maps linear coverage to blend weight as (i / 255)^0.6, which lifts partly covered pixels and
// leaves 0 and 1 alone: half coverage, index 127, becomes about 0.66.
const std::array<float, 256>& coverageTable()
{
    // Built on the first call; the language runs this initialiser once even when several threads
    // arrive together.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<float>(std::pow(i / 255.0, 0.6));
        return t;
    }();
    return table;
}

// One colour as the bytes the span fillers blend: straight components, trunc(c * 255).
struct SpanColour
{
    std::uint32_t blue, green, red, alpha;

    explicit SpanColour(const AM_Colour& c)
        : blue(colourByte(c.getBlue())), green(colourByte(c.getGreen())), red(colourByte(c.getRed())),
          alpha(colourByte(c.getAlpha()))
    {
    }
    explicit SpanColour(const float* rgba)
        : blue(colourByte(rgba[2])), green(colourByte(rgba[1])), red(colourByte(rgba[0])), alpha(colourByte(rgba[3]))
    {
    }
    // The fill colour at a gradient position.
    static SpanColour at(const AM_PathRasterizer& r, double position)
    {
        // Reads r.stops, so softwareFillPath has to fill the stops before a filler asks for a
        // colour.
        float rgba[4];
        evaluateGradientStops(r.stops.data(), r.stops.size(), static_cast<float>(position), 1.0f, rgba);
        return SpanColour(rgba);
    }
    // Blue sits in the lowest byte and alpha in the highest, the same layout the two blend
    // functions unpack and repack.
    std::uint32_t opaqueWord() const { return 0xFF000000u | (red << 16) | (green << 8) | blue; }
};

// ---------------------------------------------------------------------------------
// Coverage cells

void addCell(AM_PathRasterizer& r, std::int32_t x, std::int32_t y, float v)
{
    // A cell right of the clip would change no visible pixel, and a row outside it has no slot in
    // r.rows.
    if (v == 0.0f || x >= r.clipRight || y >= r.clipBottom || y < r.clipTop) return;
    const std::int32_t index = y - r.clipTop;
    std::vector<AM_PathRasterizer::Cell>& row = r.rows[static_cast<std::size_t>(index)];
    if (row.empty())
    {
        // The first cell of a row is a zero one at clip-left, so row.front() can collect
        // everything from further left without a search.
        row.push_back({r.clipLeft, 0.0f});
        r.touchedFirst = std::min(r.touchedFirst, index);
        r.touchedLast = std::max(r.touchedLast, index);
    }
    // Everything left of the clip changes the clip-left pixel and all right of it.
    if (x <= r.clipLeft)
    {
        row.front().cover += v;
        return;
    }
    // addRowPiece writes columns in pairs (c, c + 1), so a repeated column is usually one of the
    // last two cells. Merging merely keeps the row short: a duplicate that slips through is
    // harmless, because drawRow sums it and skips the empty span between equal columns.
    const std::size_t n = row.size();
    if (n > 2 && row[n - 1].x == x)
        row[n - 1].cover += v;
    else if (n >= 2 && row[n - 2].x == x)
        row[n - 2].cover += v;
    else
        row.push_back({x, v});
}

// A column from a device x that may lie far outside the clip: clamped where the
// difference no longer matters (left of the clip everything folds into the clip-left
// cell, right of it nothing is kept).
std::int32_t columnOf(double x, const AM_PathRasterizer& r)
{
    const double low = static_cast<double>(r.clipLeft) - 2.0;
    const double high = static_cast<double>(r.clipRight) + 1.0;
    return static_cast<std::int32_t>(std::floor(std::clamp(x, low, high)));
}

// The part of one row band that an edge crosses, from (xa) to (xb) over height h.
void addRowPiece(AM_PathRasterizer& r, std::int32_t row, double xa, double xb, double h, float sign)
{
    // Each crossing becomes two deltas that add up to the height it covers: the share of column c
    // right of the edge, and the remainder at c + 1. The running sum is then right inside the
    // crossed pixel and constant after it.
    const double left = std::min(xa, xb);
    const double right = std::max(xa, xb);
    const double clipLeft = r.clipLeft;
    if (left >= r.clipRight) return;
    // Wholly left of the clip the exact x no longer matters: the full height counts from the first
    // visible pixel on.
    if (right <= clipLeft)
    {
        addCell(r, r.clipLeft, row, static_cast<float>(h) * sign);
        return;
    }
    const double width = right - left;
    // Vertical piece, handled apart because the sloped case divides by width. With x = 10.25 and h
    // = 1, column 10 gets 0.75 and column 11 gets 0.25, so the sum is 0.75 in pixel 10 and 1 from
    // pixel 11 on.
    if (width < 1e-9)
    {
        const std::int32_t c = columnOf(left, r);
        const double a = (c + 1.0 - left) * h;
        addCell(r, c, row, static_cast<float>(a) * sign);
        addCell(r, c + 1, row, static_cast<float>(h - a) * sign);
        return;
    }
    double from = left;
    if (left < clipLeft)
    {
        // The piece left of the clip adds its whole height to the clip-left cell.
        addCell(r, r.clipLeft, row, static_cast<float>(h * (clipLeft - left) / width) * sign);
        from = clipLeft;
    }
    const std::int32_t last = std::min(columnOf(right, r), r.clipRight - 1);
    // Example: from 10.5 to 12 with h = 1, column 10 takes a third of the height and column 11 two
    // thirds. The cells end up as 0.083, 0.583 and 0.333 at columns 10, 11 and 12, which sum to
    // 0.083, 0.667 and 1.
    for (std::int32_t c = columnOf(from, r); c <= last; ++c)
    {
        const double pa = std::max(from, static_cast<double>(c));
        const double pb = std::min(right, c + 1.0);
        // A piece ending exactly on a column border reaches the next column with zero width.
        if (pb <= pa) continue;
        const double hp = h * (pb - pa) / width;
        // The area of the cell's row band right of the piece.
        const double a = (c + 1.0 - pb) * hp + (pb - pa) * hp * 0.5;
        addCell(r, c, row, static_cast<float>(a) * sign);
        addCell(r, c + 1, row, static_cast<float>(hp - a) * sign);
    }
}

// Splits one edge into row bands. Edges going down count positive and edges going up negative, so
// the two sides of a shape cancel to zero right of it. addEdge has already dropped horizontal
// edges, so the slope's divisor is not zero.
void accumulateEdge(AM_PathRasterizer& r, vec2 p1, vec2 p2)
{
    double x0 = p1.x, y0 = p1.y, x1 = p2.x, y1 = p2.y;
    if (std::fabs(x0 - x1) < 0.01) x0 = x1 = (x0 + x1) * 0.5;
    float sign = 1.0f;
    if (y0 > y1)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
        sign = -1.0f;
    }
    double s = (x1 - x0) / (y1 - y0);
    // Less than a thousandth of a pixel per row is treated as vertical, which lets the row loop
    // take the short path below.
    if (std::fabs(s) < 0.001)
    {
        x0 = x1 = (x0 + x1) * 0.5;
        s = 0.0;
    }
    const double top = r.clipTop;
    const double bottom = r.clipBottom;
    // Cut to the clip rows, moving x along the slope so that the remaining part keeps its place.
    if (y0 < top)
    {
        x0 += (top - y0) * s;
        y0 = top;
    }
    if (y1 > bottom)
    {
        x1 -= (y1 - bottom) * s;
        y1 = bottom;
    }
    const auto firstRow = static_cast<std::int32_t>(std::floor(y0));
    const auto endRow = static_cast<std::int32_t>(std::ceil(y1));
    if (firstRow >= endRow) return;

    for (std::int32_t row = firstRow; row < endRow; ++row)
    {
        // The first and last band may be partial: y from 3.25 to 5.5 gives heights 0.75, 1 and 0.5
        // in rows 3, 4 and 5.
        const double ya = std::max(y0, static_cast<double>(row));
        const double yb = std::min(y1, row + 1.0);
        const double h = yb - ya;
        if (h <= 0.0) continue;
        if (s == 0.0)
        {
            addRowPiece(r, row, x0, x0, h, sign);
            continue;
        }
        const double xa = x0 + (ya - y0) * s;
        const double xb = x0 + (yb - y0) * s;
        // Rows only move further right on an edge that leans right: nothing more to add.
        if (s > 0.0 && std::min(xa, xb) >= r.clipRight) break;
        addRowPiece(r, row, xa, xb, h, sign);
    }
}

// Keeps an edge unless it cannot change a visible pixel: horizontal, or wholly above, below or
// right of the clip. Edges left of the clip must stay, because they set the coverage that the
// visible pixels start with.
void addEdge(AM_PathRasterizer& r, const std::vector<vec2>& path, std::uint32_t a, std::uint32_t b)
{
    const vec2 p = path[a];
    const vec2 q = path[b];
    if (p.y == q.y) return;
    const auto top = static_cast<float>(r.clipTop);
    const auto bottom = static_cast<float>(r.clipBottom);
    const auto right = static_cast<float>(r.clipRight);
    if (p.y < top && q.y < top) return;
    if (p.y >= bottom && q.y >= bottom) return;
    if (p.x >= right && q.x >= right) return;
    // The key is twice the middle x. Sorting by it makes cells arrive roughly from left to right,
    // which helps addCell merge them.
    r.edges.push_back({p.x + q.x, a, b});
}

// Collects the edges of all subpaths, closing each back to its first point, and sets r.bounds to
// the box of the points, not limited to the clip. A subpath of one point closes onto itself and is
// dropped as horizontal. r.edges must be empty on entry and is emptied again at the end.
void buildEdgeList(AM_PathRasterizer& r, const std::vector<vec2>& path)
{
    bool boxStarted = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    // -1 means that no subpath is open, so repeated or leading break markers do nothing.
    std::int64_t subpathStart = -1;
    std::uint32_t previous = 0;
    const auto n = static_cast<std::uint32_t>(path.size());
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const vec2 p = path[i];
        if (isBreakMarker(p))
        {
            if (subpathStart >= 0) addEdge(r, path, previous, static_cast<std::uint32_t>(subpathStart));
            subpathStart = -1;
            continue;
        }
        if (!boxStarted)
        {
            left = right = p.x;
            top = bottom = p.y;
            boxStarted = true;
        }
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        if (subpathStart < 0)
            subpathStart = i;
        else
            addEdge(r, path, previous, i);
        previous = i;
    }
    if (subpathStart >= 0) addEdge(r, path, previous, static_cast<std::uint32_t>(subpathStart));
    r.bounds = {left, top, right - left, bottom - top};

    std::sort(r.edges.begin(), r.edges.end(),
              [](const AM_PathRasterizer::Edge& a, const AM_PathRasterizer::Edge& b) { return a.key < b.key; });
    for (const AM_PathRasterizer::Edge& e : r.edges)
        accumulateEdge(r, path[e.first], path[e.second]);
    r.edges.clear();
}

// ---------------------------------------------------------------------------------
// Rows and spans

// A pixel inside a path of many short edges sums its coverage from many float deltas
// and can end a little below 1; it still counts as fully covered, or the inside of a
// fine polygon would come out one step translucent.
constexpr float kFullCoverage = 0.9999f;

// Walks one row's sorted cells and hands each covered span (start, end, coverage) to
// the filler; empties the row.
template <class Span>
void drawRow(AM_PathRasterizer& r, std::int32_t y, Span&& span)
{
    std::vector<AM_PathRasterizer::Cell>& cells = r.rows[static_cast<std::size_t>(y - r.clipTop)];
    if (cells.empty()) return;
    std::sort(cells.begin(), cells.end(),
              [](const AM_PathRasterizer::Cell& a, const AM_PathRasterizer::Cell& b) { return a.x < b.x; });
    const std::array<float, 256>& table = coverageTable();
    float sum = 0.0f;
    // pixels addresses row 0 of the target, not the clip's first row, and stride counts bytes. The
    // product is formed in ptrdiff_t so that a large target does not overflow 32 bits.
    auto* line = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(r.pixels) +
                                                  static_cast<std::ptrdiff_t>(y) * r.stride);
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        sum += cells[i].cover;
        const std::int32_t start = std::max(cells[i].x, r.clipLeft);
        const std::int32_t end = i + 1 < cells.size() ? std::min(cells[i + 1].x, r.clipRight) : r.clipRight;
        // The sign only tells the winding direction. Overlapping parts of equal direction sum to 2
        // and count as full; an inner part of opposite direction sums to 0 and stays a hole.
        const float magnitude = std::fabs(sum);
        // The threshold swallows the rounding residue left where float deltas should cancel
        // exactly.
        if (magnitude <= 0.00001f || end <= start) continue;
        const float coverage = magnitude >= kFullCoverage
                                   ? 1.0f
                                   : table[static_cast<std::size_t>(static_cast<int>(magnitude * 255.0f))];
        span(line, start, end, coverage);
        r.pixelsWritten += static_cast<std::uint32_t>(end - start);
    }
    cells.clear();
}

// floor(c * e / 255) + floor(p * (255 - e) / 255) per byte, the colour's alpha as 255.
std::uint32_t blendSolid(std::uint32_t pixel, const SpanColour& c, std::uint32_t e)
{
    // Both terms round down, so a byte never exceeds 255 and cannot carry into its neighbour, but
    // it can lose a step: colour 200 on pixel 200 with e = 128 gives 100 + 99 = 199, where
    // blendRounded gives 200.
    const std::uint32_t keep = 255u - e;
    const std::uint32_t b = c.blue * e / 255u + (pixel & 0xFFu) * keep / 255u;
    const std::uint32_t g = c.green * e / 255u + ((pixel >> 8) & 0xFFu) * keep / 255u;
    const std::uint32_t rr = c.red * e / 255u + ((pixel >> 16) & 0xFFu) * keep / 255u;
    const std::uint32_t a = e + (pixel >> 24) * keep / 255u;
    return b | (g << 8) | (rr << 16) | (a << 24);
}

// x / 255 rounded to the nearest integer, exact for 0 <= x <= 255 * 255.
std::uint32_t divideBy255(std::uint32_t x)
{
    x += 128u;
    return (x + (x >> 8)) >> 8;
}

// p * (255 - e) + c * e per byte, divided by 255 with rounding; the colour's alpha as 255.
// (Dividing by 256 instead would leave a fully covered opaque pixel at 254.)
std::uint32_t blendRounded(std::uint32_t pixel, const SpanColour& c, std::uint32_t e)
{
    const std::uint32_t keep = 255u - e;
    const std::uint32_t b = divideBy255((pixel & 0xFFu) * keep + c.blue * e);
    const std::uint32_t g = divideBy255(((pixel >> 8) & 0xFFu) * keep + c.green * e);
    const std::uint32_t rr = divideBy255(((pixel >> 16) & 0xFFu) * keep + c.red * e);
    const std::uint32_t a = divideBy255((pixel >> 24) * keep + 255u * e);
    return b | (g << 8) | (rr << 16) | (a << 24);
}

// The weight stays within 0 to 255, which the blend functions need: 255 - e is unsigned and would
// wrap for a larger e.
std::uint32_t blendWeight(std::uint32_t alphaByte, float coverage)
{
    const float e = std::min(255.0f, static_cast<float>(alphaByte) * coverage);
    return static_cast<std::uint32_t>(e);
}

// The gradient position of pixel (x, y) is x * step + offset(y): the projection onto the
// working gradient line.
struct GradientAxis
{
    double dx, dy, lengthSquared;
    double sx, sy;

    explicit GradientAxis(const AM_PathRasterizer& r)
        : dx(static_cast<double>(r.workEnd.x) - r.workStart.x), dy(static_cast<double>(r.workEnd.y) - r.workStart.y),
          lengthSquared(dx * dx + dy * dy), sx(r.workStart.x), sy(r.workStart.y)
    {
    }
    // False when both ends coincide; offset, step and rowStep would then divide by zero.
    bool usable() const { return lengthSquared > 0.0; }
    double offset(std::int32_t y) const { return ((0.0 - sx) * dx + (y - sy) * dy) / lengthSquared; }
    double step() const { return dx / lengthSquared; }
    double rowStep() const { return dy / lengthSquared; }
};

// Uses one colour per row, stepping down the gradient, or the colour at position 0 for the whole
// fill when there is no gradient, a single row or a line without length. A slanted gradient line
// that gets here is sampled at x = 0 of each row.
void fillSpansSolid(AM_PathRasterizer& r, std::int32_t first, std::int32_t last)
{
    const GradientAxis axis(r);
    const bool perRow = r.colour->isGradient() && last > first && axis.usable();
    double position = perRow ? axis.offset(first) : 0.0;
    const double rowStep = perRow ? axis.rowStep() : 0.0;
    for (std::int32_t y = first; y <= last; ++y, position += rowStep)
    {
        const SpanColour c = SpanColour::at(r, position);
        drawRow(r, y, [&](std::uint32_t* line, std::int32_t start, std::int32_t end, float coverage) {
            // Above 0.999 can only mean full coverage, as the highest partial weight in the table
            // is about 0.998. Opaque pixels then need no blending.
            if (end - start > 4 && coverage > 0.999f && c.alpha == 255)
            {
                std::fill(line + start, line + end, c.opaqueWord());
                return;
            }
            const std::uint32_t e = blendWeight(c.alpha, coverage);
            for (std::int32_t x = start; x < end; ++x)
                line[x] = blendSolid(line[x], c, e);
        });
    }
}

// Evaluates the gradient at each pixel. It does not test usable() itself: softwareFillPath calls
// it only when the line's ends differ in x, so the length is above zero.
void fillSpansGradient(AM_PathRasterizer& r, std::int32_t first, std::int32_t last)
{
    const GradientAxis axis(r);
    const double step = axis.step();
    for (std::int32_t y = first; y <= last; ++y)
    {
        const double offset = axis.offset(y);
        drawRow(r, y, [&](std::uint32_t* line, std::int32_t start, std::int32_t end, float coverage) {
            for (std::int32_t x = start; x < end; ++x)
            {
                const SpanColour c = SpanColour::at(r, x * step + offset);
                line[x] = blendRounded(line[x], c, blendWeight(c.alpha, coverage));
            }
        });
    }
}

// Asks the shader for the colour of each covered pixel; r.shader must be set, which
// softwareFillPath tests first.
void fillSpansShaded(AM_PathRasterizer& r, std::int32_t first, std::int32_t last)
{
    AM_Colour pixelColour;
    for (std::int32_t y = first; y <= last; ++y)
    {
        drawRow(r, y, [&](std::uint32_t* line, std::int32_t start, std::int32_t end, float coverage) {
            for (std::int32_t x = start; x < end; ++x)
            {
                // Set afresh for each pixel, so that what the shader did to the colour does not
                // carry over to the next one.
                pixelColour.setRGBAf(r.colour->getRed(), r.colour->getGreen(), r.colour->getBlue(),
                                     r.colour->getAlpha());
                pixelColour.setRotation(r.colour->getRotation());
                r.shader->shadePixel({static_cast<float>(x) + r.shaderOffset.x,
                                      static_cast<float>(y) + r.shaderOffset.y},
                                     pixelColour);
                const SpanColour c(pixelColour);
                line[x] = blendRounded(line[x], c, blendWeight(c.alpha, coverage));
            }
        });
    }
}

// Empties the rows still holding cells (a fill that drew nothing, rows past the box).
void clearTouchedRows(AM_PathRasterizer& r)
{
    // Cells left behind would add to the coverage of the next fill. With no row touched, first is
    // above last and the loop does not run.
    for (std::int32_t i = r.touchedFirst; i <= r.touchedLast; ++i)
        r.rows[static_cast<std::size_t>(i)].clear();
    r.touchedFirst = std::numeric_limits<std::int32_t>::max();
    r.touchedLast = -1;
}

// The clip must lie at non-negative coordinates, be non-empty and fit into a row of 4 bytes per
// pixel; the 64-bit product cannot overflow. The height of the buffer is not tested, so the caller
// must provide clipBottom rows.
bool targetUsable(const AM_PathRasterizer& r)
{
    return r.pixels && r.clipLeft >= 0 && r.clipTop >= 0 && r.clipRight > r.clipLeft &&
           r.clipBottom > r.clipTop && static_cast<std::int64_t>(r.stride) >= std::int64_t{4} * r.clipRight;
}

// A row index from a float coordinate, limited to [low, high] before the conversion.
std::int32_t rowIndex(float y, std::int32_t low, std::int32_t high)
{
    // Converting a float outside the integer's range is undefined, hence the clamp while still in
    // double.
    const double t = std::trunc(static_cast<double>(y));
    return static_cast<std::int32_t>(std::clamp(t, static_cast<double>(low), static_cast<double>(high)));
}
} // namespace

// The same weighting that drawRow applies, for a single coverage value. The negated comparison
// also sends NaN to 0, so it never reaches the table index.
float rasterCoverageWeight(float coverage)
{
    if (!(coverage > 0.0f)) return 0.0f;
    if (coverage >= 1.0f) return 1.0f;
    return coverageTable()[static_cast<std::size_t>(static_cast<int>(coverage * 255.0f))];
}

// Draws the path closed and filled, limited to the clip. Fewer than three points, an unusable
// target or a missing colour return without a log line. The steps depend on each other:
// buildEdgeList sets the bounds that the row range and the gradient line are taken from.
void softwareFillPath(AM_PathRasterizer& r, const std::vector<vec2>& path)
{
    if (path.size() < 3) return;
    if (!targetUsable(r) || !r.colour) return;
    // Edges store point indexes in 32 bits.
    if (path.size() > std::numeric_limits<std::uint32_t>::max())
    {
        AM_STD::logPrintf("softwareFillPath: a path of more than 4294967295 points is not drawn");
        return;
    }
    // One NaN or infinity would spoil the bounds and the coverage sums. Break markers pass through
    // the same test, so they must be finite values.
    for (std::size_t i = 0; i < path.size(); ++i)
        if (!std::isfinite(path[i].x) || !std::isfinite(path[i].y))
        {
            AM_STD::logPrintf("softwareFillPath: point %d is not finite, the path is not drawn",
                              static_cast<std::int32_t>(i));
            return;
        }

    const auto rowCount = static_cast<std::size_t>(r.clipBottom - r.clipTop + 1);
    // The rows only grow and are kept between fills, which saves allocating them again.
    if (r.rows.size() < rowCount) r.rows.resize(rowCount);
    r.touchedFirst = std::numeric_limits<std::int32_t>::max();
    r.touchedLast = -1;
    buildEdgeList(r, path);

    const std::int32_t first = rowIndex(r.bounds.y, r.clipTop, r.clipBottom);
    // The lower limit is one above the clip, so a path wholly above it gives last < first and no
    // row is drawn; a path below gets the same result from first = clipBottom.
    const std::int32_t last = rowIndex(r.bounds.y + r.bounds.height, r.clipTop - 1, r.clipBottom - 1);
    switch (r.shading)
    {
    case AM_PathRasterizer::kShader:
        if (r.shader)
            fillSpansShaded(r, first, last);
        else
            AM_STD::logPrintf("softwareFillPath: shaded fill without a shader, nothing drawn");
        break;
    case AM_PathRasterizer::kSolid:
    case AM_PathRasterizer::kLinearGradient:
        // The solid filler reads its colour from the stops as well, so they are rebuilt for both
        // modes; the clear is needed because the call below appends.
        r.stops.clear();
        appendGradientStops(*r.colour, r.stops);
        r.workStart = r.gradientStart;
        r.workEnd = r.gradientEnd;
        if (r.colour->isGradient()) r.colour->getGradientLine(r.bounds, r.workStart, r.workEnd);
        // A vertical gradient line is one colour per row: the solid filler does that.
        if (r.shading == AM_PathRasterizer::kLinearGradient && r.workStart.x != r.workEnd.x)
            fillSpansGradient(r, first, last);
        else
            fillSpansSolid(r, first, last);
        break;
    default:
        AM_STD::logPrintf("Shading #%d not implemented", static_cast<std::int32_t>(r.shading));
        break;
    }
    // Also needed after the cases that drew nothing, since the cells were collected before the
    // switch.
    clearTouchedRows(r);
}
