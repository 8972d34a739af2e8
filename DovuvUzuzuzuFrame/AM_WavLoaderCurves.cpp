/*
 * Builds the spline curves of a wave script in the loader's curves list, either point by point
 * from script text or by fitting a curve to one frame of audio. Curve commands find or append a
 * curve by id, while point and loop region commands work on the last element of the list, so a
 * curve has to exist before them or they do nothing.
 */
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"

#include "DovuvUzuzuzuFrame/CurveFitter.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// A pair of float bit patterns "X/Y" in hexadecimal; (0, 0) unless both numbers read.
void scanPair(const char* text, float& a, float& b)
{
    // The hex digits are the float's raw bits, so "3F800000/3F000000" gives 1.0 and 0.5.
    unsigned x = 0, y = 0;
    if (!text || std::sscanf(text, "%X/%X", &x, &y) != 2) x = y = 0;
    a = std::bit_cast<float>(x);
    b = std::bit_cast<float>(y);
}

float scanOne(const char* text)
{
    unsigned x = 0;
    if (!text || std::sscanf(text, "%X", &x) != 1) x = 0;
    return std::bit_cast<float>(x);
}

bool isYes(const char* text)
{
    return text && std::strcmp(text, "yes") == 0;
}
} // namespace

void AM_WavLoader::curveCommand(std::int32_t id, float morphPosition, std::int32_t morphType)
{
    UnoSpline::Array* curve = nullptr;
    for (auto& c : curves)
        if (c->curveId == id)
        {
            curve = c.get();
            break;
        }
    if (!curve)
    {
        curves.push_back(std::make_unique<UnoSpline::Array>());
        curve = curves.back().get();
        curve->curveId = id;
    }
    // Only ids 0 to 99 have a slot for a morph position; a curve with another id is still created,
    // without one.
    if (id >= 0 && id <= 99) morphPositions[id] = morphPosition;
    curve->morphType = morphType;
}

void AM_WavLoader::pointCommand(const char* xy, const char* iv, const char* ov, const char* mv,
                                const char* loopStartText, const char* loopEndText)
{
    if (curves.empty()) return;
    UnoSpline::Array& curve = *curves.back();
    UnoSpline::Point p;
    scanPair(xy, p.x, p.y);
    // An absent handle keeps the point's default, but one that is present and unreadable becomes
    // (0, 0).
    if (iv) scanPair(iv, p.inX, p.inY);
    if (ov) scanPair(ov, p.outX, p.outY);
    if (mv)
    {
        scanPair(mv, p.morphX, p.morphY);
        p.flags |= UnoSpline::Flag::HasMorphVector;
    }
    const std::int32_t at = curve.insertPoint(p, -1);
    if (at < 0) return;
    // The loop flags go on the stored point, since p was only the argument of the insertion.
    UnoSpline::Point& inserted = curve.points[at];
    if (isYes(loopStartText))
    {
        inserted.flags |= UnoSpline::Flag::LoopStart;
        curve.loopStartX = inserted.x;
        AM_STD::logPrintf("setting loop start to %f", static_cast<double>(curve.loopStartX));
        // The loop never runs backwards: a start at 0.75 with the end at 0.5 moves the end to
        // 0.75. The end marker below pulls the start along likewise.
        if (curve.loopStartX > curve.loopEndX) curve.loopEndX = curve.loopStartX;
    }
    if (isYes(loopEndText))
    {
        inserted.flags |= UnoSpline::Flag::LoopEnd;
        curve.loopEndX = inserted.x;
        if (curve.loopStartX > curve.loopEndX) curve.loopStartX = curve.loopEndX;
        AM_STD::logPrintf("setting loop end to %f", static_cast<double>(curve.loopEndX));
    }
}

void AM_WavLoader::loopRegionCommand(const char* startText, const char* endText)
{
    if (curves.empty()) return;
    curves.back()->loopStartX = scanOne(startText);
    curves.back()->loopEndX = scanOne(endText);
}

void AM_WavLoader::fitCurve(std::int32_t id, std::int32_t maxPoints, std::int32_t simplifyTo,
                            std::int32_t maxRounds, float maxError)
{
    AM_STD::logPrintf("------------------------\nCurveFit\n");
    UnoSpline::Array* curve = nullptr;
    for (auto& c : curves)
        if (c->curveId == id) curve = c.get();
    if (!curve)
    {
        curves.push_back(std::make_unique<UnoSpline::Array>());
        curve = curves.back().get();
        curve->curveId = id;
    }
    const float* buffer = bufferOf(source);
    // Without a source buffer, a curve just added above stays in the list without points.
    if (!buffer) return;
    // start must be a frame inside that buffer, as it is not checked here.
    const float* frame = buffer + static_cast<std::int64_t>(start) * kFrameSize;
    static constexpr int kUsed = 2040;
    std::vector<BezierSegment::Point> samples(kUsed);
    // Dividing by 2039 puts x at exactly 0 for the first sample and 1 for the last one used; the
    // frame's final 8 samples are left out.
    for (int i = 0; i < kUsed; ++i)
        samples[static_cast<std::size_t>(i)] = {static_cast<float>(i) / (kUsed - 1), frame[i]};
    // The fitter's own limits: MaxRounds bounds the handle search of each segment and
    // SimplifyTo the samples one segment is judged by.
    auto fitter = std::make_unique<CurveFitter>();
    fitter->iterationLimit = maxRounds;
    fitter->subsampleLimit = simplifyTo;
    fitter->samples = std::move(samples);
    fitCurveToSamples(*fitter, maxPoints, maxError);
    *curve = fitter->curve;
    // The assignment above replaced the whole curve, its id included, so the id is set again for
    // later lookups.
    curve->curveId = id;
    AM_STD::logPrintf("%s", curve->toText(false, id).c_str());
}
