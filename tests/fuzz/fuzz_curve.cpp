// Arbitrary bytes as curve records, as a preset, the clipboard or the engine may hand them
// in: the repair of a record, and the paste of one record's points into another, must never
// read or write past the 256 point slots, and must leave a curve the editors can use (2 to
// 255 points sorted by x, finite, each id its index, the end marks on exactly the ends).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "DovuvUzuzuzuFrame/UnoSpline.h"

namespace
{
void check(const UnoSpline::Array& curve)
{
    const std::int32_t n = curve.pointCount;
    if (n < 2 || n > UnoSpline::Array::kMaxInsertable) std::abort();
    for (std::int32_t i = 0; i < n; ++i)
    {
        const UnoSpline::Point& p = curve.points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
        if (p.id != i) std::abort();
        if (i > 0 && curve.points[i - 1].x > p.x) std::abort();
        if (((p.flags & UnoSpline::Flag::NoInHandle) != 0) != (i == 0)) std::abort();
        if (((p.flags & UnoSpline::Flag::NoOutHandle) != 0) != (i == n - 1)) std::abort();
    }
}

// A record made of the input's bytes laid over a new one.
void fill(UnoSpline::Array& curve, const std::uint8_t* data, std::size_t size)
{
    std::memcpy(static_cast<void*>(&curve), data, std::min(size, sizeof curve));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const bool keepEnds = data[0] & 1;
    ++data;
    --size;
    // The first half is the curve, the second the pasted source.
    const std::size_t half = size / 2;
    auto* curve = new UnoSpline::Array;
    auto* source = new UnoSpline::Array;
    fill(*curve, data, half);
    fill(*source, data + half, size - half);
    curve->cleanUp();
    check(*curve);
    curve->insertCurvePoints(*source, keepEnds);
    check(*curve);
    delete curve;
    delete source;
    return 0;
}
