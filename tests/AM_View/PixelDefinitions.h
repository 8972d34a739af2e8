#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

// The pixel helpers' definitions written out plainly, for tests that hold the pixel code
// against them: bytes of a premultiplied word (blue, green, red, alpha from the low byte
// up) and the HSV of its bytes taken as they are.
namespace PixelDefinitions
{
inline std::int32_t byteOf(std::uint32_t word, int i)
{
    return static_cast<std::int32_t>((word >> (8 * i)) & 0xFFu);
}

inline void hsvOf(std::int32_t blue, std::int32_t green, std::int32_t red, float& hue, float& saturation,
                  float& value)
{
    const float r = red / 255.0f, g = green / 255.0f, b = blue / 255.0f;
    value = std::max({r, g, b});
    const float c = value - std::min({r, g, b});
    saturation = value > 0.0f ? c / value : 0.0f;
    hue = 0.0f;
    if (c != 0.0f)
    {
        hue = (r == value ? (g - b) / c : g == value ? (b - r) / c + 2.0f : (r - g) / c + 4.0f) * 60.0f;
        if (hue < 0.0f) hue += 360.0f;
    }
}

// Colour bytes blue, green, red of an HSV triple.
inline std::array<std::int32_t, 3> bytesOfHsv(float hue, float saturation, float value)
{
    float rgb[3] = {value, value, value};
    if (saturation > 0.0f)
    {
        const float h = hue >= 360.0f ? 0.0f : hue / 60.0f;
        const int i = static_cast<int>(h);
        const float f = h - static_cast<float>(i);
        const float v = value, s = saturation;
        const float p = std::clamp((1.0f - s) * v, 0.0f, 1.0f), q = (1.0f - s * f) * v,
                    t = (1.0f - s * (1.0f - f)) * v;
        const float sectors[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        const float* chosen = sectors[i >= 0 && i <= 4 ? i : 5];
        std::copy(chosen, chosen + 3, rgb);
    }
    std::array<std::int32_t, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[2 - i] = std::clamp(static_cast<std::int32_t>(rgb[i] * 255.0f + 0.5f), 0, 255);
    return out;
}

// The division table's entry for colour byte c under alpha a: floor((255 c + floor(c / 2)) / a).
inline std::int32_t unpremultiplied(std::int32_t a, std::int32_t c)
{
    return a == 0 ? 0 : (255 * c + c / 2) / a;
}
} // namespace PixelDefinitions
