#pragma once

#include "DovuvUzuzuzuFrame/BezierSegment.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The curve record of the spline editors and the wave script: up to 256 points joined by
// cubic segments whose inner control points are fractions of the box each segment spans.
// It is one flat block without pointers, copied and sent whole, so every operation works
// in place on it and none allocates (except the text writer).
namespace UnoSpline
{
namespace Flag
{
constexpr std::uint16_t kFirst = 0x1;
constexpr std::uint16_t kLast = 0x2;
constexpr std::uint16_t kMorphVector = 0x4;
constexpr std::uint16_t kLoopStart = 0x8;
constexpr std::uint16_t kLoopEnd = 0x10;
constexpr std::uint16_t kSelected = 0x20;
constexpr std::uint16_t kSegmentSelected = 0x40;
} // namespace Flag

struct Point
{
    float x = 0.0f;
    float y = 0.0f;
    float inX = 2.0f / 3.0f;
    float inY = 2.0f / 3.0f;
    float outX = 1.0f / 3.0f;
    float outY = 1.0f / 3.0f;
    float morphX = 0.0f;
    float morphY = 0.0f;
    std::uint16_t flags = 0;
    std::uint16_t id = 0;
};
static_assert(sizeof(Point) == 36);

// "Crossfade", "Point By Point", "Closest X", "Closest XY", "Peaks And Valleys".
extern const char* const kMorphTypeNames[5];

// The flat curve record. The wave script's curve commands know the same record as
// AM_CurveData; one type serves the spline editor and the loader, so a curve copied between
// them never changes its bytes.
struct Array
{
    static constexpr std::uint32_t kTag = 0x553A3A41;
    static constexpr std::int32_t kCapacity = 256;
    static constexpr std::int32_t kMaxInsertable = 255;

    std::uint32_t tag = kTag;
    std::uint32_t version = 1;
    std::uint64_t recordSize = 9328;
    std::uint64_t pointSize = sizeof(Point);
    std::int32_t curveId = 0;
    std::int32_t count = 0;
    std::int32_t capacity = kCapacity;
    Point points[kCapacity];
    std::uint8_t reserved1[32] = {};
    std::int32_t morphType = 4;
    float morphShape1 = 0.0f;
    float morphShape2 = 0.0f;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;
    std::int32_t reserved2[2] = {};
    std::int32_t position = 0;
    std::int32_t curveFlags = 0;
    std::int32_t activeFirst = 0;
    std::int32_t activeLast = -1;

    // The segment from point i to point i + 1.
    BezierSegment segment(std::int32_t i) const;
    // y at x; at the x of a vertical step the lower y (the higher with pickMax); 1 (0
    // with pickMax) where no segment covers x.
    float valueAt(float x, bool pickMax) const;
    // Adds a copy in x order (index -1, or the last point's index) or right after the
    // point at index; -1 once the curve holds 255 points.
    std::int32_t insertPoint(const Point& p, std::int32_t index);
    // Bit 6 on point i where points i and i + 1 are both selected; the marked count.
    std::int32_t markSelectedSegments();
    // Smooth handles at point `index`, reaching `amount` of each segment's width: level
    // at a peak, a dip or a flat point, else along the line from the previous to the next
    // point. An envelope's end points get level handles; other curves wrap around, the
    // neighbour across the end taken one curve width further.
    void smoothPointHandles(std::int32_t index, float amount);
    // smoothPointHandles for every selected point whose neighbours are both selected or
    // both not; where they differ, only the handle on the selected side, in line with the
    // one toward the unselected neighbour.
    void smoothSelectedHandles(float amount);
    // The curve as Bezier curve text, read back by the wave script.
    std::string toText(bool selectedOnly, std::int32_t id) const;

private:
    // Point i's handles (out, in or both) on the line of that slope through it, `amount`
    // of each segment's width long (level for slope 0).
    void setHandleSlope(std::int32_t i, float slope, float amount, bool out = true, bool in = true);
};
static_assert(offsetof(Array, points) == 36);
static_assert(sizeof(Array) == 9328);
static_assert(offsetof(Array, morphType) == 9284);
static_assert(offsetof(Array, activeLast) == 9324);

// Stable insertion sort of whole points by x.
void sortPointsByX(Point* first, Point* last);

} // namespace UnoSpline
