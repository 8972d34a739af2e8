// Arbitrary bytes as curves from outside. Records, as a preset, the clipboard or the engine
// may hand them in: the repair of a record, and the paste of one record's points into
// another, must never read or write past the 256 point slots, and must leave a curve the
// editors can use (2 to 255 points sorted by x, finite, each id its index, the end marks on
// exactly the ends). Text a user pastes into a curve editor (an SVG drawing, Bezier curve
// text, a wave script, noise): the paste must never crash and must leave a usable curve.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <memory>
#include <string>

#include "AM_View/viewman/AM_CurvePaste.h"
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

// The first byte's bits 1 and 2 pick the clipboard format: module script, SVG or text.
int pasteText(std::uint8_t mode, const std::uint8_t* data, std::size_t size)
{
    if (size > 16 * 1024) return 0;
    static const std::int32_t keys[] = {20, 21, 24, 24};
    AM_Clipboard::Items items;
    AM_Clipboard::Item item;
    item.setString(std::string(reinterpret_cast<const char*>(data), size), keys[(mode >> 1) & 3]);
    items.add(item);
    auto curve = std::make_unique<UnoSpline::Array>();
    for (int i = 0; i < 3; ++i)
    {
        UnoSpline::Point p;
        p.x = 0.5f * static_cast<float>(i);
        p.y = static_cast<float>(i % 2);
        curve->insertPoint(p, -1);
    }
    if (classifyPastedCurveText(items, *curve)) check(*curve);
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const bool keepEnds = mode & 1;
    ++data;
    --size;
    if (mode & 0x80) return pasteText(mode, data, size);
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
