#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/BezierSegment.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "DovuvUzuzuzuFrame/UnoSplineMorph.h"

// Sound into curves and curves into sound for the spline wave editor: one cycle of samples
// as the polyline the curve fitter approximates, the fit by the editor's settings, and the
// 101 frames of 2048 samples a curve set renders to. GUI thread only.
namespace UNO_WaveTransfer
{
// The tolerance the import settings' index 0 .. 10 stands for.
extern const float kTolerances[11];
float tolerance(std::int32_t index);

// One cycle s0 .. s(n-1) in -1 .. 1 as points in the unit square. With optimiseEnds a
// cycle whose ends differ by less than 0.01 is tilted straight (no closing point); else,
// without optimisePhase, a closing point at x 1 repeats the first point's y.
std::vector<BezierSegment::Point> cycleToPolyline(const float* samples, std::int64_t n, bool optimiseEnds,
                                                  bool optimisePhase);

// The polyline approximated by method 0 "Match", 1 "Smooth" or 2 "Linear" with at most
// maxPoints points; false (out untouched) when the fit has fewer than two points.
bool fitPolyline(const std::vector<BezierSegment::Point>& polyline, std::int32_t method, float tolerance,
                 std::int32_t maxPoints, UnoSpline::Array& out);

// The five morph logics over one morph data, as a curve set's pairs use them.
class MorphSet
{
public:
    MorphSet();
    // The curve between a and b at t through a's morph type; false (logged "unknown
    // MorphLogic %d") for a type outside 0 .. 4, and out is then untouched.
    bool morph(const UnoSpline::Array& a, const UnoSpline::Array& b, float t, UnoSpline::Array& out);

private:
    std::unique_ptr<UnoSpline::UNO_MorphLogic::morphData> data;
    UnoSpline::Crossfade_Morph crossfade;
    UnoSpline::PointByPoint_Morph pointByPoint;
    UnoSpline::ClosestX_Morph closestX;
    UnoSpline::ClosestXY_Morph closestXY;
    UnoSpline::PeaksAndValleys_Morph peaksAndValleys;
};

constexpr std::int32_t kFrames = 101;
constexpr std::int32_t kFrameLength = 2048;

// The frames of a curve set: curves in position order with their positions (0 .. 100).
// Before the first curve's frame and after the last one's, frames repeat those curves;
// between two curves the frames hold their morph. Two curves on one integer frame give
// that frame the later curve. kFrames * kFrameLength samples.
std::vector<float> renderFrames(const std::vector<const UnoSpline::Array*>& curves,
                                const std::vector<float>& positions);
// One curve as a frame: sample j = 2 * y(j / 2047) - 1.
void renderFrame(const UnoSpline::Array& curve, float* frame);

// Whether a folder may be written to by this process (access(2), so other users' folders
// and read-only mounts are judged right); false with a line on the standard output when it
// does not exist.
bool hasWritePermission(const std::filesystem::path& path);

// "CurveWavetable <date> <time>.wav" in the folder, numbered " 2", " 3" ... when a file of
// that name exists, so that two exports within a second keep both.
std::optional<std::filesystem::path> exportPath(const std::filesystem::path& folder, std::int64_t time);

// Writes the frames as a 32-bit float wavetable file; false when it cannot be written.
bool writeWavetable(const std::filesystem::path& path, const std::vector<float>& frames);
} // namespace UNO_WaveTransfer
