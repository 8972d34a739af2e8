/*
 * Offers the selection, range and copy look-ups that the spline tools use on a curve's point
 * array. They hold no state, and the index loops simply do nothing on an empty curve.
 */
#pragma once

#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Small curve look-ups the spline tools share.
namespace uno_tools
{
namespace Flag = UnoSpline::Flag;

// Returns false for an index outside the curve, so callers may probe neighbours without a check.
inline bool isSelected(const UnoSpline::Array& c, std::int32_t i)
{
    return i >= 0 && i < c.size() && (c.points[i].flags & Flag::Selected) != 0;
}

inline void clearFlags(UnoSpline::Point& p, std::uint16_t bits)
{
    // ~ widens its operand to int, so the cast brings the mask back to 16 bits.
    p.flags &= static_cast<std::uint16_t>(~bits);
}

inline void deselectAll(UnoSpline::Array& c)
{
    for (std::int32_t i = 0; i < c.size(); ++i)
        clearFlags(c.points[i], Flag::Selected | Flag::SegmentSelected);
}

// The active point range's first and last index.
inline void activeRange(const UnoSpline::Array& c, std::int32_t& first, std::int32_t& last)
{
    const std::int32_t n = c.size();
    first = std::clamp(c.rangeFirst, 0, n);
    // With 5 points, rangeFirst 1 and rangeLast -1 this gives 1 to 4. An empty curve gives 0 and
    // -1, so a loop from first to last does not run.
    last = (c.rangeLast < 0 || c.rangeLast < first) ? n - 1 : std::min(c.rangeLast, n - 1);
}

inline std::int32_t rangeFirstOf(const UnoSpline::Array& c)
{
    std::int32_t first = 0, last = 0;
    activeRange(c, first, last);
    return first;
}
inline std::int32_t rangeLastOf(const UnoSpline::Array& c)
{
    std::int32_t first = 0, last = 0;
    activeRange(c, first, last);
    return last;
}

// A copy of points first..last in a curve of their own, in x order, without end, loop or
// selection marks.
inline void copyPoints(const UnoSpline::Array& from, std::int32_t first, std::int32_t last,
                       UnoSpline::Array& to)
{
    // Wiped before the copying starts, so from and to must be different curves.
    to = UnoSpline::Array();
    for (std::int32_t i = std::max(first, 0); i <= last && i < from.size(); ++i)
    {
        UnoSpline::Point q = from.points[i];
        clearFlags(q, Flag::NoInHandle | Flag::NoOutHandle | Flag::LoopStart | Flag::LoopEnd |
                          Flag::Selected | Flag::SegmentSelected);
        to.insertPoint(q, -1);
    }
}

inline void selectAll(UnoSpline::Array& c)
{
    // Sets the point mark alone, while deselectAll clears the segment mark as well.
    for (std::int32_t i = 0; i < c.size(); ++i)
        c.points[i].flags |= Flag::Selected;
}

inline std::int32_t indexOfId(const UnoSpline::Array& c, std::int32_t id)
{
    for (std::int32_t i = 0; i < c.size(); ++i)
        if (c.points[i].id == id) return i;
    // -1 means that no point has this id.
    return -1;
}
} // namespace uno_tools
