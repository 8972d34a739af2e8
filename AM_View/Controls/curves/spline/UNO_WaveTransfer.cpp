/*
 * Converts one cycle of samples into a fitted curve, and a set of curves back into a wavetable. On
 * the way in, cycleToPolyline maps the samples to points of the unit square and fitPolyline
 * reduces them to curve points within a tolerance. On the way out, renderFrames walks the curves
 * by position, lets one MorphSet shape the frames between neighbours and samples each result
 * through renderFrame. writeWavetable accepts only a buffer of exactly kFrames * kFrameLength
 * samples, the size renderFrames returns.
 */
#include "AM_View/Controls/curves/spline/UNO_WaveTransfer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "AM_Files/AM_STD_Paths.h"
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "DovuvUzuzuzuFrame/CurveFitter.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace UNO_WaveTransfer
{
const float kTolerances[11] = {0.000001f, 0.000003f, 0.000009f, 0.000081f, 0.000243f, 0.000729f,
                               0.0021f,   0.0063f,   0.018f,    0.06f,     0.24f};

// An index outside the table takes the nearest end: -3 gives 0.000001 and 20 gives 0.24.
float tolerance(std::int32_t index)
{
    return kTolerances[std::clamp(index, 0, 10)];
}

std::vector<BezierSegment::Point> cycleToPolyline(const float* s, std::int64_t n, bool optimiseEnds,
                                                  bool optimisePhase)
{
    std::vector<BezierSegment::Point> line;
    if (n < 2) return line;
    const double d = static_cast<double>(s[n - 1]) - s[0];
    double h = 0.0;
    bool closing = false;
    // A nearly closed cycle is straightened: a tilt over the cycle takes the ends' difference
    // (halved, as the samples are) out, about the cycle's middle, so that its ends meet. Adding
    // the tilt instead, or the unhalved difference, would open the gap further.
    if (optimiseEnds && std::fabs(d) < 0.01)
        h = 0.5 * d / static_cast<double>(n - 1);
    else if (!optimisePhase)
        closing = true;
    // With a closing point the cycle spans n steps, otherwise n - 1. Four samples lie at x 0,
    // 0.25, 0.5 and 0.75 with the repeated point at 1, or at 0, 1/3, 2/3 and 1 without it.
    const double w = closing ? static_cast<double>(n) : static_cast<double>(n - 1);
    // Starting at half the tilt keeps the correction centred. For ends 0 and 0.008, o runs from
    // 0.502 down to 0.498, and both end points get y 0.502.
    double o = 0.5 + h * static_cast<double>(n - 1) * 0.5;
    line.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int64_t k = 0; k < n; ++k)
    {
        line.push_back({static_cast<float>(static_cast<double>(k) / w), static_cast<float>(0.5 * s[k] + o)});
        o -= h;
    }
    if (closing) line.push_back({1.0f, line.front().y});
    return line;
}

bool fitPolyline(const std::vector<BezierSegment::Point>& polyline, std::int32_t method, float tol,
                 std::int32_t maxPoints, UnoSpline::Array& out)
{
    auto fitter = std::make_unique<CurveFitter>();
    fitter->samples = polyline;
    fitter->iterationLimit = 1000;
    fitter->subsampleLimit = 1000;
    switch (method)
    {
    case 0:
        fitCurveToSamples(*fitter, maxPoints, tol);
        break;
    case 2:
        fitter->samplesToPoints(maxPoints, tol);
        break;
    // Method 1 and every number without a case of its own use the smooth fit.
    default:
        fitter->samplesToSmoothPoints(maxPoints, tol);
        break;
    }
    if (fitter->curve.size() < 2) return false;
    out = fitter->curve;
    return true;
}

// The five logics are given the same raw pointer, so one setCurves call serves whichever is
// chosen. The class declares data before them, so it is destroyed after them.
MorphSet::MorphSet() : data(std::make_unique<UnoSpline::UNO_MorphLogic::morphData>())
{
    for (UnoSpline::UNO_MorphLogic* l : std::initializer_list<UnoSpline::UNO_MorphLogic*>{
             &crossfade, &pointByPoint, &closestX, &closestXY, &peaksAndValleys})
        l->setMorphData(data.get());
}

bool MorphSet::morph(const UnoSpline::Array& a, const UnoSpline::Array& b, float t, UnoSpline::Array& out)
{
    // The order here is the numbering of morphType; a new logic needs its place in this list and a
    // wider range check below.
    UnoSpline::UNO_MorphLogic* const logics[5] = {&crossfade, &pointByPoint, &closestX, &closestXY,
                                                  &peaksAndValleys};
    if (a.morphType < 0 || a.morphType > 4)
    {
        AM_STD::logPrintf("unknown MorphLogic %d", a.morphType);
        return false;
    }
    UnoSpline::UNO_MorphLogic& logic = *logics[a.morphType];
    data->setCurves(a, b);
    logic.buildMatches();
    // renderFrames passes the same array for each frame, so what the previous one left is dropped
    // first.
    out = UnoSpline::Array();
    logic.morphShaped(t, out);
    logic.morphLoopRegion(t, out.loopStartX, out.loopEndX);
    return true;
}

void renderFrame(const UnoSpline::Array& curve, float* frame)
{
    for (std::int32_t j = 0; j < kFrameLength; ++j)
        frame[j] = 2.0f * curve.valueAt(static_cast<float>(j) / (kFrameLength - 1), true) - 1.0f;
}

std::vector<float> renderFrames(const std::vector<const UnoSpline::Array*>& curves,
                                const std::vector<float>& positions)
{
    std::vector<float> frames(static_cast<std::size_t>(kFrames) * kFrameLength, 0.0f);
    if (curves.empty() || positions.size() != curves.size()) return frames;
    // Positions are cut to whole frames: 12.9 becomes frame 12, and 104 becomes 100.
    const auto frameOf = [&](std::size_t i)
    { return std::clamp(static_cast<std::int32_t>(positions[i]), 0, 100); };
    const auto at = [&](std::int32_t k)
    { return frames.data() + static_cast<std::ptrdiff_t>(k) * kFrameLength; };
    for (std::int32_t k = 0; k < frameOf(0); ++k)
        renderFrame(*curves[0], at(k));
    auto set = std::make_unique<MorphSet>();
    auto work = std::make_unique<UnoSpline::Array>();
    for (std::size_t i = 0; i + 1 < curves.size(); ++i)
    {
        const std::int32_t fa = frameOf(i), fb = frameOf(i + 1);
        const std::int32_t steps = fb - fa;
        if (steps <= 0)
        {
            // Two curves on one frame: the later one holds it.
            renderFrame(*curves[i + 1], at(fb));
            continue;
        }
        // Both ends are included, so a middle curve's frame is written twice. With positions 0, 50
        // and 100, frame 50 gets t 1 of the first pair, then t 0 of the second, which stays.
        for (std::int32_t j = 0; j <= steps; ++j)
        {
            const float t = static_cast<float>(j) / static_cast<float>(steps);
            if (set->morph(*curves[i], *curves[i + 1], t, *work))
                renderFrame(*work, at(fa + j));
            else
                renderFrame(j < steps ? *curves[i] : *curves[i + 1], at(fa + j));
        }
    }
    // A single curve forms no pair, so the loop above has not drawn its frame.
    if (curves.size() == 1) renderFrame(*curves[0], at(frameOf(0)));
    for (std::int32_t k = frameOf(curves.size() - 1) + 1; k < kFrames; ++k)
        renderFrame(*curves.back(), at(k));
    return frames;
}

bool hasWritePermission(const std::filesystem::path& path)
{
    std::error_code error;
    // A missing path is no error here, just false; error is set when the lookup itself fails, as
    // with a parent folder that may not be searched.
    const bool exists = std::filesystem::exists(path, error);
    if (error)
    {
        AM_STD::logPrintf("Filesystem error: %s", error.message().c_str());
        return false;
    }
    if (!exists)
    {
        std::ostringstream line;
        line << "Path does not exist: " << std::quoted(path.string(), '"', '&');
        AM_STD::logText(line.str().c_str());
        return false;
    }
    return ::access(path.c_str(), W_OK) == 0;
}

std::optional<std::filesystem::path> exportPath(const std::filesystem::path& folder, std::int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%d-%m-%Y %H-%M-%S", &local);
    const std::string base = std::string("CurveWavetable ") + stamp;
    // For n = 1 the name ends in " 2", the plain name counting as the first.
    return AM_STD::uniquePath(folder, base + ".wav",
                              [&](std::int32_t n) { return base + " " + std::to_string(n + 1) + ".wav"; });
}

bool writeWavetable(const std::filesystem::path& path, const std::vector<float>& frames)
{
    AM_WavetableInfo info{};
    info.samplesPerFrame = kFrameLength;
    info.frameCount = kFrames;
    // The writer gets a bare pointer and no length, so the buffer must hold all 101 * 2048 =
    // 206848 samples that info announces.
    if (frames.size() != static_cast<std::size_t>(kFrames) * kFrameLength) return false;
    return AM_WavLoader::writeWavetableMarker(info, path.string().c_str(), "Exported Wavetable",
                                              frames.data());
}
} // namespace UNO_WaveTransfer
