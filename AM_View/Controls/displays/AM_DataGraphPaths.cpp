/*
 * Turns raw data blocks into the point lists a data graph draws: a scope trace, a point cloud, a
 * spectrum or a record of several graphs. Calculator keeps the points of all its paths in one
 * array, and each path is a slice of it, so a calculation calls clearPaths, then beginPath, add
 * and endPath for one path after another. The blocks are read by byte offset once their size has
 * been checked. graphRecord picks among plain curves, outlines from SideBuilder, the two band
 * builders and the spectral lines, and style tells how the points are to be drawn. Peaks, holds
 * and the frequency limit outlast a call, so a result can depend on earlier blocks.
 */
#include "AM_View/Controls/displays/AM_DataGraphPaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_SpectrumHelpers.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_DataGraphPaths
{
namespace
{
// Messages that would repeat on every calculation are written once, then skipped for the
// next 100 occurrences. Editor thread only, shared by every data graph.
struct Throttle
{
    std::int32_t countdown = 0;
    // The first call passes and sets the countdown to 100; the next 100 calls bring it down to 0
    // and are refused, and call 102 passes again.
    bool pass()
    {
        if (--countdown >= 0) return false;
        countdown = 100;
        return true;
    }
};
Throttle rateMessages, sampleCountMessages;

// Copying the bytes avoids a misaligned read, since a block need not be aligned for T. There is no
// bounds check here: the caller must have compared the offset with the block size.
template <typename T>
T readAt(const unsigned char* base, std::size_t offset)
{
    T value;
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

// The text ends at the first zero byte or after the smaller of capacity and keep, so a field
// without a terminator is not read past its end. A 32-byte name with keep 31 gives at most 31
// characters.
std::string textAt(const unsigned char* base, std::size_t offset, std::size_t capacity, std::size_t keep)
{
    const char* text = reinterpret_cast<const char*>(base + offset);
    return std::string(text, strnlen(text, std::min(capacity, keep)));
}

float distance(const Point& a, const Point& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The two points must differ, or the division by d gives no usable direction. The outline builders
// ensure this by running withoutRepeats first.
Point unit(const Point& from, const Point& to)
{
    const float d = distance(from, to);
    return {(to.x - from.x) / d, (to.y - from.y) / d};
}

// Only neighbours are compared, so A, A, B, A becomes A, B, A: a curve may return to an earlier
// point, but no segment has zero length.
std::vector<Point> withoutRepeats(const std::vector<Point>& points)
{
    std::vector<Point> out;
    out.reserve(points.size());
    for (const auto& p : points)
        if (out.empty() || !(out.back() == p)) out.push_back(p);
    return out;
}

// One side of an outline: the offset points of `points` on the side `sign` (+1 along the
// normal, -1 against it), by the steps of the outline builder.
struct SideBuilder
{
    // Half the line width, the offset each side gets before function and depth modify it.
    float h;
    std::int32_t function;
    float depth;
    // True when the points are one edge of a band; it changes only what function 2 does, in
    // halfWidth and in build.
    bool band;

    float halfWidth(const Point& u1, const Point& u2) const
    {
        const float bend = std::fabs(u1.x - u2.y);
        switch (function)
        {
        // Widens flat runs and leaves vertical ones alone. With depth 0.5 a horizontal run has
        // u1.x + u2.x = 2 and gets (1 + 0.5 * 4) * h = 3h, while a vertical run has a sum of 0 and
        // gets h.
        case 1:
            return (1.0f + depth * (u1.x + u2.x) * (u1.x + u2.x)) * h;
        case 2:
            return band ? (1.0f + depth * std::sqrt(bend)) * h : h;
        case 3:
            return (1.0f + depth * bend) * h;
        case 4:
            return (1.0f + depth * bend * bend) * h;
        default:
            return h;
        }
    }

    // Both sides at once; `left` gets the + side and `right` the - side.
    void build(const std::vector<Point>& pts, std::vector<Point>& left, std::vector<Point>& right) const
    {
        const std::size_t n = pts.size();
        for (std::size_t i = 1; i + 1 < n; ++i)
        {
            const Point& p = pts[i - 1];
            const Point& q = pts[i];
            const Point& r = pts[i + 1];
            const Point u1 = unit(p, q), u2 = unit(q, r);
            // Each normal is its segment's direction turned by a quarter: a segment running right,
            // (1, 0), has the normal (0, 1). The + side is therefore the one with larger y on a
            // left-to-right curve.
            Point e1{-u1.y, u1.x}, e2{-u2.y, u2.x};
            const float rr = halfWidth(u1, u2);
            // Both normals point straight along y here, so the curve is only shifted up and down
            // by h and no corner needs a join.
            if (function == 2 && !band) e1 = e2 = {0.0f, 1.0f};
            // The start point has no segment before it, so it is offset along the first segment's
            // normal alone, while the first inner point is handled.
            if (i == 1)
            {
                left.push_back({p.x + h * e1.x, p.y + h * e1.y});
                right.push_back({p.x - h * e1.x, p.y - h * e1.y});
            }
            Point v{e1.x + e2.x, e1.y + e2.y};
            const float vl = std::hypot(v.x, v.y);
            // When the curve turns straight back, the normals cancel and v stays zero; dividing by
            // its length would spoil the points.
            if (vl > 0.0f) v = {v.x / vl, v.y / vl};
            // The cosine of half the angle between the normals, from their dot product. A
            // right-angle turn has dot product 0, so cosHalf is 0.707 and the corner lies at 1.414
            // times rr. The max keeps rounding from putting a negative number under the root.
            const float cosHalf = std::sqrt(std::max(0.0f, (1.0f + e1.x * e2.x + e1.y * e2.y) / 2.0f));
            // A full reversal would divide by zero; 4.0 is simply above the limit below and so
            // selects the cut corner.
            const float miter = cosHalf > 0.0f ? rr / cosHalf : 4.0f;
            // The limit is an absolute length, not a multiple of the width, so an rr above 3 takes
            // the cut-corner branches even on a straight run.
            if (miter <= 3.0f)
            {
                left.push_back({q.x + miter * v.x, q.y + miter * v.y});
                right.push_back({q.x - miter * v.x, q.y - miter * v.y});
            }
            else if (distance({q.x - v.x, q.y - v.y}, p) < distance({q.x + v.x, q.y + v.y}, p))
            {
                left.push_back({q.x + rr * e1.x, q.y + rr * e1.y});
                left.push_back({q.x + rr * e2.x, q.y + rr * e2.y});
                right.push_back({q.x - miter * v.x, q.y - miter * v.y});
            }
            else
            {
                right.push_back({q.x - rr * e1.x, q.y - rr * e1.y});
                right.push_back({q.x - rr * e2.x, q.y - rr * e2.y});
                left.push_back({q.x + miter * v.x, q.y + miter * v.y});
            }
            if (i + 2 == n)
            {
                left.push_back({r.x + rr * e2.x, r.y + rr * e2.y});
                right.push_back({r.x - rr * e2.x, r.y - rr * e2.y});
            }
        }
    }
};
} // namespace

// The + side runs forward and the - side backward, so the points go once around the line and can
// be filled as one polygon. Fewer than three points after removing repeats leave out empty. out
// must not be the same vector as points, because it is cleared before points is read.
void buildOutline(const std::vector<Point>& points, std::vector<Point>& out, float width,
                  std::int32_t function, float depth)
{
    out.clear();
    const std::vector<Point> pts = withoutRepeats(points);
    if (pts.size() < 3) return;
    std::vector<Point> left, right;
    SideBuilder{width / 2.0f, function, depth, false}.build(pts, left, right);
    out = left;
    out.insert(out.end(), right.rbegin(), right.rend());
}

// The points alternate between the two edges: even indexes form one, odd indexes the other. Only
// the + side of the even edge and the - side of the odd one are kept, so on a left-to-right curve
// the band grows outward when the even points have the larger y. Each edge needs three points
// after removing repeats, or out stays empty.
void buildBandOutline(const std::vector<Point>& points, std::vector<Point>& out, float width,
                      std::int32_t function, float depth)
{
    out.clear();
    std::vector<Point> upper, lower;
    for (std::size_t i = 0; i < points.size(); ++i)
        (i % 2 == 0 ? upper : lower).push_back(points[i]);
    upper = withoutRepeats(upper);
    lower = withoutRepeats(lower);
    if (upper.size() < 3 || lower.size() < 3) return;
    const SideBuilder side{width / 2.0f, function, depth, true};
    std::vector<Point> upperOut, unused, lowerOut;
    side.build(upper, upperOut, unused);
    unused.clear();
    side.build(lower, unused, lowerOut);
    out = upperOut;
    out.insert(out.end(), lowerOut.rbegin(), lowerOut.rend());
}

Calculator::Calculator()
{
    // add never goes beyond kMaxPoints, so the array does not have to grow while points are added
    // through it.
    pointArray.reserve(kMaxPoints);
    extentMin.fill(10000.0f);
    extentMax.fill(-1.0f);
}

void Calculator::clearPaths()
{
    pointArray.clear();
    counts.fill(0);
    starts.fill(0);
}

void Calculator::beginPath(std::int32_t p)
{
    starts[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(pointArray.size());
}

void Calculator::add(float x, float y)
{
    // Points beyond the limit are dropped silently. endPath counts what was really stored, so a
    // path cut short here still has a valid slice.
    if (pointArray.size() < kMaxPoints) pointArray.push_back({x, y});
}

void Calculator::endPath(std::int32_t p)
{
    counts[static_cast<std::size_t>(p)] =
        static_cast<std::int32_t>(pointArray.size()) - starts[static_cast<std::size_t>(p)];
}

// Returns a copy, which stays valid after the next clearPaths.
std::vector<Point> Calculator::path(std::int32_t p) const
{
    const auto start = pointArray.begin() + starts[static_cast<std::size_t>(p)];
    return {start, start + counts[static_cast<std::size_t>(p)]};
}

// A path with at most one point keeps 10000 as its minimum and -1 as its maximum; a minimum above
// the maximum thus marks a path without an extent.
void Calculator::verticalExtents()
{
    for (std::int32_t p = 0; p < kMaxGraphs; ++p)
    {
        auto& lo = extentMin[static_cast<std::size_t>(p)];
        auto& hi = extentMax[static_cast<std::size_t>(p)];
        lo = 10000.0f;
        hi = -1.0f;
        if (pathCount(p) <= 1) continue;
        for (const auto& pt : path(p))
        {
            lo = std::min(lo, pt.y);
            hi = std::max(hi, pt.y);
        }
    }
}

void Calculator::oscilloscope(const void* block, std::size_t size, const Area& area)
{
    clearPaths();
    // Maps a byte to a height with 0 at the bottom and 255 at the top. It depends on the area, so
    // it is filled anew on each call, even when there is no block to draw.
    for (std::size_t i = 0; i < byteToY.size(); ++i)
        byteToY[i] = area.height - static_cast<float>(i) * (area.height / 255.0f);
    if (!block || size < kScopeSamples) return;
    const auto* bytes = static_cast<const unsigned char*>(block);
    const float x = area.x0 + 2.0f;
    // Leaves a margin of 2 on both sides: sample 0 lies at x0 + 2 and sample 511 at x0 + width -
    // 2.
    const float step = (area.width - 4.0f) / 511.0f;
    beginPath(0);
    for (std::size_t k = 0; k < kScopeSamples; ++k)
        add(x + static_cast<float>(k) * step, area.y0 + byteToY[bytes[k]]);
    endPath(0);
    style = kStroked;
}

void Calculator::points(const void* block, std::size_t size, const Area& area)
{
    clearPaths();
    style = kPixels;
    if (!block) return;
    const auto* base = static_cast<const unsigned char*>(block);
    beginPath(0);
    // The block is a row of float pairs of 8 bytes each; the integer division ignores an
    // incomplete pair at the end.
    for (std::size_t i = 0; i < size / 8; ++i)
    {
        const float a = readAt<float>(base, 8 * i), b = readAt<float>(base, 8 * i + 4);
        // Both values must lie strictly between -100 and 100, and a NaN fails these comparisons
        // too. Zero falls on the middle: in an area 200 wide, a = 50 gives x = 200 * 50 / 200 +
        // 100 = 150.
        if (a > -100.0f && a < 100.0f && b > -100.0f && b < 100.0f)
            add(area.width * a / 200.0f + area.width / 2.0f, area.height * b / 200.0f + area.height / 2.0f);
    }
    endPath(0);
}

void Calculator::spectrum(const void* block, std::size_t size, const Area& area, const Settings& settings)
{
    if (block && size != kSpectrumBlockSize)
    {
        clearPaths();
        AM_STD::logPrintf("AM_View_DataGraph %s Param 3 / %s is wrong type", settings.controlName.c_str(),
                          settings.parameterName.c_str());
        return;
    }
    // The per-column arrays are indexed by column, so the width is capped at kMaxColumns.
    const std::int32_t width = std::clamp(static_cast<std::int32_t>(area.width), 0, kMaxColumns);
    const float height = area.height;

    // One label per 23 columns, each in the middle of an equal share of the width. A width of 230
    // gives 10 labels, the first at column 12 and the second at 35.
    numLabels = std::min(width / 23, kMaxLabels);
    for (std::int32_t j = 0; j < numLabels; ++j)
        labelPos[static_cast<std::size_t>(j)] =
            static_cast<std::int32_t>(std::floor((j + 0.5f) * area.width / numLabels + 0.5f));
    // An end mark that no column reaches; labelPos therefore needs one entry more than kMaxLabels.
    labelPos[static_cast<std::size_t>(numLabels)] = 100000;

    // Without a block every bin keeps the gain 1, so all columns get the same level and the result
    // is a straight line.
    std::vector<float> values(kSpectrumValues, 1.0f);
    std::int32_t samples = static_cast<std::int32_t>(kSpectrumValues);
    float rate = 44100.0f;
    if (!block)
    {
        AM_STD::logPrintf("Spectrum = NULL");
        AM_STD::logPrintf("No spectrum available; drawing straight line in data graph.");
        specName.clear();
    }
    else
    {
        const auto* base = static_cast<const unsigned char*>(block);
        specName.clear();
        rate = readAt<float>(base, 4);
        // Written as a negated range so that a NaN rate is rejected as well.
        if (!(rate >= 10000.0f && rate <= 300000.0f))
        {
            if (rateMessages.pass())
                AM_STD::logPrintf("sample rate %d in spectrum out of bounds. Set to %f default.",
                                  static_cast<std::int32_t>(rate), 44100.0);
            rate = 44100.0f;
        }
        else if (highHz > rate / 2.0f)
            highHz = rate / 2.0f; // lasts: a later block of a higher rate keeps it
        std::memcpy(values.data(), base + 8, kSpectrumValues * sizeof(float));
        samples = readAt<std::int32_t>(base, 0);
        if (samples < 128)
        {
            if (sampleCountMessages.pass())
                AM_STD::logPrintf("numSamples %d in spectrum out of bounds. Set to 2048 default.", samples);
            samples = 2048;
        }
        // The transform works in place on values, so the count must not exceed the buffer,
        // whatever the block claims.
        samples = std::min(samples, static_cast<std::int32_t>(kSpectrumValues));
        ::magnitudeSpectrum(values.data(), samples);
        specName = textAt(base, 8 + 4 * kSpectrumValues, 64, 63);
    }
    const std::int32_t lastBin = std::max(0, samples / 2 - 1);
    // Bins outside the spectrum take the level of the nearest end, so the interpolation below may
    // ask for k - 1 and k + 2 without a check of its own.
    auto dbOf = [&](std::int32_t bin)
    { return ::gainToDb(values[static_cast<std::size_t>(std::clamp(bin, 0, std::min(lastBin, 1023)))]); };

    // At 44100 Hz and 2048 samples a bin is about 21.5 Hz wide, so 100 Hz lies at bin 4.64. The
    // start and end stay fractional.
    const float binHz = rate / static_cast<float>(samples);
    float l = lowHz / binHz;
    const float end = highHz / binHz;
    if (l < 0.0f || l > 500.0f || end < l)
    {
        // The curve stays as the last good block left it: a range the resolution cannot
        // show must not blank the display.
        AM_STD::logPrintf("DataGraph Error: startBin %f, endBin %f", static_cast<double>(l),
                          static_cast<double>(end));
        return;
    }
    // The old points are dropped only now, after the range check; clearing earlier would lose the
    // curve that check means to keep.
    clearPaths();
    // Each column covers q times the frequency of the one before, which gives a logarithmic axis.
    // From bin 4 to bin 64 in 4 columns q is 2, and the columns start at bins 4, 8, 16 and 32.
    const float q = width > 0 ? std::pow(end / l, 1.0f / static_cast<float>(width)) : 1.0f;

    std::int32_t column = 0, label = 0;
    // Stores one column and moves on, so both loops below share the column and label counters. A
    // peak is replaced by a higher level at once; otherwise it stands for 200 further calls and
    // the next one takes the current level. Labels are filled in rising column order, so one
    // running index is enough.
    auto store = [&](float d, float labelHzHere)
    {
        const auto i = static_cast<std::size_t>(column);
        level[i] = d;
        if (d > peak[i] || hold[i] > 199)
        {
            peak[i] = d;
            hold[i] = 0;
        }
        else
            ++hold[i];
        if (label < numLabels && column == labelPos[static_cast<std::size_t>(label)])
            labelHz[static_cast<std::size_t>(label++)] = labelHzHere;
        ++column;
    };
    // Columns narrower than a bin: Catmull-Rom between the bins' levels.
    while (column < width && l * q - l < 1.0f)
    {
        const auto k = static_cast<std::int32_t>(l);
        const float f = l - static_cast<float>(k);
        // Below bin 1 the level of bin 1 stands in for that of bin 0, so these columns do not
        // slope toward bin 0.
        const bool belowFirst = l < 1.0f;
        const float p0 = belowFirst ? dbOf(1) : dbOf(k - 1);
        const float p1 = belowFirst ? dbOf(1) : dbOf(k);
        const float p2 = belowFirst && k < 0 ? dbOf(1) : dbOf(k + 1);
        const float p3 = dbOf(k + 2);
        const float m1 = (p2 - p0) / 2.0f, m2 = (p3 - p1) / 2.0f;
        const float a = 2.0f * (p1 - p2) + m1 + m2;
        const float c = 3.0f * (p1 - p2) + 2.0f * m1 + m2;
        // The cubic starts at p1 for f = 0 and ends at p2 for f = 1, so neighbouring bins join
        // without a jump.
        store(a * f * f * f - c * f * f + m1 * f + p1, static_cast<float>(k) * binHz);
        l *= q;
    }
    // Wider columns: the loudest bin they cover.
    while (column < width)
    {
        const auto first = static_cast<std::int32_t>(l);
        const float next = l * q;
        // At least one bin is read. For l = 10.5 and next = 12.6 these are bins 10 and 11, and the
        // following column starts at 12, so none is skipped.
        const std::int32_t stop = std::max(first + 1, static_cast<std::int32_t>(next));
        float loudest = 0.0f;
        for (std::int32_t b = first; b < stop && b <= lastBin; ++b)
            loudest = std::max(loudest, values[static_cast<std::size_t>(b)]);
        store(::gainToDb(loudest), static_cast<float>(stop) * binHz);
        l = next;
    }

    const float usable = height - 9.0f;
    const float middle = std::round(usable / 2.0f);
    beginPath(0);
    // Level 0 lies on the middle line. With height 109 and rangeDb 100, usable is 100 and middle
    // 50, so a level of -20 gives y = 70.
    for (std::int32_t i = 0; i < width; ++i)
        add(static_cast<float>(i), middle - level[static_cast<std::size_t>(i)] * usable / settings.rangeDb);
    endPath(0);
    style = kStroked;
}

// settings is taken by value because a record of kind 5 switches polygonLine to 10 for this call
// alone.
void Calculator::graphRecord(const void* block, std::size_t size, const Area& area, Settings settings)
{
    clearPaths();
    const auto* base = static_cast<const unsigned char*>(block);
    std::int32_t graphs = 0, values = 0;
    if (base && size >= kRecordHeaderSize)
    {
        graphs = std::min(readAt<std::int32_t>(base, 0), kMaxGraphs);
        values = readAt<std::int32_t>(base, 4);
    }
    // The value rows must lie within the block; a record that claims more is no data.
    if (graphs < 1 || values < 1 ||
        kRecordHeaderSize + 4ull * static_cast<std::uint64_t>(values) * static_cast<std::uint64_t>(graphs) >
            size)
    {
        nothing = true;
        return;
    }
    // With these, value 1 lies at y = b, the top, and value 0 at b + d, the bottom; x runs from a
    // to a + c.
    const float a = area.x0 + 0.5f, b = area.y0 + 0.5f, c = area.width - 1.0f, d = area.height - 1.0f;
    const auto kind = [&](std::int32_t g)
    { return readAt<std::int32_t>(base, 352 + 4 * static_cast<std::size_t>(g)); };
    const auto value = [&](std::int32_t g, std::int32_t k)
    {
        return readAt<float>(base, kRecordHeaderSize +
                                       4 * (static_cast<std::size_t>(values) * static_cast<std::size_t>(g) +
                                            static_cast<std::size_t>(k)));
    };
    if (kind(0) == 5) settings.polygonLine = 10;
    for (std::int32_t g = 0; g < numGraphs; ++g)
    {
        const auto i = static_cast<std::size_t>(g);
        names[i] = textAt(base, 16 + 32 * i, 32, 31);
        zeroLines[i] = readAt<float>(base, 144 + 4 * i);
        scales[i] = readAt<float>(base, 160 + 4 * i);
    }
    xRange = {readAt<float>(base, 208), readAt<float>(base, 212)};
    titleText = textAt(base, 224, 128, 63);
    numGraphs = graphs;
    // A row whose first value is kSeparator counts as empty. Its path is still begun and ended, so
    // path numbers keep matching graph numbers.
    const auto hasData = [&](std::int32_t g) { return value(g, 0) != kSeparator; };

    if (settings.polygonLine == 4)
    {
        logX = peaks = false;
        for (std::int32_t g = 0; g < graphs; ++g)
        {
            auto& graphPath = graphPaths[static_cast<std::size_t>(g)];
            graphPath.clear();
            beginPath(g);
            if (hasData(g))
            {
                std::int32_t n = values;
                if (kind(g) == 0)
                {
                    // The count is read unsigned and held in 64 bits, so a huge one is cut to
                    // values below instead of turning negative.
                    const auto valid = static_cast<std::int64_t>(
                        readAt<std::uint32_t>(base, 176 + 8 * static_cast<std::size_t>(g)));
                    if (valid > values)
                        AM_STD::logPrintf("more samples than expected: %d vs %d",
                                          static_cast<std::int32_t>(valid), values);
                    n = static_cast<std::int32_t>(std::min<std::int64_t>(valid, values));
                }
                // One graph of kind 3 is enough to set both flags for the whole record.
                if (kind(g) == 3) logX = peaks = true;
                // When the points stand further apart than the threshold, the outline is drawn at
                // a quarter of the line width.
                const bool thin = n > 0 && area.width / static_cast<float>(n) > settings.pointThreshold;
                std::vector<Point> pts;
                for (std::int32_t k = 0; k < n; ++k)
                {
                    float y = (1.0f - value(g, k)) * d + b;
                    // The negated test also catches NaN, which would otherwise travel through the
                    // outline's lengths and normals.
                    if (!(y <= 5000.0f)) y = 5000.0f;
                    pts.push_back(
                        {a + static_cast<float>(k) * c / static_cast<float>(std::max(1, n - 1)), y});
                }
                const std::int32_t recordStyle =
                    readAt<std::int32_t>(base, 368 + 4 * static_cast<std::size_t>(g));
                std::vector<Point> polygon;
                const float depth = settings.offsetFunctionDepth * 0.01f;
                // Here the row alternates between a band's two edges, so there is no single centre
                // line and graphPath stays empty.
                if (recordStyle == 4)
                    buildBandOutline(pts, polygon, settings.lineWidthGraph, settings.offsetFunction, depth);
                else
                {
                    graphPath = pts;
                    buildOutline(pts, polygon,
                                 thin ? settings.lineWidthGraph / 4.0f : settings.lineWidthGraph,
                                 settings.offsetFunction, depth);
                }
                for (const auto& p : polygon)
                    add(p.x, p.y);
            }
            addSeparator();
            endPath(g);
        }
        style = kFilled;
    }
    else if (settings.polygonLine == 2 || settings.polygonLine == 3)
    {
        for (std::int32_t g = 0; g < graphs; ++g)
        {
            graphPaths[static_cast<std::size_t>(g)].clear();
            beginPath(g);
            if (hasData(g))
                smoothedBand(
                    values, [&](std::int32_t k) { return value(g, k); }, a, b, c, d,
                    settings.polygonLine == 3, settings.lineWidthNormal);
            addSeparator();
            endPath(g);
        }
        style = kFilled;
    }
    else if (settings.polygonLine == 1)
    {
        for (std::int32_t g = 0; g < graphs; ++g)
        {
            graphPaths[static_cast<std::size_t>(g)].clear();
            beginPath(g);
            if (hasData(g))
                averagedBand(
                    values, [&](std::int32_t k) { return value(g, k); }, a, b, c, d, settings);
            addSeparator();
            endPath(g);
        }
        style = kFilled;
    }
    else if (settings.polygonLine == 10)
    {
        // Three rows: positions, amplitudes, decay lengths.
        for (auto& gp : graphPaths)
            gp.clear();
        // The first size check covers only as many rows as the record has graphs. Three rows of
        // 4-byte values are read here whatever that number is, hence 12 bytes per value.
        if (kRecordHeaderSize + 12ull * static_cast<std::uint64_t>(values) <= size)
            spectralLines(values, value, a, b, c, d);
        else
            nothing = true;
        style = kStroked;
    }
    else
    {
        // Plain curves, one point per value.
        regionEndIdx = static_cast<std::int32_t>(static_cast<float>(values) *
                                                 std::clamp(settings.regionEnd, 0.0f, 1.0f));
        regionStartIdx = static_cast<std::int32_t>(static_cast<float>(values) *
                                                   std::clamp(settings.regionStart, 0.0f, 1.0f));
        for (std::int32_t g = 0; g < graphs; ++g)
        {
            auto& graphPath = graphPaths[static_cast<std::size_t>(g)];
            graphPath.clear();
            beginPath(g);
            if (hasData(g))
                for (std::int32_t k = 0; k < values; ++k)
                {
                    const Point p{a + static_cast<float>(k) * c / static_cast<float>(std::max(1, values - 1)),
                                  (1.0f - value(g, k)) * d + b};
                    add(p.x, p.y);
                    graphPath.push_back(p);
                }
            addSeparator();
            endPath(g);
        }
        style = kStroked;
    }
    // With two points or fewer, nothing keeps the value it had.
    if (pointArray.size() > 2) nothing = false;
}
} // namespace AM_DataGraphPaths

namespace AM_DataGraphPaths
{
// Draws a row of lower and upper value pairs as one filled band. Pairs falling into the same
// column are merged by minimum and maximum, so narrow peaks survive, and each edge is then pushed
// outward by the kernel over the last few columns. An odd value at the end is ignored, and fewer
// than two pairs add nothing.
template <typename Value>
void Calculator::smoothedBand(std::int32_t values, Value value, float a, float b, float c, float d, bool wide,
                              float lineWidth)
{
    const std::int32_t pairs = values / 2;
    if (pairs < 2 || c <= 0.0f) return;
    // Columns per unit of width, at most 3. With 600 pairs over a width of 100, e is 3,
    // columnWidth 1/3 and columns 300, so about two pairs share a column.
    const float e = std::min(static_cast<float>(pairs) / c, 3.0f);
    const float columnWidth = 1.0f / e;
    const auto columns = static_cast<std::size_t>(c * e);
    // The widening kernel, in units of the height.
    std::array<float, 5> kernel{};
    const std::size_t taps = wide ? 5 : 4;
    if (wide)
        kernel = {0.3f, lineWidth * 0.75f, lineWidth, lineWidth * 0.75f, 0.3f};
    else
        kernel = {lineWidth * 0.5f, lineWidth, lineWidth, lineWidth * 0.5f, 0.0f};
    // The kernel is added to values, where 1 stands for the full height, so its widths are divided
    // by d.
    for (auto& k : kernel)
        k /= d;
    std::array<float, 5> lowHistory, highHistory;
    // Fillers far outside the usual value range, so empty history slots do not win the maximum or
    // minimum during the first columns.
    lowHistory.fill(100.0f);
    highHistory.fill(-100.0f);
    std::vector<Point> front, back;
    float sum = 0.0f, low = 100.0f, high = -100.0f, x = a;
    const float advance = c / static_cast<float>(pairs - 1);
    for (std::int32_t i = 0; i < pairs && front.size() + back.size() < 2 * columns; ++i)
    {
        const float lower = value(2 * i), upper = value(2 * i + 1);
        low = std::min(low, lower);
        high = std::max(high, upper);
        sum += advance;
        if (sum < columnWidth) continue;
        // Drops the oldest column from the front and frees the last used slot for the new one;
        // entries beyond taps are not touched.
        std::rotate(lowHistory.begin(), lowHistory.begin() + 1, lowHistory.begin() + taps);
        std::rotate(highHistory.begin(), highHistory.begin() + 1, highHistory.begin() + taps);
        lowHistory[taps - 1] = low;
        highHistory[taps - 1] = high;
        float up = -1e30f, down = 1e30f;
        for (std::size_t j = 0; j < taps; ++j)
        {
            up = std::max(up, highHistory[j] + kernel[j]);
            down = std::min(down, lowHistory[j] - kernel[j]);
        }
        front.push_back({x, (1.0f - up) * d + b});
        back.push_back({x, (1.0f - down) * d + b});
        x += columnWidth;
        // Keeping the remainder, instead of setting sum to zero, stops rounding from building up
        // along the curve.
        sum -= columnWidth;
        // The next column starts from this pair, so neighbouring columns share a value and the
        // band does not tear at steep steps.
        low = lower;
        high = upper;
    }
    for (const auto& p : front)
        add(p.x, p.y);
    for (auto it = back.rbegin(); it != back.rend(); ++it)
        add(it->x, it->y);
}

// Each column spans the lowest and highest value of its window rather than a mean. The upper edge
// is added from left to right and the lower one backward, which closes the shape for filling.
template <typename Value>
void Calculator::averagedBand(std::int32_t values, Value value, float a, float b, float c, float d,
                              const Settings& settings)
{
    // The column is never narrower than a 2000th of the width, which bounds the work for a very
    // small xResolution.
    const float column = std::max(c / 2000.0f, settings.xResolution);
    if (column <= 0.0f || c <= 0.0f) return;
    const auto columns = static_cast<std::int32_t>(c / column);
    // Values per column times averageFactor, so a factor above 1 makes windows overlap. 4000
    // values over a width of 1000 with column 1 and factor 2 give a window of 8, starting every
    // 3.992 values.
    const auto window =
        static_cast<std::int32_t>(static_cast<float>(values) * column / c * settings.averageFactor);
    if (columns < 1) return;
    const float advance = static_cast<float>(values - window) / static_cast<float>(columns);
    std::vector<Point> back;
    float x = a, previousLow = 0.0f, previousHigh = 0.0f;
    for (std::int32_t j = 0; j < columns; ++j)
    {
        const std::int32_t first =
            std::clamp(static_cast<std::int32_t>(static_cast<float>(j) * advance), 0, values - 1);
        const std::int32_t last = window < 2 ? first + 1 : std::min(values, first + window);
        float u = value(first), v = u;
        for (std::int32_t k = first + 1; k < last; ++k)
        {
            u = std::min(u, value(k));
            v = std::max(v, value(k));
        }
        // The first column has no predecessor; the initial zeros would pull its lower edge down to
        // 0.
        if (j == 0)
        {
            previousLow = u;
            previousHigh = v;
        }
        // Each column also reaches over the previous one's range, which keeps jumps connected:
        // after 0.2 .. 0.3, a column of 0.6 .. 0.7 is drawn from 0.2 to 0.7.
        add(x - settings.polyXoff, (1.0f - std::max(v, previousHigh)) * d + b - settings.polyYoff);
        back.push_back(
            {x + settings.polyXoff, (1.0f - std::min(u, previousLow)) * d + b + settings.polyYoff});
        previousLow = u;
        previousHigh = v;
        x += column;
    }
    for (auto it = back.rbegin(); it != back.rend(); ++it)
        add(it->x, it->y);
}

// Builds three paths for a slanted view: upright lines, their decay curves and the floor. Entries
// whose amplitude is not above zero are left out of each path. The caller must ensure that all
// three rows lie in the block and that values is at least 1, as entry 0 is read unconditionally.
template <typename Value>
void Calculator::spectralLines(std::int32_t values, Value value, float a, float b, float c, float d)
{
    // Row 0 positions, row 1 amplitudes, row 2 decay lengths.
    float top = 0.1f;
    // Scales the positions by the largest one in use; the start value 0.1 also keeps the division
    // in basePoint away from zero.
    for (std::int32_t k = 0; k < values; ++k)
        if (value(1, k) > 0.0f) top = std::max(top, value(0, k));
    // Negative because y grows downward: amplitude 1 rises by 0.3 of the height.
    const float u = -0.3f * d;
    // The bases lie on a diagonal, from the left edge at 0.6 of the height for p = 0 to the bottom
    // centre for p = 1.
    const auto basePoint = [&](std::int32_t k)
    {
        const float p = value(0, k) / top;
        return Point{a + c / 2.0f * p, b + 0.6f * d + 0.4f * d * p};
    };
    beginPath(0);
    for (std::int32_t k = 0; k < values; ++k)
    {
        const float amp = value(1, k);
        if (!(amp > 0.0f)) continue;
        const Point p = basePoint(k);
        add(p.x, p.y);
        add(p.x, p.y + u * amp);
        addSeparator();
    }
    endPath(0);
    // The decay of each line: an exponential fall along the floor's direction.
    static constexpr float kSteps[] = {0, 1, 3, 6, 10, 15, 21, 28, 36, 45};
    beginPath(1);
    for (std::int32_t k = 0; k < values; ++k)
    {
        const float amp = value(1, k);
        if (!(amp > 0.0f)) continue;
        const Point p = basePoint(k);
        const float length = value(2, k);
        for (float t : kSteps)
        {
            // xs runs from 0 to 1 while ys falls from 1 to a little under 0.001, so the curve ends
            // almost on the floor.
            const float xs = t / 45.0f, ys = std::pow(0.001f, t / 44.0f);
            add(p.x + length * xs * c / 2.0f, p.y + ys * u * amp - length * xs * d / 2.0f);
        }
        addSeparator();
    }
    endPath(1);
    beginPath(2);
    std::int32_t lastWithAmplitude = -1;
    for (std::int32_t k = 0; k < values; ++k)
    {
        if (!(value(1, k) > 0.0f)) continue;
        lastWithAmplitude = k;
        const Point p = basePoint(k);
        const float length = value(2, k);
        add(p.x, p.y);
        add(p.x + length * c / 2.0f, p.y - length * d / 2.0f);
        addSeparator();
    }
    // The front edge of the floor joins the first and last bases. If entry 0 has no amplitude it
    // starts at the point for p = 0, and without any line it spans the whole diagonal.
    const Point start = value(1, 0) > 0.0f ? basePoint(0) : Point{a, b + 0.6f * d};
    const Point end = lastWithAmplitude >= 0 ? basePoint(lastWithAmplitude) : Point{a + c / 2.0f, b + d};
    add(start.x, start.y);
    add(end.x, end.y);
    addSeparator();
    endPath(2);
}
} // namespace AM_DataGraphPaths
