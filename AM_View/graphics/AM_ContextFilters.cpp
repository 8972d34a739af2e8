// Filters of the drawing context: they work in place on the context's own buffer, so the
// layered stacks and the pane filters can post-process what was painted offscreen. The
// one-pole blurs cost a few operations per byte whatever their strength; gauss is
// separable; gamma works through tables. Results are kept within 0..255: a byte that
// wrapped would turn the brightest pixels dark.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_FastRandom.h"

namespace
{
AM_FastRandom gFastRandom;

bool usable(const AM_BitmapAccess& a)
{
    return a.pixels && a.width >= 1 && a.height >= 1 && a.stride >= a.width;
}

// trunc(x) limited to 0..255; NaN gives 0.
inline std::uint8_t clampByte(double x)
{
    if (!(x > 0.0)) return 0;
    if (x >= 255.0) return 255;
    return static_cast<std::uint8_t>(x);
}

// trunc(x) as an int, limited so that huge values cannot overflow; NaN gives 0.
inline std::int32_t safeTrunc(double x)
{
    if (!(x == x)) return 0;
    return static_cast<std::int32_t>(std::clamp(x, -2e9, 2e9));
}

inline std::uint8_t* bytesAt(const AM_BitmapAccess& a, std::int32_t column, std::int32_t row)
{
    return reinterpret_cast<std::uint8_t*>(a.pixels + static_cast<std::size_t>(row) * a.stride + column);
}

// One-pole low pass along a line of `count` pixels `step` words apart. The coefficient
// starts at k0 and moves by dk per pixel; it is kept within 0..1, where the running
// value stays a mix of the bytes it saw (outside, it would grow without bound).
void onePole(std::uint32_t* first, std::int32_t count, std::ptrdiff_t step, float k0, float dk)
{
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float k = k0;
    std::uint32_t* p = first;
    for (std::int32_t i = 0; i < count; ++i, p += step, k += dk)
    {
        const float kk = std::clamp(k, 0.0f, 1.0f);
        auto* b = reinterpret_cast<std::uint8_t*>(p);
        for (int c = 0; c < 4; ++c)
        {
            s[c] += (static_cast<float>(b[c]) - s[c]) * kk;
            b[c] = clampByte(s[c]);
        }
    }
}

// The four directional passes of blur4 and blur8: rows left to right and right to left,
// columns top down and bottom up. A pass runs when `on`; k0 and k1 are its coefficients
// at its first and last pixel.
struct Pass
{
    bool on;
    float k0;
    float k1;
};

void runPasses(const AM_BitmapAccess& a, const Pass (&passes)[4])
{
    const std::ptrdiff_t stride = a.stride;
    if (passes[0].on)
        for (std::int32_t y = 0; y < a.height; ++y)
            onePole(a.pixels + y * stride, a.width, 1, passes[0].k0, (passes[0].k1 - passes[0].k0) / a.width);
    if (passes[1].on)
        for (std::int32_t y = 0; y < a.height; ++y)
            onePole(a.pixels + y * stride + a.width - 1, a.width, -1, passes[1].k0,
                    (passes[1].k1 - passes[1].k0) / a.width);
    if (passes[2].on)
        for (std::int32_t x = 0; x < a.width; ++x)
            onePole(a.pixels + x, a.height, stride, passes[2].k0, (passes[2].k1 - passes[2].k0) / a.height);
    if (passes[3].on)
        for (std::int32_t x = 0; x < a.width; ++x)
            onePole(a.pixels + (a.height - 1) * stride + x, a.height, -stride, passes[3].k0,
                    (passes[3].k1 - passes[3].k0) / a.height);
}

// Runs f(bytes) over every pixel inside the width of every row.
template <typename F>
void forEachPixel(const AM_BitmapAccess& a, F&& f)
{
    for (std::int32_t y = 0; y < a.height; ++y)
    {
        std::uint8_t* b = bytesAt(a, 0, y);
        for (std::int32_t x = 0; x < a.width; ++x, b += 4)
            f(b);
    }
}

// A premultiplied pixel as unpremultiplied components 0..1 (alpha 0 gives black).
void toComponents(const std::uint8_t* b, float* rgba)
{
    rgba[3] = b[3] / 255.0f;
    for (int i = 0; i < 3; ++i)
        rgba[i] = rgba[3] == 0.0f ? 0.0f : (b[2 - i] / 255.0f) / rgba[3];
}

// Back into the pixel at its own alpha byte, which these filters never change (going
// through alpha x 255 in floats could lose one).
void fromComponents(std::uint8_t* b, const float* rgba)
{
    const std::uint8_t A = b[3];
    for (int i = 0; i < 3; ++i)
        b[2 - i] = clampByte(rgba[i] * A);
}

// A separable pass of gauss along lines of `length` pixels (`along` words apart), for
// `lines` lines (`across` words apart), through a buffer of one line.
void gaussPass(std::uint32_t* pixels, std::int32_t lines, std::ptrdiff_t across, std::int32_t length,
               std::ptrdiff_t along, const std::vector<float>& kernel, std::vector<std::uint32_t>& line)
{
    const std::int32_t h = static_cast<std::int32_t>(kernel.size() / 2);
    for (std::int32_t l = 0; l < lines; ++l)
    {
        std::uint32_t* first = pixels + l * across;
        for (std::int32_t x0 = 0; x0 < length; ++x0)
        {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const std::int32_t m0 = std::max(0, h - x0);
            const std::int32_t m1 = std::min(static_cast<std::int32_t>(kernel.size()), length - x0 + h);
            for (std::int32_t m = m0; m < m1; ++m)
            {
                const std::uint32_t p = first[(x0 - h + m) * along];
                const float w = kernel[static_cast<std::size_t>(m)];
                sum[0] += static_cast<float>(p & 0xFFu) * w;
                sum[1] += static_cast<float>((p >> 8) & 0xFFu) * w;
                sum[2] += static_cast<float>((p >> 16) & 0xFFu) * w;
                sum[3] += static_cast<float>(p >> 24) * w;
            }
            const float a = std::min(255.0f, sum[3]);
            std::uint32_t word = static_cast<std::uint32_t>(clampByte(a)) << 24;
            for (int c = 0; c < 3; ++c)
                word |= static_cast<std::uint32_t>(clampByte(std::min(a, sum[c]))) << (8 * c);
            line[static_cast<std::size_t>(x0)] = word;
        }
        for (std::int32_t x0 = 0; x0 < length; ++x0)
            first[x0 * along] = line[static_cast<std::size_t>(x0)];
    }
}

// The noise of `noise` and `dither`: n(draw) times the pixel's alpha added to the colour
// bytes.
template <typename Draw>
void addNoise(const AM_BitmapAccess& a, Draw&& draw)
{
    forEachPixel(a,
                 [&](std::uint8_t* b)
                 {
                     const float n = draw() * b[3];
                     for (int c = 0; c < 3; ++c)
                         b[c] = clampByte(b[c] + n);
                 });
}
} // namespace

float fastRandomFloat()
{
    return gFastRandom.nextOneToTwo() - 1.0f;
}

void AM_Context::alpha(float opacity)
{
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "alpha");
    if (!usable(a)) return;
    // Limited rather than cut to 16 bits: an opacity above 1 keeps the pixels instead of
    // wrapping into a clear.
    const std::int32_t k = std::clamp(safeTrunc(static_cast<double>(opacity) * 255.0), -1, 255);
    if (k <= 0)
    {
        clear();
        return;
    }
    if (k >= 255) return;
    forEachPixel(a,
                 [k](std::uint8_t* b)
                 {
                     for (int c = 0; c < 4; ++c)
                         b[c] = static_cast<std::uint8_t>((b[c] * k) >> 8);
                 });
}

void AM_Context::mask(AM_Context* maskContext, float factor, bool invert)
{
    if (!maskContext) return;
    AM_BitmapAccess m;
    maskContext->bitmapAccess(m, 0, "mask");
    if (!usable(m)) return;
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "mask");
    if (!usable(a)) return;
    const std::uint32_t f =
        static_cast<std::uint32_t>(safeTrunc(static_cast<double>(factor) * 255.0)) & 0xFFu;
    const std::int32_t w = std::min(a.width, m.width);
    const std::int32_t h = std::min(a.height, m.height);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
        {
            std::uint8_t* b = bytesAt(a, x, y);
            const std::uint32_t ma = bytesAt(m, x, y)[3];
            for (int c = 0; c < 4; ++c)
            {
                if (invert)
                    b[c] = static_cast<std::uint8_t>((b[c] * ((255u - ma) * f + 255u) + 255u) >> 16);
                else if (f == 255)
                    b[c] = static_cast<std::uint8_t>((b[c] * ma + 255u) >> 8);
                else
                    b[c] = static_cast<std::uint8_t>((b[c] * (ma * f + 255u) + 255u) >> 16);
            }
        }
}

void AM_Context::copyMask(AM_Context* maskContext)
{
    if (!maskContext) return;
    AM_BitmapAccess m;
    maskContext->bitmapAccess(m, 0, "mask");
    if (!usable(m)) return;
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "copyMask");
    if (!usable(a)) return;
    const std::int32_t w = std::min(a.width, m.width);
    const std::int32_t h = std::min(a.height, m.height);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
        {
            const std::uint32_t ma = bytesAt(m, x, y)[3];
            a.pixels[static_cast<std::size_t>(y) * a.stride + x] = ma * 0x01010101u;
        }
}

void AM_Context::bump()
{
    noteOperation("bump");
}

void AM_Context::greyscale()
{
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "greyscale");
    if (!usable(a)) return;
    forEachPixel(a,
                 [](std::uint8_t* b)
                 {
                     if (b[3] == 0) return;
                     const double length =
                         std::sqrt(static_cast<double>(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
                     b[0] = b[1] = b[2] = clampByte(length);
                 });
}

void AM_Context::copyRedValueToAlpha()
{
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "copyRedValueToAlpha");
    if (!usable(a)) return;
    forEachPixel(a,
                 [](std::uint8_t* b)
                 {
                     if (b[3] != 0) b[3] = b[0];
                 });
}

void AM_Context::blur4(float l, float r, float t, float b)
{
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "blur4");
    if (!usable(a)) return;
    const Pass passes[4] = {{l > 0.0f, 1.0f - l, 1.0f - l},
                            {r > 0.0f, 1.0f - r, 1.0f - r},
                            {t > 0.0f, 1.0f - t, 1.0f - t},
                            {b > 0.0f, 1.0f - b, 1.0f - b}};
    runPasses(a, passes);
}

void AM_Context::blur8(float ls, float rs, float ts, float bs, float le, float re, float te, float be)
{
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "blur8");
    if (!usable(a)) return;
    const Pass passes[4] = {{ls > 0.0f || le > 0.0f, 1.0f - ls, 1.0f - le},
                            {rs > 0.0f || re > 0.0f, 1.0f - rs, 1.0f - re},
                            {ts > 0.0f || te > 0.0f, 1.0f - ts, 1.0f - te},
                            {bs > 0.0f || be > 0.0f, 1.0f - bs, 1.0f - be}};
    runPasses(a, passes);
}

void AM_Context::blurDirectional(float amount, float direction)
{
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "blurDirectional");
    if (!usable(a)) return;
    const float k = 1.0f - amount;
    std::int32_t mode = safeTrunc(static_cast<double>(direction) * 3.0);
    if (mode == 3) mode = 2;
    const bool rows = mode == 0 || mode == 2;
    const bool columns = mode == 0 || mode == 1;
    const Pass passes[4] = {{rows, k, k}, {rows, k, k}, {columns, k, k}, {columns, k, k}};
    runPasses(a, passes);
}

void AM_Context::brightnessContrast(float brightness, float contrast)
{
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "brightnessContrast");
    if (!usable(a)) return;
    forEachPixel(a,
                 [&](std::uint8_t* b)
                 {
                     float c[4];
                     toComponents(b, c);
                     for (int i = 0; i < 3; ++i)
                         c[i] =
                             std::clamp((c[i] - 0.5f) * (contrast + 1.0f) + (brightness + 0.5f), 0.0f, 1.0f);
                     fromComponents(b, c);
                 });
}

void AM_Context::gamma(float g)
{
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "gamma");
    if (!usable(a)) return;
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = clampByte(std::pow(i / 255.0, 1.0 / g) * 255.0 + 0.5);
    forEachPixel(a,
                 [&](std::uint8_t* b)
                 {
                     const std::uint32_t A = b[3];
                     for (int c = 0; c < 3; ++c)
                         b[c] =
                             static_cast<std::uint8_t>((table[unpremultiplyByte(A, b[c])] * A + 127u) >> 8);
                 });
}

void AM_Context::gauss(float radius)
{
    AM_BitmapAccess a;
    bitmapAccess(a, 2, "gauss");
    if (!usable(a)) return;
    const float r = std::max(1.0f, radius);
    if (!std::isfinite(r)) return;
    // Beyond the larger side the kernel reaches no further pixel; limiting it keeps a
    // huge radius from asking for a huge kernel.
    const std::int32_t h = std::min(safeTrunc(static_cast<double>(r) + 0.5), std::max(a.width, a.height));
    const double sigma = r / 3.0;
    std::vector<float> kernel(static_cast<std::size_t>(2 * h + 1));
    double sum = 0.0;
    for (std::int32_t i = -h; i <= h; ++i)
    {
        const double v = std::exp(-(static_cast<double>(i) * i) / (2.0 * sigma * sigma)) /
                         std::sqrt(2.0 * std::numbers::pi * sigma * sigma);
        kernel[static_cast<std::size_t>(i + h)] = static_cast<float>(v);
        sum += v;
    }
    for (float& k : kernel)
        k = static_cast<float>(k / sum);
    // Sized to the context: a fixed line buffer would cut off wide or tall contexts.
    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(a.width, a.height)));
    gaussPass(a.pixels, a.height, a.stride, a.width, 1, kernel, line);
    gaussPass(a.pixels, a.width, 1, a.height, a.stride, kernel, line);
}

void AM_Context::sharpen(float s)
{
    noteOperation("sharpen");
    if (!bufferUsable()) return;
    AM_BitmapAccess a{pixels, pixelWidth, pixelHeight, stride, "sharpen", 2};
    auto pass = [&](std::uint32_t* first, std::int32_t count, std::ptrdiff_t step)
    {
        float v[3] = {0.0f, 0.0f, 0.0f};
        std::uint32_t* p = first;
        for (std::int32_t i = 0; i < count; ++i, p += step)
        {
            auto* b = reinterpret_cast<std::uint8_t*>(p);
            for (int c = 0; c < 3; ++c)
            {
                v[c] = b[c] * (1.0f - s) - v[c] * s;
                b[c] = clampByte(v[c]);
            }
        }
    };
    const std::ptrdiff_t st = a.stride;
    for (std::int32_t y = 0; y < a.height; ++y)
    {
        pass(a.pixels + y * st, a.width, 1);
        pass(a.pixels + y * st + a.width - 1, a.width, -1);
    }
    for (std::int32_t x = 0; x < a.width; ++x)
    {
        pass(a.pixels + x, a.height, st);
        pass(a.pixels + (a.height - 1) * st + x, a.height, -st);
    }
}

void AM_Context::noise(float amount, float seed)
{
    noteOperation("noise");
    if (!bufferUsable()) return;
    const AM_BitmapAccess a{pixels, pixelWidth, pixelHeight, stride, "noise", 2};
    const float k = (0.6f * amount) * (0.6f * amount);
    AM_FastRandom generator;
    generator.a = static_cast<std::uint32_t>(safeTrunc(seed)) * 286734u;
    addNoise(a, [&] { return (generator.nextOneToTwo() - 1.5f) * k; });
}

void AM_Context::dither(float amount)
{
    noteOperation("dither");
    if (!bufferUsable()) return;
    const AM_BitmapAccess a{pixels, pixelWidth, pixelHeight, stride, "dither", 2};
    addNoise(a, [&] { return 2.0f * amount * fastRandomFloat() - amount; });
}

namespace
{
// A hue in degrees brought into 0 up to 360; one that is not finite counts as 0. Within
// one turn this is the single wrap by 360; a hue many turns away would otherwise reach
// the six-sector conversion far outside an int.
float wrapHue(float h)
{
    if (!std::isfinite(h)) return 0.0f;
    h = std::fmod(h, 360.0f);
    if (h < 0.0f) h += 360.0f;
    return h >= 360.0f ? 0.0f : h;
}

// tint and hsv: each pixel unpremultiplied, through hue, saturation and value, back.
template <typename Change>
void changeHsv(AM_Context& context, const char* label, Change&& change)
{
    context.noteOperation(label);
    AM_BitmapAccess a;
    context.bitmapAccess(a, 0, label);
    if (!usable(a)) return;
    forEachPixel(a,
                 [&](std::uint8_t* b)
                 {
                     float c[4];
                     toComponents(b, c);
                     float h, s, v;
                     rgbToHsvComponents(c[0], c[1], c[2], h, s, v);
                     change(h, s, v);
                     if (s < 0.0f) s = 0.0f;
                     hsvToRgbComponents(h, s, v, false, c);
                     fromComponents(b, c);
                 });
}
} // namespace

void AM_Context::tint(float hue, float saturation, float valueShift)
{
    changeHsv(*this, "tint",
              [&](float& h, float& s, float& v)
              {
                  h = wrapHue(hue);
                  s = std::max(0.0f, saturation);
                  v = std::clamp(v + valueShift, 0.0f, 1.0f);
              });
}

void AM_Context::hsv(float hueShift, float saturationShift, float valueShift, bool colourize)
{
    changeHsv(*this, "hsv",
              [&](float& h, float& s, float& v)
              {
                  h = wrapHue(colourize ? hueShift : h + hueShift);
                  s = std::clamp(s + saturationShift, 0.0f, 1.0f);
                  v = std::clamp(v + valueShift, 0.0f, 1.0f);
              });
}
