#pragma once

#include <cstdint>
#include <vector>

// A top-down 32-bit pixel map: rows of width words, bytes blue, green, red, alpha in
// memory, the first row the top one. Decoded bitmaps keep straight colour in it; a
// drawing context's own map is premultiplied.
struct AM_PixelMap
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    AM_PixelMap() = default;
    AM_PixelMap(std::int32_t w, std::int32_t h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
    {
    }
    std::int32_t strideBytes() const { return width * 4; }
    const std::uint32_t* row(std::int32_t y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
};

// What drawing reads of a pixel map: its first word, size and words per row.
struct AM_PixelView
{
    const std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t strideWords = 0;

    bool usable() const { return pixels && width > 0 && height > 0 && strideWords >= width; }
};
