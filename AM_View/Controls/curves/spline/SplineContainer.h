#pragma once

#include <array>
#include <cstdint>

#include "DovuvUzuzuzuFrame/BezierSegment.h"

// The curve model of the ordered spline wave editor: up to 1024 cubic segments with
// absolute control points, one after the other. A curve is a run of segments ending with
// one flagged as the end of its curve; the first free record carries the end marker.
// Every curve starts at x = 0 and each of its segments starts where the previous one
// ends, so a point between two segments is stored twice (end of one, start of the next).
// A plain value without pointers, copied whole (the editor's drag snapshot). Failures go
// to the debug log with the call stack and processing goes on. Editor thread only.
class SplineContainer
{
public:
    static constexpr std::int32_t kCapacity = 1024;
    static constexpr std::uint8_t kKindMask = 0x07;
    static constexpr std::uint8_t kEndOfCurve = 0x40;
    static constexpr std::uint8_t kEndMarker = 0x80;
    static constexpr std::uint8_t kSegmentBits = 0x3F; // all but the end-of-curve and end-marker bits
    static constexpr std::uint8_t kStartSelected = 0x01, kEndSelected = 0x02;

    struct Segment
    {
        float x0 = 0, y0 = 0;   // start point
        float c1x = 0, c1y = 0; // first inner control point
        float c2x = 0, c2y = 0; // second inner control point
        float x1 = 0, y1 = 0;   // end point
        std::uint8_t flags = 0; // bits 0-2 kind, 0x40 end of curve, 0x80 end marker
        std::uint8_t selection = 0;

        std::int32_t kind() const { return flags & kKindMask; }
        bool isEndOfCurve() const { return (flags & kEndOfCurve) != 0; }
        BezierSegment bezier() const { return {{x0, y0}, {c1x, c1y}, {c2x, c2y}, {x1, y1}}; }
        // Each y of the points and handles into [0, 1].
        void clampY();
        // clampY, then by kind: 0 straight (handles at the thirds), 1 both handles at
        // their mean, 2 and up free with their x held inside [x0, x1].
        void updateHandles();
        // Shifts the segment to start at p.x; a new start height moves the first handle
        // along and re-forms the handles.
        void moveStartTo(const BezierSegment::Point& p);
        // The two halves at t (de Casteljau), each a copy of the record's flags and selection.
        void splitAt(float t, Segment& left, Segment& right) const;
        // The t whose curve x is x, by Newton steps in single precision from the linear
        // guess (t0 <= 0) or t0: exact at the two ends, at most 20 steps, not clamped.
        float solveT(float x, float t0) const;
        // The Newton steps of the last solveT (for the editor's start-up self-test).
        std::int32_t lastSteps() const { return steps; }

    private:
        mutable std::int32_t steps = 0;
    };

    // No curves: every record zero, record 0 the end marker.
    SplineContainer();

    // The index of curve n's first segment (0 for n = 0 without a check), or -1 with a log
    // line when there is no such curve.
    std::int32_t getCurve(std::uint32_t n) const;
    std::int32_t getCurve(std::uint32_t n, std::int32_t offset) const;
    // The curve's number of segments; 0 for a missing curve.
    std::int32_t getNumSegments(std::uint32_t n) const;
    // The x of the curve's end point; 0 for a missing curve.
    float getCurveLength(std::uint32_t n) const;
    // The index of the first record with the end marker, kCapacity when there is none.
    std::int32_t segmentsUsed() const;
    // A one-segment curve in front of all others (it becomes curve 0). Refused, with its
    // log line, when the container is full.
    void insertCurve(const Segment& s);
    // The segment as the second segment of curve 0. Refused, with its log line, when full.
    void insertSegments(const Segment& s);
    // Removes point k of curve n (0 its start, k >= 1 the end of its k-th segment); the
    // first point only with a zero-width first segment, the last only with a zero-width
    // last one, neither of a one-segment curve. False, logged, when refused.
    bool removePoint(std::uint32_t n, std::int32_t k);
    void copyFrom(const SplineContainer& other);
    // Moves the selected points of curve n by (dx, dy) in curve units: the first point only
    // vertically, the last only vertically, a point passing a neighbour re-inserted beyond
    // it, a point pushed out of [0, length] deleted.
    void moveSelectedPoints(std::uint32_t n, float dx, float dy);

    Segment& segment(std::int32_t i) { return segments[static_cast<std::size_t>(i)]; }
    const Segment& segment(std::int32_t i) const { return segments[static_cast<std::size_t>(i)]; }

    std::int32_t maxSegments = kCapacity;
    std::array<Segment, kCapacity> segments{};

private:
    void chainSegments();
    bool hasRoomFor(std::int32_t count, const char* message) const;
    // Record i takes record i + 1's content up to the last; the last record becomes zero.
    void removeRecord(std::int32_t i);
};
