#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "DovuvUzuzuzuFrame/UnoSpline.h"

// Curves for the curve model's tests, built in code.
namespace curve_fixtures
{
struct XY
{
    float x, y;
};

// A curve of straight segments through the given points, as insertion builds it.
inline std::unique_ptr<UnoSpline::Array> curveOf(std::initializer_list<XY> xy, std::int32_t curveFlags = 0)
{
    auto a = std::make_unique<UnoSpline::Array>();
    a->curveFlags = curveFlags;
    for (const XY& p : xy)
    {
        UnoSpline::Point q;
        q.x = p.x;
        q.y = p.y;
        a->insertPoint(q, -1);
    }
    return a;
}
} // namespace curve_fixtures
