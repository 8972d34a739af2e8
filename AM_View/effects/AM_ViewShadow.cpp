// The drop shadow filter: the alpha channel shifted, smoothed, stretched to full strength
// and drawn behind the pixels (outer) or over them inside the shapes (inner), thinned
// along the shapes' edges by a Euclidean distance transform.
#include <algorithm>
#include <cmath>
#include <limits>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewFilterPixels.h"
#include "AM_View/effects/AM_ViewFilters.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const char* const kShadowSlots[] = {"Shadow Gradient", nullptr};
} // namespace

AM_View_Shadow::AM_View_Shadow(AM_ViewMan* vm, const AM_Rect& r)
    : AM_ControlClass(vm, r, typeFields.typeName, kShadowSlots)
{
}

// n serves as the index of the next record and as the returned count. The records array needs room
// for all eight entries.
std::int32_t AM_View_Shadow::describeProperties(AM_View_Property* records)
{
    std::int32_t n = 0;
    records[n++] = yesNoProperty("ParentBounds", &ParentBounds, true);
    records[n++] = floatProperty("distance", &distance, 0.0f, 20.0f, 3.0f, 1.0f);
    records[n++] = floatProperty("blur", &blur, 0.0f, 100.0f, 50.0f, 1.0f);
    records[n++] = floatProperty("alpha", &alpha, 0.0f, 100.0f, 75.0f, 1.0f);
    records[n++] = floatProperty("expand", &expand, 0.0f, 10.0f, 0.0f, 0.1f);
    records[n++] = floatProperty("threshold", &threshold, 0.0f, 255.0f, 128.0f, 1.0f);
    records[n++] = floatProperty("object transparency", &objectTransparency, 0.0f, 50.0f, 4.0f, 0.1f);
    records[n++] = yesNoProperty("inside", &inside, false);
    return n;
}

// Returns true once paintShadow has been called, even if that call found the pixels unusable or
// the alpha flat and left the picture as it was.
bool AM_View_Shadow::paintFilter(const AM_ViewFilterPane* pane, const AM_Rect& paintArea, bool visible,
                                 std::uint32_t stateFlags)
{
    if (!visible || (stateFlags & kStateHidden)) return false;
    // The null test on the pane has to come first, because the other three conditions read through
    // the pointer.
    if (!pane || !pane->paintsOffscreen || !rectsTouch(pane->bounds, paintArea) || !pane->offscreen) return false;
    paintShadow(*pane->offscreen);
    return true;
}

// Replaces each f[q] by the smallest (q - p)² + f[p] over all p, in linear time. Every p stands
// for a parabola rooted at p and raised by f[p]; v lists the roots that form the lower envelope
// and z the borders between them. {0, 25, 25} becomes {0, 1, 4}. The values have to be finite,
// since the difference of two infinities is not a number. A count below 1 changes nothing.
void distanceTransform1D(float* f, std::int32_t n)
{
    if (n < 1) return;
    std::vector<std::int32_t> v(static_cast<std::size_t>(n));
    std::vector<float> z(static_cast<std::size_t>(n) + 1);
    std::vector<float> d(static_cast<std::size_t>(n));
    const float inf = std::numeric_limits<float>::infinity();
    std::int32_t k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    // Where the parabolas of q and p meet. Callers pass q greater than p, so the divisor is at
    // least 2.
    auto crossing = [&](std::int32_t q, std::int32_t p) {
        const float fq = f[q] + static_cast<float>(q) * static_cast<float>(q);
        const float fp = f[p] + static_cast<float>(p) * static_cast<float>(p);
        return (fq - fp) / static_cast<float>(2 * q - 2 * p);
    };
    for (std::int32_t q = 1; q < n; ++q)
    {
        float s = crossing(q, v[static_cast<std::size_t>(k)]);
        // A parabola whose stretch would begin at or after the meeting point is nowhere lowest, so
        // it is dropped and the new one is tried against its predecessor. In {0, 25, 25}, root 2
        // meets root 1 at 1.5, before root 1 begins at 13, so root 1 goes and root 2 starts at
        // 7.25.
        while (k > 0 && s <= z[static_cast<std::size_t>(k)])
        {
            --k;
            s = crossing(q, v[static_cast<std::size_t>(k)]);
        }
        ++k;
        v[static_cast<std::size_t>(k)] = q;
        z[static_cast<std::size_t>(k)] = s;
        z[static_cast<std::size_t>(k) + 1] = inf;
    }
    k = 0;
    for (std::int32_t q = 0; q < n; ++q)
    {
        // q only grows, so k never has to step back, and the infinite last border ends the search.
        while (z[static_cast<std::size_t>(k) + 1] < static_cast<float>(q))
            ++k;
        const std::int32_t p = v[static_cast<std::size_t>(k)];
        const float dq = static_cast<float>(q - p);
        // The result goes to d because later positions may still need the unchanged f[p].
        d[static_cast<std::size_t>(q)] = dq * dq + f[p];
    }
    std::copy(d.begin(), d.end(), f);
}

// For each pixel, the distance in pixels to the nearest one whose alpha is at most t; such pixels
// get 0. alphaBytes points at the first pixel's alpha byte, with the next one four bytes on.
// Squared distances add up across the axes, so a pass over the columns followed by one over the
// rows gives the exact result, and the root is taken last. Null or empty input returns an empty
// map.
std::vector<float> distanceTransform(const std::uint8_t* alphaBytes, std::int32_t w, std::int32_t h,
                                     std::int32_t rowBytes, std::uint8_t t)
{
    if (!alphaBytes || w < 1 || h < 1) return {};
    const std::ptrdiff_t row = rowBytes > 0 ? rowBytes : static_cast<std::ptrdiff_t>(w) * 4;
    const std::size_t sw = static_cast<std::size_t>(w);
    std::vector<float> map(sw * static_cast<std::size_t>(h));
    // Larger than any squared distance inside the picture, yet finite as the transform requires.
    // If no pixel is at or below t, the whole map ends up at its root: 5 for a 4 by 3 picture.
    const float far = static_cast<float>(w) * static_cast<float>(w) + static_cast<float>(h) * static_cast<float>(h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            map[static_cast<std::size_t>(y) * sw + static_cast<std::size_t>(x)] =
                alphaBytes[y * row + static_cast<std::ptrdiff_t>(x) * 4] > t ? far : 0.0f;
    std::vector<float> column(static_cast<std::size_t>(h));
    for (std::int32_t x = 0; x < w; ++x)
    {
        for (std::int32_t y = 0; y < h; ++y)
            column[static_cast<std::size_t>(y)] = map[static_cast<std::size_t>(y) * sw + static_cast<std::size_t>(x)];
        distanceTransform1D(column.data(), h);
        for (std::int32_t y = 0; y < h; ++y)
            map[static_cast<std::size_t>(y) * sw + static_cast<std::size_t>(x)] = column[static_cast<std::size_t>(y)];
    }
    for (std::int32_t y = 0; y < h; ++y)
        distanceTransform1D(map.data() + static_cast<std::size_t>(y) * sw, w);
    for (float& v : map)
        v = std::sqrt(v);
    return map;
}

// Takes two maps from the untouched pixels, the depth into the shapes and the shifted, smoothed
// alpha. The last loop reads those maps and the pixel it is about to write, so a shadow already
// drawn cannot feed into its neighbours.
void AM_View_Shadow::paintShadow(AM_Context& context)
{
    AM_BitmapAccess a;
    context.bitmapAccess(a, 2, "shadow");
    if (!filterPixelsUsable(a))
    {
        AM_STD::logPrintf("%s", nullMessage());
        return;
    }
    mapWidth = a.width;
    mapHeight = a.height;
    const std::int32_t w = a.width;
    const std::int32_t h = a.height;
    const std::size_t sw = static_cast<std::size_t>(w);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(a.pixels);
    // The stride counts pixels, hence the factor 4. With a threshold of 128, alphas from 129 up
    // count as inside a shape.
    const std::vector<float> dist =
        distanceTransform(bytes + 3, w, h, a.stride * 4, truncToByte(static_cast<float>(toInt32Limited(threshold))));

    const float k = pixelScale();
    // The distance is cut to whole skin units first, so 2.9 shifts like 2.
    const std::int32_t e = toInt32Limited(static_cast<double>(toInt32Limited(distance)) * k);
    // Each unit of expand doubles the stretch, and 0 leaves it at 1.
    const float boost = std::exp2(expand);
    // Chosen so that a pixel's influence falls to one hundredth after blur * 0.2 * k pixels. A
    // blur of 50 at scale 1 gives 10 pixels and a coefficient of about 0.63.
    const float c = std::exp(std::log(0.01f) / (blur * 0.01f * 20.0f * k));
    // A blur of 0 gives exp of minus infinity, which is 0 and means no smoothing. A result that is
    // not finite is also taken as 0, as clamp would let a NaN through.
    const float coefficient = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f;

    std::vector<float> s(sw * static_cast<std::size_t>(h));
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
        {
            // Reading from up and left moves the shadow down and right. With e = 3, pixel (5, 4)
            // takes the alpha of (2, 1), and pixels near the top or left edge repeat the first row
            // or column. A negative shift counts as 0.
            const std::int32_t sx = std::max(0, x - std::max(0, e));
            const std::int32_t sy = std::max(0, y - std::max(0, e));
            s[static_cast<std::size_t>(y) * sw + static_cast<std::size_t>(x)] =
                static_cast<float>(a.pixels[static_cast<std::ptrdiff_t>(sy) * a.stride + sx] >> 24);
        }

    // One-pole smoothing forward then backward along a line; the backward run goes on
    // from where the forward one ended (both from 0 for an inner shadow).
    float hi = 0.0f;
    // Starts above 255, the highest alpha, so the first recorded value replaces it.
    float lo = 1000.0f;
    auto smooth = [&](float* line, std::int32_t n, std::ptrdiff_t step, bool record) {
        // An outer shadow starts from the line's first value, so it does not fade at the picture's
        // edge. For an inner one, everything beyond the edge counts as empty.
        float u = inside ? 0.0f : line[0];
        for (std::int32_t i = 0; i < n; ++i)
        {
            float& v = line[i * step];
            u = (u - v) * coefficient + v;
            v = u;
        }
        if (inside) u = 0.0f;
        for (std::int32_t i = n - 1; i >= 0; --i)
        {
            float& v = line[i * step];
            u = (u - v) * coefficient + v;
            v = u;
            if (record)
            {
                hi = std::max(hi, v);
                lo = std::min(lo, v);
            }
        }
    };
    for (std::int32_t y = 0; y < h; ++y)
        smooth(s.data() + static_cast<std::size_t>(y) * sw, w, 1, false);
    // Range recording waits for this pass, because the row pass leaves intermediate values.
    for (std::int32_t x = 0; x < w; ++x)
        smooth(s.data() + x, h, w, true);
    // A flat map has no shadow to show, and the scale below would divide by zero.
    if (hi == lo) return;

    const float af = alpha * 0.01f;
    const std::uint32_t alphaByte = truncToByte(af * 255.0f);
    const AM_Colour* slot = getColourSlot(0);
    const bool gradient = slot && slot->isGradient();
    GradientPixels colours(gradient ? slot : nullptr);
    const float o = objectTransparency;
    // Stretches the range lo to hi onto 0 to 255, times the boost. With lo 0, hi 51 and no expand
    // the scale is 5, so a smoothed alpha of 20 becomes level 100.
    const float scale = boost * 255.0f / (hi - lo);
    forEachFilterPixel(a, [&](std::uint32_t& p, std::int32_t x, std::int32_t y) {
        const std::size_t i = static_cast<std::size_t>(y) * sw + static_cast<std::size_t>(x);
        float m = 1.0f;
        // An object transparency of 0 turns the thinning off and must not reach the divisions by
        // o.
        if (o > 0.0f)
        {
            const float d = dist[i];
            if (inside)
            {
                // The inner shadow grows from nothing at the edge to full strength at depth o:
                // with o = 4, a depth of 1 gives 0.25. Pixels at depth 0 get none.
                if (d < o) m = d / o;
            }
            else
            {
                // Deep inside a shape the shadow would only darken what covers it.
                if (d > o) return;
                m = 1.0f - d / o;
            }
        }
        float level = (inside ? hi - s[i] : s[i] - lo) * scale;
        // Written as a negated test so that a NaN level leaves the pixel alone too.
        if (!(level >= 1.0f)) return;
        level = std::min(255.0f, level);
        // Without a gradient the word holds just an alpha, which is premultiplied black. Level 200
        // with m 0.5 and alpha 75 gives 75.
        std::uint32_t shadow = std::uint32_t{truncToByte(level * m * af)} << 24;
        if (gradient) shadow = multiplyWord(colours.at(level * m / 255.0f, 1.0f), alphaByte);
        std::uint32_t out = 0;
        if (inside)
        {
            // Shadow over the pixel: the pixel keeps the share that the shadow's alpha leaves.
            // Limiting each sum to 255 stops a carry from running into the next channel.
            const std::uint32_t keep = 255u - (shadow >> 24);
            for (int sh = 0; sh < 32; sh += 8)
                out |= std::min(255u, ((shadow >> sh) & 0xFFu) + mulByte((p >> sh) & 0xFFu, keep)) << sh;
        }
        else
        {
            // Pixel over the shadow: an opaque pixel leaves no room and stays as it is.
            const std::uint32_t room = 255u - (p >> 24);
            for (int sh = 0; sh < 32; sh += 8)
                out |= std::min(255u, ((p >> sh) & 0xFFu) + mulByte((shadow >> sh) & 0xFFu, room)) << sh;
        }
        p = out;
    });
    context.noteOperation("shadow");
}
