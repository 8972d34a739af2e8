/*
 * Two grids answer the same questions for the spline editor: where lines lie, what they read, and
 * where a point snaps. The bar.step grid computes each line from its index and its divisions, so
 * it needs no preparation. The logarithmic grid reads its vertical lines from a table that prepare
 * fills, so prepare has to run before lines, labels or snapping mean anything. Its horizontal
 * lines and snapY come from the bar.step grid it derives from.
 */
#include "UNO_Grid.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// --- the bar.step grid ------------------------------------------------------------------

void UNO_Grid_NormalizedAdjustable::prepare(float, float) {}

// Counts both end lines and drops a partial step: 4 divisions over a width of 1.5 give 7 lines,
// indices 0 to 6. snap also uses the count as an index.
std::int32_t UNO_Grid_NormalizedAdjustable::numXLines(float curveWidth) const
{
    return static_cast<std::int32_t>(static_cast<float>(xDivisions) * curveWidth + 1.0f);
}

float UNO_Grid_NormalizedAdjustable::xLinePosition(std::int32_t index) const
{
    return static_cast<float>(index) / static_cast<float>(xDivisions);
}

void UNO_Grid_NormalizedAdjustable::xLineLabel(std::int32_t index, char* text, std::size_t size) const
{
    if (!text || size == 0) return;
    // With 4 divisions index 5 reads "2.2". Zero divisions fall back to plain numbers, which keeps
    // the integer division below from dividing by zero.
    if (plainNumbering || xDivisions == 0)
        std::snprintf(text, size, "%d", index + 1);
    else
        std::snprintf(text, size, "%d.%d", index / xDivisions + 1, index % xDivisions + 1);
}

bool UNO_Grid_NormalizedAdjustable::isMajorXLine(std::int32_t index) const
{
    return xDivisions != 0 && index % xDivisions == 0;
}

std::int32_t UNO_Grid_NormalizedAdjustable::numYLines() const
{
    return yDivisions + 1;
}

float UNO_Grid_NormalizedAdjustable::yLinePosition(std::int32_t index) const
{
    return static_cast<float>(index) / static_cast<float>(yDivisions);
}

void UNO_Grid_NormalizedAdjustable::yLineLabel(std::int32_t index, char* text, std::size_t size) const
{
    if (!text || size == 0) return;
    std::snprintf(text, size, "%.2f", static_cast<double>(1.0f - yLinePosition(index)));
}

float UNO_Grid_NormalizedAdjustable::snapY(float y) const
{
    // One candidate beyond the last line; the first of equally near candidates wins.
    float best = 100000.0f;
    float result = 0.0f;
    const std::int32_t n = numYLines();
    for (std::int32_t i = 0; i <= n; ++i)
    {
        const float c = yLinePosition(i);
        const float d = std::fabs(c - y);
        if (d < best)
        {
            best = d;
            result = c;
        }
    }
    return result;
}

UNO_GridPoint UNO_Grid_NormalizedAdjustable::snap(UNO_GridPoint p, bool snapX, bool snapYToo) const
{
    if (snapX)
    {
        // The line count up to p.x is also the index of the first line right of it. With 4
        // divisions and x = 0.3, k is 2, so c is 0.5 and e is 0.25, and 0.25 wins. A tie goes to
        // e, the left line. For a negative x, k is 0 and e is taken to the right instead, so x
        // ends at 0.
        const std::int32_t k = std::max(numXLines(p.x), 0);
        const float c = xLinePosition(k);
        const float e = xLinePosition((p.x > c || k < 1) ? k + 1 : k - 1);
        p.x = std::fabs(p.x - e) > std::fabs(p.x - c) ? c : e;
    }
    if (snapYToo) p.y = snapY(p.y);
    return p;
}

UNO_GridPoint UNO_Grid_NormalizedAdjustable::toGridUnits(UNO_GridPoint p, std::int32_t* bar) const
{
    float b = static_cast<float>(xDivisions) * p.x;
    if (bar && !plainNumbering && xDivisions != 0)
    {
        // With 4 divisions x = 1.3 gives b = 5.2 and k = 1, so bar receives 2 and the returned x
        // is 2.2. When k is negative bar is left unwritten, so the caller's initial value stands.
        const std::int32_t k = static_cast<std::int32_t>(std::floor(b)) / xDivisions;
        if (k >= 0)
        {
            *bar = k + 1;
            b -= static_cast<float>(k * xDivisions);
        }
    }
    return {b + 1.0f, static_cast<float>(yDivisions) * p.y};
}

// --- the logarithmic grid ---------------------------------------------------------------

void UNO_Grid_LogarithmicX::prepare(float minimumSpacing, float curveWidth)
{
    xPositions.clear();
    if (curveWidth != 1.0f) AM_STD::logPrintf("UNO_Grid_LogarithmicX expects noramlized Curvewoidth of 1.0");
    xPositions.push_back(0.0f);
    const float threshold = 2.0f * minimumSpacing;
    std::int32_t step = 1;
    for (std::int32_t start = 2; start <= 512; start *= 2)
    {
        // Gaps shrink within an octave, so the last one decides. With a threshold of 0.02 the step
        // from harmonic 14 to 15 is about 0.00995, so from 16 on only every 2nd harmonic is kept.
        // The step grows no faster than start, so every octave still begins with a line at its
        // power of two.
        float spacing = 0.0f;
        for (std::int32_t h = start; h < 2 * start; h += step)
        {
            const float x = static_cast<float>(std::log(static_cast<double>(h)) / std::log(2.0) * 0.1);
            spacing = x - xPositions.back();
            xPositions.push_back(x);
        }
        if (spacing <= threshold) step *= 2;
    }
    xPositions.push_back(1.0f);
}

std::int32_t UNO_Grid_LogarithmicX::numXLines(float) const
{
    return static_cast<std::int32_t>(xPositions.size());
}

float UNO_Grid_LogarithmicX::xLinePosition(std::int32_t index) const
{
    // The out-of-range values keep positions ascending past both ends of the table, so a search
    // for the next line at or beyond a point stops there.
    if (index < 0) return -1.0f;
    return inTable(index) ? xPositions[static_cast<std::size_t>(index)] : 1000.0f;
}

void UNO_Grid_LogarithmicX::xLineLabel(std::int32_t index, char* text, std::size_t size) const
{
    if (!text || size == 0) return;
    if (!inTable(index))
    {
        std::snprintf(text, size, "n/a");
        return;
    }
    // Rounding undoes the float error of the stored logarithm, so the label is the exact harmonic
    // again.
    const double h = std::floor(
        std::pow(2.0, 10.0 * static_cast<double>(xPositions[static_cast<std::size_t>(index)])) + 0.5);
    std::snprintf(text, size, "%d", static_cast<int>(h));
}

bool UNO_Grid_LogarithmicX::isMajorXLine(std::int32_t index) const
{
    if (!inTable(index)) return false;
    // Major lines are the powers of two, where 10x is whole. The tolerance absorbs float error yet
    // excludes neighbours: harmonic 1023 is still about 0.0014 away from 10.
    const double v = 10.0 * static_cast<double>(xPositions[static_cast<std::size_t>(index)]);
    return std::fabs(v - std::round(v)) < 0.0001;
}

UNO_GridPoint UNO_Grid_LogarithmicX::snap(UNO_GridPoint p, bool snapX, bool snapYToo) const
{
    if (snapX)
    {
        // No entry nearer than x itself (an empty table) snaps to 0.
        float best = std::fabs(p.x);
        float result = 0.0f;
        for (float c : xPositions)
        {
            const float d = std::fabs(c - p.x);
            if (d < best)
            {
                best = d;
                result = c;
            }
        }
        p.x = result;
    }
    if (snapYToo) p.y = snapY(p.y);
    return p;
}

UNO_GridPoint UNO_Grid_LogarithmicX::toGridUnits(UNO_GridPoint p, std::int32_t*) const
{
    const float x = std::clamp(p.x, 0.0f, 1.0f);
    return {static_cast<float>(std::pow(2.0, 10.0 * static_cast<double>(x))),
            static_cast<float>(yDivisions) * p.y};
}
