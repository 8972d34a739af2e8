/*
 * Ages a picture of ARGB words in place by one step, with a formula chosen by mode. Most modes go
 * through eachPixel, which unpacks a word with split, applies the formula and packs the result
 * with join; mode 4 needs another pixel's value and indexes the picture itself. Nothing is kept
 * between calls, so the trail lives only in the caller's pixels.
 */
#include "AM_View/Controls/displays/AM_DataGraphTrails.h"

#include <algorithm>

namespace AM_DataGraphTrails
{
namespace
{
struct Argb
{
    std::uint32_t a, r, g, b;
};

Argb split(std::uint32_t w)
{
    return {w >> 24, (w >> 16) & 0xff, (w >> 8) & 0xff, w & 0xff};
}

// Each channel is capped at 255, since a larger value would spill into the bits of its neighbour.
std::uint32_t join(const Argb& c)
{
    return (std::min(c.a, 255u) << 24) | (std::min(c.r, 255u) << 16) | (std::min(c.g, 255u) << 8) |
           std::min(c.b, 255u);
}

// The other products' tint: alpha scaled by k, red and blue half of it, green all of it.
Argb variantTint(const Argb& p, std::uint32_t k)
{
    // With k below 256 a nonzero alpha drops at every step, so trails do reach zero: for k = 220,
    // 255 becomes 219, then 188.
    const std::uint32_t c = p.a * k >> 8;
    return {c, c >> 1, c, c >> 1};
}

template <typename F>
void eachPixel(Picture pic, F&& f)
{
    // Widened before multiplying, so that the product is not formed in 32 bits.
    const std::int64_t n = static_cast<std::int64_t>(pic.width) * pic.height;
    for (std::int64_t i = 0; i < n; ++i)
        pic.pixels[i] = join(f(split(pic.pixels[i])));
}
} // namespace

void fade(Picture pic, std::int32_t mode, bool scopeConnected, bool variant, float blur)
{
    if (!pic.pixels || pic.width <= 0 || pic.height <= 0) return;
    const std::int64_t count = static_cast<std::int64_t>(pic.width) * pic.height;
    if (mode < 2)
    {
        std::fill(pic.pixels, pic.pixels + count, 0u);
        return;
    }
    // Modes above 10 go on to the switch even without a scope.
    if (!scopeConnected && mode <= 10)
    {
        eachPixel(pic,
                  [](const Argb& p) {
                      return Argb{p.a * 3 / 4, p.r * 3 / 4, p.g * 3 / 4, p.b * 3 / 4};
                  });
        return;
    }
    switch (mode)
    {
    case 2:
        eachPixel(pic,
                  [variant](const Argb& p)
                  {
                      if (variant) return variantTint(p, 220);
                      const std::uint32_t c = p.a * 225 >> 8;
                      // Red is taken from the faded alpha, not from the old red, while green
                      // shrinks faster, so trails turn red: opaque white gives alpha and red 224,
                      // green 159, blue 28.
                      return Argb{c, c, p.g * 5 >> 3, c >> 3};
                  });
        break;
    case 3:
        eachPixel(pic,
                  [variant](const Argb& p)
                  {
                      if (variant) return variantTint(p, 240);
                      const std::uint32_t c = p.a * 230 >> 8;
                      return Argb{c, c, p.g * 180 >> 8, c >> 3};
                  });
        break;
    case 4:
    {
        // The picture moves 2 pixels right and 2 up; what comes in is empty.
        const std::int32_t w = pic.width, h = pic.height;
        auto at = [&](std::int32_t x, std::int32_t y) -> std::uint32_t&
        { return pic.pixels[static_cast<std::int64_t>(y) * w + x]; };
        // Row by row from the top: a row reads only the row two below it, not yet written.
        for (std::int32_t y = 0; y <= h - 3; ++y)
            for (std::int32_t x = w - 2; x >= 1; --x)
            {
                const std::int32_t sx = x - 2, sy = y + 2;
                // At x = 1 the source column is -1, outside the picture, so an empty pixel is
                // used.
                const Argb p = sx >= 0 && sy < h ? split(at(sx, sy)) : Argb{0, 0, 0, 0};
                at(x, y) = join(variant ? variantTint(p, 220)
                                        : Argb{p.a * 230 >> 8, p.r * 230 >> 8, p.g * 200 >> 8, 0});
            }
        for (std::int32_t x = 0; x < w; ++x)
            at(x, h - 1) = 0;
        for (std::int32_t y = 0; y < h; ++y)
            at(0, y) = 0;
        break;
    }
    case 11:
    {
        if (blur == 0.0f)
        {
            std::fill(pic.pixels, pic.pixels + count, 0u);
            break;
        }
        const float f = 1.0f - blur * 0.01f;
        if (f > 0.0f)
        {
            // Blur 50 gives f = 0.5 and g = 191, about three quarters kept; from blur 100 on, f is
            // not positive and the picture stays unfaded.
            const auto g = static_cast<std::uint32_t>((1.0f - f * f) * 255.0f);
            eachPixel(pic,
                      [g](const Argb& p) {
                          return Argb{p.a * g >> 8, p.r * g >> 8, p.g * g >> 8, p.b * g >> 8};
                      });
        }
        break;
    }
    default:
        // Takes modes 5 to 10 with a scope and those from 12 up; variant has no effect here.
        eachPixel(pic,
                  [](const Argb& p)
                  {
                      const std::uint32_t c = p.a * 225 >> 8;
                      return Argb{c, c, p.g * 170 >> 8, c >> 3};
                  });
        break;
    }
}
} // namespace AM_DataGraphTrails
