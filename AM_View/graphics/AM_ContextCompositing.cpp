// Drawing one context into another: the whole source buffer mapped onto a rectangle of
// the target and combined with the target's pixels by a blend mode. The one-to-one
// source-over case is a plain loop over both buffers; scaled drawing resamples with a
// cubic kernel of the Mitchell-Netravali family.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Resample.h"
#include "ObjectLibrary/AM_STD_Log.h"

AM_CubicKernel chooseResampleKernel(std::int32_t filter, float fx, float fy)
{
    constexpr AM_CubicKernel cubic{1.0f, 0.0f};
    constexpr AM_CubicKernel catmullRom{0.0f, 0.5f};
    constexpr AM_CubicKernel mitchell{0.33333334f, 0.33333334f};
    switch (filter)
    {
    case 2:
        return cubic;
    case 3:
        return catmullRom;
    case 4:
        return mitchell;
    default:
        return (fx > 1.0f || fy > 1.0f) ? mitchell : catmullRom;
    }
}

float resampleWeight(const AM_CubicKernel& k, float x)
{
    const float B = k.b, C = k.c;
    x = std::fabs(x);
    if (x < 1.0f)
        return ((12.0f - 9.0f * B - 6.0f * C) * x * x * x + (-18.0f + 12.0f * B + 6.0f * C) * x * x +
                (6.0f - 2.0f * B)) /
               6.0f;
    if (x < 2.0f)
        return ((-B - 6.0f * C) * x * x * x + (6.0f * B + 30.0f * C) * x * x + (-12.0f * B - 48.0f * C) * x +
                (8.0f * B + 24.0f * C)) /
               6.0f;
    return 0.0f;
}

namespace
{
bool usable(const AM_BitmapAccess& a)
{
    return a.pixels && a.width >= 1 && a.height >= 1 && a.stride >= a.width;
}

// Floats of pixel geometry as integers, bounded so that huge or broken rectangles cannot
// overflow (they end up outside every buffer).
std::int32_t toInt(double v)
{
    if (!(v == v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9));
}

// A factor within 0.01 of a whole number of at least 1 becomes that number.
float snapToWhole(float f)
{
    const float whole = std::round(f);
    return whole >= 1.0f && std::fabs(f - whole) < 0.01f ? whole : f;
}

// Four source positions and their weights for one target column or row.
struct Tap
{
    std::int32_t first; // source index of weight 0, before limiting to the edges
    float w[4];
};

Tap makeTap(const AM_CubicKernel& k, float u)
{
    const float f = u - std::floor(u);
    Tap t{static_cast<std::int32_t>(std::trunc(u)) - 1,
          {resampleWeight(k, f + 1.0f), resampleWeight(k, f), resampleWeight(k, 1.0f - f),
           resampleWeight(k, 2.0f - f)}};
    const float sum = t.w[0] + t.w[1] + t.w[2] + t.w[3];
    if (sum > 0.0f && std::fabs(sum - 1.0f) > 0.001f)
        for (float& w : t.w)
            w /= sum;
    return t;
}

void logTiming(const char* label, std::int32_t sourceWidth, std::int32_t areaWidth, std::int32_t sourceHeight,
               std::int32_t areaHeight, std::chrono::steady_clock::time_point start)
{
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double megapixels = static_cast<double>(areaWidth) * areaHeight / 1e6;
    AM_STD::logPrintf("%s: %d vs %d (%d vs %d) %f %f", label, sourceWidth, areaWidth, sourceHeight,
                      areaHeight, ms, ms > 0.0 ? megapixels / (ms / 1000.0) : 0.0);
}

// Very wide sources are timed: they are the ones that show up in a frame's cost.
constexpr std::int32_t kTimedSourceWidth = 20000;

// Premultiplied source-over of a run of pixels, the same bytes as sourceOver: blue and red,
// then green and alpha, each pair in the two 16-bit halves of a word. A byte times 255 - sa
// plus 127 stays below 65536, so neither half carries into the other, and the sum with the
// source byte is cut back to a byte as sourceOver does. Plain word arithmetic without
// branches, which the compiler turns into vector code at the baseline instruction set.
// With `keepUnderClear` a source word of 0 leaves the target word as it is.
template <bool keepUnderClear>
void sourceOverRun(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i)
    {
        const std::uint32_t sp = s[i];
        const std::uint32_t dp = d[i];
        const std::uint32_t k = 255u - (sp >> 24);
        std::uint32_t rb = (((dp & 0x00FF00FFu) * k + 0x007F007Fu) >> 8) & 0x00FF00FFu;
        std::uint32_t ga = ((((dp >> 8) & 0x00FF00FFu) * k + 0x007F007Fu) >> 8) & 0x00FF00FFu;
        rb = (rb + (sp & 0x00FF00FFu)) & 0x00FF00FFu;
        ga = (ga + ((sp >> 8) & 0x00FF00FFu)) & 0x00FF00FFu;
        const std::uint32_t out = rb | (ga << 8);
        d[i] = keepUnderClear && sp == 0 ? dp : out;
    }
}

// One row of the one-to-one source-over: blocks of the source that are wholly transparent
// leave the target alone, wholly opaque ones are copied (source-over of alpha 255 is the
// source), the rest are blended.
void sourceOverRow(std::uint32_t* d, const std::uint32_t* s, std::int32_t n)
{
    constexpr std::int32_t kBlock = 64;
    for (std::int32_t at = 0; at < n; at += kBlock)
    {
        const std::int32_t m = std::min(kBlock, n - at);
        std::uint32_t any = 0, all = 0xFF000000u;
        for (std::int32_t i = 0; i < m; ++i)
        {
            any |= s[at + i];
            all &= s[at + i];
        }
        if (any == 0) continue;
        if ((all & 0xFF000000u) == 0xFF000000u)
            std::copy(s + at, s + at + m, d + at);
        else
            sourceOverRun<true>(d + at, s + at, m);
    }
}

// A row of resampled pixels combined into the target row by the mode.
void blendRow(std::uint32_t* d, const std::uint32_t* s, std::int32_t n, std::int32_t mode)
{
    if (mode == kBlend_Normal || mode == kBlend_Selected)
        sourceOverRun<false>(d, s, n);
    else
        for (std::int32_t i = 0; i < n; ++i)
            blendPixel(d[i], s[i], mode);
}
} // namespace

void AM_Context::drawOffscreen(AM_Context& target, const AM_Rect& rect, std::int32_t mode)
{
    const auto start = std::chrono::steady_clock::now();
    AM_BitmapAccess src;
    bitmapAccess(src, 0, "offscreen");
    if (!usable(src)) return;
    if (mode == 0) mode = target.getBlendMode();

    const float t = target.getScale();
    const vec2 o = target.getOrigin();
    const double left = (static_cast<double>(o.x) + rect.x) * t;
    const double top = (static_cast<double>(o.y) + rect.y) * t;
    const std::int32_t L0 = toInt(std::floor(left));
    const std::int32_t T0 = toInt(std::floor(top));
    const std::int32_t W = toInt(std::ceil(static_cast<double>(rect.width) * t + left)) - L0;
    const std::int32_t H = toInt(std::ceil(static_cast<double>(rect.height) * t + top)) - T0;

    // The target is only touched (and its change noted) when something lands in it.
    const std::int32_t tw = target.getPixelWidth();
    const std::int32_t th = target.getPixelHeight();
    const AM_Rect& c = target.getClipRect();
    const std::int32_t cl = toInt(std::floor(static_cast<double>(c.x) * t));
    const std::int32_t ct = toInt(std::floor(static_cast<double>(c.y) * t));
    const std::int32_t cr = std::min(tw, cl + toInt(std::ceil(static_cast<double>(c.width) * t)));
    const std::int32_t cb = std::min(th, ct + toInt(std::ceil(static_cast<double>(c.height) * t)));
    const std::int32_t visLeft = std::max({L0, cl, 0});
    const std::int32_t visTop = std::max({T0, ct, 0});
    double visRight = std::min(L0 + W, cr);
    double visBottom = std::min(T0 + H, cb);
    if (W <= 0 || H <= 0 || visRight - visLeft <= 0 || visBottom - visTop <= 0) return;

    const float fx = snapToWhole(static_cast<float>(src.width) / static_cast<float>(W));
    const float fy = snapToWhole(static_cast<float>(src.height) / static_cast<float>(H));
    const double sx = (visLeft - L0) * static_cast<double>(fx);
    const double sy = (visTop - T0) * static_cast<double>(fy);
    // The visible part ends where the source does.
    visRight = std::min(visRight, visLeft + (src.width - sx) / fx);
    visBottom = std::min(visBottom, visTop + (src.height - sy) / fy);
    const std::int32_t areaRight = std::min(tw, toInt(std::ceil(visRight)));
    const std::int32_t areaBottom = std::min(th, toInt(std::ceil(visBottom)));
    const std::int32_t areaW = areaRight - visLeft;
    const std::int32_t areaH = areaBottom - visTop;
    if (areaW <= 0 || areaH <= 0) return;

    AM_BitmapAccess dst;
    target.bitmapAccess(dst, 2, "offscreen");
    if (!usable(dst)) return;

    const bool oneToOne = std::fabs(fx - 1.0f) < 0.01f && std::fabs(fy - 1.0f) < 0.01f;
    if (oneToOne)
    {
        const std::int32_t col0 = static_cast<std::int32_t>(std::floor(sx + 0.5));
        const std::int32_t row0 = static_cast<std::int32_t>(std::floor(sy + 0.5));
        const std::int32_t cols = std::min(areaW, src.width - col0);
        for (std::int32_t j = 0; j < areaH; ++j)
        {
            const std::int32_t sr = row0 + j;
            if (sr < 0 || sr >= src.height) continue;
            const std::uint32_t* s = src.pixels + static_cast<std::size_t>(sr) * src.stride + col0;
            std::uint32_t* d = dst.pixels + static_cast<std::size_t>(visTop + j) * dst.stride + visLeft;
            // A transparent pixel adds nothing: the shift by 8 in place of a division by
            // 255 would otherwise darken the target under every transparent part of a
            // composite, a little more each frame.
            if (mode == kBlend_Normal)
                sourceOverRow(d, s, cols);
            else
                for (std::int32_t i = 0; i < cols; ++i)
                    blendPixel(d[i], s[i], mode);
        }
        if (src.width > kTimedSourceWidth)
            logTiming("is1to1 && isIntegerAligned", src.width, areaW, src.height, areaH, start);
        return;
    }

    const AM_CubicKernel kernel = chooseResampleKernel(target.getResampleFilter(), fx, fy);
    const float stepX = static_cast<float>((visRight - visLeft) * fx / areaW);
    const float stepY = static_cast<float>((visBottom - visTop) * fy / areaH);
    // Columns whose four taps lie inside the source read four adjacent pixels of a converted
    // row from `first` on; those that reach over an edge read the edge pixel again and are
    // summed apart with their indices limited.
    std::vector<Tap> columns(static_cast<std::size_t>(areaW));
    std::vector<std::pair<std::int32_t, Tap>> edgeColumns;
    for (std::int32_t i = 0; i < areaW; ++i)
    {
        Tap t = makeTap(kernel, static_cast<float>(sx) + i * stepX);
        if (t.first < 0 || t.first + 3 >= src.width)
        {
            edgeColumns.emplace_back(i, t);
            t.first = 0;
        }
        columns[static_cast<std::size_t>(i)] = t;
    }
    // The kernel is separable: each source row is resampled across once into one of four
    // slots, and every target row that needs it sums four of them. An enlarged picture
    // reuses each row for several target rows instead of redoing 16 taps per pixel.
    const std::size_t rowFloats = static_cast<std::size_t>(areaW) * 4u;
    std::vector<float> slots(rowFloats * 4u);
    // At least four pixels long, so that a source narrower than the taps can be read by the
    // loop over the inner columns before its edge columns are summed again.
    std::vector<float> sourceRow(static_cast<std::size_t>(std::max(src.width, 4)) * 4u);
    std::int32_t slotRow[4] = {-1, -1, -1, -1};
    auto resampleRow = [&](std::int32_t r, float* out)
    {
        const std::uint32_t* p = src.pixels + static_cast<std::size_t>(r) * src.stride;
        // The row's bytes as floats once, so that the columns that share source pixels (all
        // of them when enlarging) do not unpack them again.
        for (std::int32_t x = 0; x < src.width; ++x)
            for (int k = 0; k < 4; ++k)
                sourceRow[static_cast<std::size_t>(x) * 4u + k] =
                    static_cast<float>((p[x] >> (8 * k)) & 0xFFu);
        for (std::int32_t i = 0; i < areaW; ++i)
        {
            const Tap& col = columns[static_cast<std::size_t>(i)];
            const float* q = sourceRow.data() + static_cast<std::size_t>(col.first) * 4u;
            for (int k = 0; k < 4; ++k)
            {
                float sum = 0.0f;
                for (int m = 0; m < 4; ++m)
                    sum += q[4 * m + k] * col.w[m];
                out[static_cast<std::size_t>(i) * 4u + k] = sum;
            }
        }
        for (const auto& [i, col] : edgeColumns)
            for (int k = 0; k < 4; ++k)
            {
                float sum = 0.0f;
                for (int m = 0; m < 4; ++m)
                    sum +=
                        sourceRow[static_cast<std::size_t>(std::clamp(col.first + m, 0, src.width - 1)) * 4u +
                                  k] *
                        col.w[m];
                out[static_cast<std::size_t>(i) * 4u + k] = sum;
            }
    };
    std::vector<float> sums(rowFloats);
    std::vector<std::uint32_t> words(static_cast<std::size_t>(areaW));
    for (std::int32_t j = 0; j < areaH; ++j)
    {
        const Tap row = makeTap(kernel, static_cast<float>(sy) + j * stepY);
        std::int32_t needed[4];
        for (int m = 0; m < 4; ++m)
            needed[m] = std::clamp(row.first + m, 0, src.height - 1);
        const float* rows[4];
        for (int m = 0; m < 4; ++m)
        {
            int slot = -1;
            for (int k = 0; k < 4 && slot < 0; ++k)
                if (slotRow[k] == needed[m]) slot = k;
            if (slot < 0)
            {
                // A slot that this target row does not need.
                for (int k = 0; k < 4 && slot < 0; ++k)
                    if (std::find(needed, needed + 4, slotRow[k]) == needed + 4) slot = k;
                slotRow[slot] = needed[m];
                resampleRow(needed[m], slots.data() + static_cast<std::size_t>(slot) * rowFloats);
            }
            rows[m] = slots.data() + static_cast<std::size_t>(slot) * rowFloats;
        }
        // The four rows summed byte by byte, then each pixel's alpha limited to 0..255 and
        // its colour to 0..alpha, truncated to bytes: two flat loops the compiler vectorises.
        {
            const float* __restrict r0 = rows[0];
            const float* __restrict r1 = rows[1];
            const float* __restrict r2 = rows[2];
            const float* __restrict r3 = rows[3];
            float* __restrict out = sums.data();
            for (std::size_t q = 0; q < rowFloats; ++q)
                out[q] = r0[q] * row.w[0] + r1[q] * row.w[1] + r2[q] * row.w[2] + r3[q] * row.w[3];
        }
        for (std::int32_t i = 0; i < areaW; ++i)
        {
            const float* sum = sums.data() + static_cast<std::size_t>(i) * 4u;
            const float a = std::min(std::max(sum[3], 0.0f), 255.0f);
            std::uint32_t word = static_cast<std::uint32_t>(static_cast<std::int32_t>(a)) << 24;
            for (int k = 0; k < 3; ++k)
                word |=
                    static_cast<std::uint32_t>(static_cast<std::int32_t>(std::min(std::max(sum[k], 0.0f), a)))
                    << (8 * k);
            words[static_cast<std::size_t>(i)] = word;
        }
        blendRow(dst.pixels + static_cast<std::size_t>(visTop + j) * dst.stride + visLeft, words.data(),
                 areaW, mode);
    }
    if (src.width > kTimedSourceWidth) logTiming("Scaled", src.width, areaW, src.height, areaH, start);
}

void AM_Context::drawOffscreenScaled(AM_Context& target, const AM_Rect& rect, std::int32_t mode)
{
    AM_BitmapAccess src;
    bitmapAccess(src, 0, "offscreenScaled");
    if (!usable(src)) return;
    if (mode == 0) mode = target.getBlendMode();
    const vec2 o = target.getOrigin();
    const double px = static_cast<double>(o.x) + rect.x;
    const double py = static_cast<double>(o.y) + rect.y;
    if (mode == kBlend_Normal &&
        target.drawContextBitmap(
            *this, {static_cast<float>(px), static_cast<float>(py), rect.width, rect.height}, mode))
        return;
    target.noteSoftwareFallback(mode);

    const double s = getScale();
    const double t = target.getScale();
    const AM_Rect& c = target.getClipRect();
    const double rw = rect.width * s;
    const double rh = rect.height * s;
    const std::int32_t visLeft = std::max(0, toInt(std::floor(std::max(px * s, c.x * t))));
    const std::int32_t visTop = std::max(0, toInt(std::floor(std::max(py * s, c.y * t))));
    const std::int32_t visRight =
        std::min(target.getPixelWidth(),
                 toInt(std::ceil(std::min(px * s + rw, (static_cast<double>(c.x) + c.width) * t))));
    const std::int32_t visBottom =
        std::min(target.getPixelHeight(),
                 toInt(std::ceil(std::min(py * s + rh, (static_cast<double>(c.y) + c.height) * t))));
    if (visRight - visLeft <= 0 || visBottom - visTop <= 0 || !(rw > 0.0) || !(rh > 0.0)) return;
    const std::int32_t ox = toInt(std::trunc(px * s));
    const std::int32_t oy = toInt(std::trunc(py * s));
    const double fx = src.width / rw;
    const double fy = src.height / rh;

    AM_BitmapAccess dst;
    target.bitmapAccess(dst, 2, "offscreenScaled");
    if (!usable(dst)) return;
    // Positions in doubles until they are known to lie inside the source: a tiny
    // rectangle makes the factors huge.
    auto sourceAt = [&](double x, double y) -> std::uint32_t
    {
        if (!(x >= 0.0 && y >= 0.0 && x < src.width && y < src.height)) return 0u;
        return src.pixels[static_cast<std::size_t>(y) * src.stride + static_cast<std::size_t>(x)];
    };

    const bool sameSize = std::fabs(rw - src.width) <= 0.2 && std::fabs(rh - src.height) <= 0.2;
    for (std::int32_t y = visTop; y < visBottom; ++y)
    {
        std::uint32_t* d = dst.pixels + static_cast<std::size_t>(y) * dst.stride;
        const double cy = static_cast<double>(y) - oy;
        for (std::int32_t x = visLeft; x < visRight; ++x)
        {
            const double cx = static_cast<double>(x) - ox;
            if (sameSize)
            {
                if (std::fabs(fx - 1.0) < 0.01 && std::fabs(fy - 1.0) < 0.01 && mode == kBlend_Normal)
                {
                    const std::uint32_t p = sourceAt(cx, cy);
                    if (p != 0) d[x] = sourceOver(d[x], p);
                    continue;
                }
                blendPixel(d[x], sourceAt(std::trunc(cx * fx + 0.5), std::trunc(cy * fy + 0.5)), mode);
                continue;
            }
            const double ux = cx * fx;
            const double uy = cy * fy;
            const double ix = std::floor(ux);
            const double iy = std::floor(uy);
            const auto X = static_cast<std::uint32_t>(std::clamp((ux - ix) * 255.0, 0.0, 254.0));
            const auto Y = static_cast<std::uint32_t>(std::clamp((uy - iy) * 255.0, 0.0, 254.0));
            const std::uint32_t w[4] = {((255 - X) * (255 - Y)) >> 8, (X * (255 - Y)) >> 8,
                                        ((255 - X) * Y) >> 8, (X * Y) >> 8};
            const std::uint32_t p[4] = {sourceAt(ix, iy), sourceAt(ix + 1, iy), sourceAt(ix, iy + 1),
                                        sourceAt(ix + 1, iy + 1)};
            std::uint32_t word = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                std::uint32_t sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += (((p[k] >> shift) & 0xFFu) * w[k] + 127u) >> 8;
                word |= (sum & 0xFFu) << shift;
            }
            blendPixel(d[x], word, mode);
        }
    }
}
