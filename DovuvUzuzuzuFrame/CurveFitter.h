#pragma once

#include "DovuvUzuzuzuFrame/BezierSegment.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <cstdint>
#include <vector>

// Turns sampled points (a wave frame, a painted stroke, a formula's run) into an editable
// curve. Three ways:
// - fitCurveToSamples puts knots where the samples lie farthest from the curve and, after
//   each knot, searches the handles of the two segments beside it for the smallest error;
// - samplesToPoints only reduces the samples to curve points (polyline simplification or
//   equal spacing along the path), samplesToSmoothPoints then smooths their handles.
// A segment is judged on at most `subsampleLimit` samples picked for their shape, so long
// sample runs stay affordable. Everything runs on the caller's thread, on a fitter the
// caller owns; the fitter allocates (sample copies), so it never runs inside render.
class CurveFitter
{
public:
    using Sample = BezierSegment::Point;

    // Sorted by increasing x; filled by the caller.
    std::vector<Sample> samples;
    // The result. fitCurveToSamples keeps a preset two-point curve as its start.
    UnoSpline::Array curve;
    // The segment sampleError looked at last and the indices of its end points.
    BezierSegment cachedSegment{};
    std::int32_t cachedFirst = -1;
    std::int32_t cachedLast = -1;
    // Most handle-search passes per segment.
    std::int32_t iterationLimit = 100;
    // How handle candidates are made at a segment's left and right end (0 the current
    // handle only, 1 along its tangent, 2 the corners around it); back to 2 after each
    // segment's refinement.
    std::int32_t startHandleMode = 2;
    std::int32_t endHandleMode = 2;
    // Measure errors as distance to the curve rather than vertically (setting) ...
    bool curveDistance = false;
    bool skipSimplification = false;
    bool equalSpacing = false;
    // ... and whether the running fit does (it switches on by itself on steep runs).
    bool curveDistanceInUse = false;
    // Measure errors as distance to the segment's chord.
    bool chordDistance = false;
    std::int32_t subsampleLimit = 2048;

    // Points from the samples with default handles: equally spaced along the sample path,
    // or the Douglas-Peucker survivors (tolerance growing by half until at most maxPoints).
    void samplesToPoints(std::int32_t maxPoints, float tolerance);
    // samplesToPoints, then smooth handles of length 0.5 at every point.
    void samplesToSmoothPoints(std::int32_t maxPoints, float tolerance);
    // Caches the first segment whose x range holds x (through any points stacked at x).
    bool findSegment(float x);
    // The sample's distance from the curve in the measure in use; 0 (with a log line) where
    // no segment covers its x.
    float sampleError(const Sample& sample);
    // Smooth handles on segments that too few samples decide.
    void smoothSparseSegments();

    // The current segment of points first..last: first's out-handle, last's in-handle.
    BezierSegment segmentBetween(std::int32_t first, std::int32_t last) const;
};

// Fits fitter.curve to fitter.samples with at most maxPoints points (0: a third of the
// samples, at least 2) until no sample lies farther than threshold.
void fitCurveToSamples(CurveFitter& fitter, std::int32_t maxPoints, float threshold);

// Searches the handles of segment s (points s, s + 1) until its error falls below the
// threshold or the search runs out; the segment's final error.
float runApproximate(CurveFitter& fitter, std::int32_t s, float threshold);

// The samples deciding the range x0..x1: all of them when fewer than `limit`, else the
// two ends and the limit - 2 that lie farthest from the polyline of those already chosen.
std::vector<CurveFitter::Sample> collectSubsamples(const std::vector<CurveFitter::Sample>& samples, float x0,
                                                   float x1, std::int32_t limit);

// Candidate handles (as fractions, the right end's mirrored) for one end of a segment.
void makeHandleCandidates(std::int32_t mode, const CurveFitter::Sample& handle,
                          const CurveFitter::Sample& direction, float step,
                          std::vector<CurveFitter::Sample>& out);
