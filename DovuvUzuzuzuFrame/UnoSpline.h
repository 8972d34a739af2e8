#pragma once

#include "DovuvUzuzuzuFrame/BezierSegment.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The curve record of the spline editors and the wave script: up to 256 points joined by
// cubic segments whose inner control points are fractions of the box each segment spans.
// It is one flat block without pointers, copied and sent whole, so every operation works
// in place on it and none allocates (except the text writer).
namespace UnoSpline
{
// Point flags.
namespace Flag
{
constexpr std::uint16_t NoInHandle = 0x1;  // the first point: its in-handle is in no segment
constexpr std::uint16_t NoOutHandle = 0x2; // the last point
constexpr std::uint16_t HasMorphVector = 0x4;
constexpr std::uint16_t LoopStart = 0x8;
constexpr std::uint16_t LoopEnd = 0x10;
constexpr std::uint16_t Selected = 0x20;
constexpr std::uint16_t SegmentSelected = 0x40;  // the segment to the next point
constexpr std::uint16_t MarkedForRemoval = 0x80; // inside one operation only
} // namespace Flag

// Curve flags.
namespace CurveFlag
{
constexpr std::int32_t ClosedAtStart = 0x2; // the first point repeats the last point's y
constexpr std::int32_t ClosedAtEnd = 0x4;   // the last point repeats the first point's y
constexpr std::int32_t Envelope = 0x8;      // ends at y 0 at x 1 or later, with a loop region
} // namespace CurveFlag

// How moveSelection limits its delta.
enum class MoveMode : std::int32_t
{
    Bounded = 0,   // the selection stays in the curve's box and passes no unselected point
    Free = 1,      // the selection stays in the curve's box
    Unclamped = 2, // no limit; each moved point is clamped on its own
    Ripple = 3,    // the points after the selection follow it in x
};

enum class SelectionChange : std::int32_t
{
    MoveLeft = 0,
    MoveRight = 1,
    ExpandLeft = 2,
    ExpandRight = 3,
    SelectSimilar = 4,
};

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

    // The point's line of the Bezier curve text ("PX XY = '...' ..."), line feed included.
    std::string toText() const;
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
    std::uint64_t byteSize = 9328;
    std::uint64_t pointSize = sizeof(Point);
    std::int32_t curveId = 0;
    // Points 0 .. pointCount - 1 are the curve. A record from a preset, the clipboard or
    // the engine may claim any count: the operations touch only the 256 slots (size()),
    // and cleanUp brings the count back into range.
    std::int32_t pointCount = 0;
    std::int32_t capacity = kCapacity;
    Point points[kCapacity];
    std::uint8_t reserved1[32] = {};
    std::int32_t morphType = 4;
    float morphEaseOut = 0.0f; // x of the morph easing curve's first inner control point
    float morphEaseIn = 0.0f;  // its second inner control point lies at x = 1 - this
    float loopStartX = 0.0f;
    float loopEndX = 0.0f;
    std::int32_t reserved2[2] = {};
    std::int32_t morphPercent = 0; // the curve's place in its curve set, 0 .. 100
    std::int32_t curveFlags = 0;
    // The point range some operations work over; a last index below 0 or below the first
    // means up to the last point.
    std::int32_t rangeFirst = 0;
    std::int32_t rangeLast = -1;

    // The point count the slots can hold (0 .. 256), whatever pointCount claims.
    std::int32_t size() const { return pointCount < 0 ? 0 : pointCount > kCapacity ? kCapacity : pointCount; }
    bool isEnvelope() const { return (curveFlags & CurveFlag::Envelope) != 0; }
    bool isClosed() const { return (curveFlags & (CurveFlag::ClosedAtStart | CurveFlag::ClosedAtEnd)) != 0; }

    // The segment from point i to point i + 1.
    BezierSegment segment(std::int32_t i) const;
    // y at x; at the x of a vertical step the lower y (the higher with pickMax); 1 (0
    // with pickMax) where no segment covers x.
    float valueAt(float x, bool pickMax) const;
    // The curve's width from its first point (0 without points).
    float maxX() const;
    // Every segment's inner handles as absolute control points, and back; the first
    // point's in-handle and the last point's out-handle keep their fractions.
    std::int32_t handlesToAbsolute();
    void handlesToRelative();

    // --- points ----------------------------------------------------------------------
    // Inserts a copy of the whole point. After afterIndex when that point is not the
    // last (no sorting: the caller keeps the order); else in x order, with the end flags
    // handed on. -1, changing nothing, once the curve holds 255 points.
    std::int32_t insertPoint(const Point& p, std::int32_t afterIndex);
    // Removes point index; ids and the neighbours' flags stay as they are.
    void removePoint(std::int32_t index);
    // Sorts the points by x (stable) and sets every id to its index.
    void sortAndRenumber();
    // The nearest point left (right) of point index in x; equal x resolve to the nearest
    // lower (higher) index; the first (last) point when there is none.
    std::int32_t leftNeighbourByX(std::int32_t index) const;
    std::int32_t rightNeighbourByX(std::int32_t index) const;

    // --- repair, splitting, cropping ---------------------------------------------------
    // Makes an edited curve usable again: sorted, no doubled, coincident or non-finite
    // points, at least two points, closed as its flags say, an envelope ending at y 0 at
    // x 1 or later, end flags on exactly the ends. Returns the point count.
    std::int32_t cleanUp();
    // A point at x on the curve that leaves its shape as it was; false at an existing
    // point's x, outside the curve, or on a full curve (the handles then stay).
    bool splitAtX(float x);
    // Keeps [x0, x1] of the curve, with points at both ends where the range cuts it.
    std::int32_t cropToRange(float x0, float x1);
    // After this, a point at a and one at b and none between them.
    void clearRange(float a, float b);
    // Pastes the source's points (selected, their outside neighbours not), replacing
    // the curve over the source's x span (keepEnds: points at its ends stay); the curve
    // keeps its own x range. The source's points end up selected.
    std::int32_t insertCurvePoints(Array& source, bool keepEnds);
    // True at the first difference in points, morph settings or (envelopes) loop.
    bool differsFrom(const Array& other) const;

    // --- selection ---------------------------------------------------------------------
    // Selects or deselects a point; a closed curve's two ends go together.
    void setPointSelected(std::int32_t index, bool selected);
    // Bit 6 on point i where points i and i + 1 are both selected; the marked count.
    std::int32_t markSelectedSegments();
    // Moves the selected points by (dx, dy) within the mode's limits, then sorts.
    bool moveSelection(float dx, float dy, MoveMode mode);
    void changeSelection(SelectionChange mode);
    // Appends the first and last ids of each selected run; true (and the pair 0, n - 1)
    // for the whole curve: no selected segment, or every point selected.
    bool selectedRuns(std::vector<std::int32_t>& list);
    // y at x when x lies inside the selection.
    bool selectedValueAt(float x, float* value) const;
    // Selects the unselected points shaped like the given ones (by id), and the windows
    // of points shaped like the given run (ids in order).
    void selectSimilarPoints(const std::vector<std::int32_t>& ids);
    void selectSimilarRuns(const std::vector<std::int32_t>& ids);

    // --- loop region (envelopes) -------------------------------------------------------
    void setLoopStartPoint(std::int32_t index);
    void setLoopEndPoint(std::int32_t index);
    void setLoopStartX(float x);
    void setLoopEndX(float x);
    // Puts the loop start and end points in x order and takes their x; returns whether
    // both marks stand on points.
    bool validateLoopPoints();

    // --- whole-curve shapes ------------------------------------------------------------
    struct Rect
    {
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    };
    // Points first .. last: x scaled about x_first + shift so the span grows by extend
    // minus shift; x mapped from [x_first, x_last] onto [newStart, newEnd]. A span of no
    // width stays.
    void stretchX(std::int32_t first, float shift, std::int32_t last, float extend);
    void rescaleX(std::int32_t first, float newStart, std::int32_t last, float newEnd);
    // The source into the selected runs (each run's span takes a copy fitted to it), or
    // over the whole record within the curve's old x span when nothing is selected.
    void pasteCurve(const Array& source);
    // Keeps, between the crossings of the two curves, whichever lies on the asked side.
    void combineWith(const Array& other, bool upper);
    // The box of the point range's points, and the range fitted into a box.
    Rect pointBounds() const;
    void fitPointsInto(const Rect& rect);
    // Reflects the point range left to right; its outer handles stay where they were.
    void mirrorX();
    // Smooth handles at a point, `length` a handle length in segment fractions: level at
    // a peak, a valley or a flat point, else parallel to the chord between the neighbours;
    // an envelope's first point rises vertically, its last arrives level. A waveform whose
    // ends share their y smooths its ends across the seam.
    void smoothHandles(std::int32_t index, float length);
    // smoothHandles for every selected point whose neighbours agree in selection; beside
    // a selected neighbour only the handle facing it, opposite the other one.
    void smoothSelectedHandles(float length);
    // Removes selected points one Bezier segment can replace within the tolerance (only
    // those between unselected neighbours with isolatedOnly); the count removed.
    std::int32_t simplify(float tolerance, bool isolatedOnly);

    // The curve as Bezier curve text, read back by the wave script.
    std::string toText(bool selectedOnly, std::int32_t id) const;

private:
    // The point range's first and last index, within the points.
    std::int32_t rangeBegin() const;
    std::int32_t rangeEnd() const;
    // The neighbours smoothing uses: across the seam of a waveform whose ends share their
    // y, else wrapping; the x of a missing neighbour mirrored through the point.
    void smoothingNeighbours(std::int32_t index, float& prevX, float& prevY, float& nextX,
                             float& nextY) const;
    void removeMarked();
};
static_assert(offsetof(Array, points) == 36);
static_assert(sizeof(Array) == 9328);
static_assert(offsetof(Array, morphType) == 9284);
static_assert(offsetof(Array, rangeLast) == 9324);

// Stable insertion sort of whole points by x.
void sortPointsByX(Point* first, Point* last);

// The note number of a frequency by a fast logarithm: 440 Hz gives 69, each octave 12
// more; 0 Hz or less gives -36.43359375.
float frequencyToNote(float frequency);

// Where the segment a-b meets the line through c and d: 1 with the crossing in out, 0
// beyond b or parallel, -1 before a, 2 (the midpoint) when collinear.
// The x where two curves cross, scanning a million steps a unit of x from the later first x
// to the later last x; each crossing narrowed by bisection.
std::vector<double> findCurveCrossings(const Array& a, const Array& b, bool upper);
double bisectCrossing(const Array& a, const Array& b, double xAbove, double xBelow, bool upper);
// Appends the segment from -> to sampled at 510 points (511 with from on an empty line).
void sampleBezierSegment(const Point& from, const Point& to, std::vector<BezierSegment::Point>& polyline);
// Fits from's out-handle and to's in-handle so the segment follows the polyline; the RMS
// distance of 127 samples of the fitted segment to it.
float fitBezierSegmentHandles(Point& from, Point& to, const std::vector<BezierSegment::Point>& polyline);

std::int32_t intersectSegmentWithLine(const BezierSegment::Point& a, const BezierSegment::Point& b,
                                      const BezierSegment::Point& c, const BezierSegment::Point& d,
                                      BezierSegment::Point& out);

} // namespace UnoSpline
