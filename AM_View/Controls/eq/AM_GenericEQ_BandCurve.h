#pragma once

#include <cstdint>
#include <vector>

#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "DovuvUzuzuzuFrame/UnoSplineMorph.h"

// How the generic EQ view builds one band's curve from hand-made animation frames: the
// two frames next to the band's Q are morphed point by point, and the result is fitted to
// the band's frequency and gain and cropped to the drawing area. Editor thread only.
namespace GenericEQBandCurve
{
// The view's drawing geometry: a frequency value v lies at x = left + 2 v xs, a gain g at
// y = yc - 2 g ys.
struct Geometry
{
    float left = 0, right = 0, yc = 0, xs = 1, ys = 1;
    static Geometry fromBounds(float x, float y, float width, float height, float xs, float ys);
};

// The summed curve's layout: N points from left, step apart, on the baseline (the zero
// line for modes 0 and 1, 10 pixels above the bottom for higher mode ids).
struct SumLayout
{
    std::int32_t count = 0;
    float left = 0, step = 0, baseline = 0;
    static SumLayout of(float x, float y, float width, float height, float xs, std::int32_t mode);
};
struct SumPoint
{
    float x, y;
};
// Every summed point back on the baseline.
void resetSum(SumPoint* points, const SumLayout& layout);
// Adds a band's curve (its height over the zero line yc) to points 1 .. N - 1, sampled
// over the 200 design units of the drawing area; point 0 follows point 1.
void addToSum(const UnoSpline::Array& curve, SumPoint* points, std::int32_t n, const Geometry& g);

// The frames of one response family (peaking, shelving, bandpass, highpass), each with
// its two reference heights.
enum class Family : std::int32_t
{
    Peaking = 0,
    Shelving = 1,
    Bandpass = 2,
    Highpass = 3,
};

struct FrameList
{
    std::vector<UnoSpline::Array> frames;
    std::vector<float> firstReference, secondReference;
};

// The two frames and the morph position of a Q among F frames (Q limited to 0 .. 100).
struct FrameBlend
{
    std::int32_t lo = 0, hi = 0;
    float f = 0;
};
FrameBlend frameBlend(std::int32_t frameCount, float q);

// Extends read frames flat on both sides, cleans them up and fills the reference heights;
// bandpass and highpass frames are rewritten at frame 0's point indices, so a frame with
// fewer points than frame 0 is left out (logged).
FrameList prepareFrames(Family family, std::vector<UnoSpline::Array> frames);

// The frame family, gain kind, mirroring and depth of a filter kind (EqFilterType); false
// for a kind without frames.
struct KindRow
{
    Family family;
    bool gainKind;
    bool mirrored;
    float depth;
};
bool kindRow(std::int32_t kind, KindRow& out);

struct BandValues
{
    float frequency = 0, gain = 0, q = 0;
};

// The band curve of a kind at the given values into out; false when the kind has no frame
// source or its list has no frames. The morph works in scratch when given (the view keeps
// one for all its bands), else in morph data of its own.
bool buildBandCurve(const FrameList& list, const KindRow& row, const BandValues& band, const Geometry& g,
                    UnoSpline::Array& out, UnoSpline::UNO_MorphLogic::morphData* scratch = nullptr);
} // namespace GenericEQBandCurve
