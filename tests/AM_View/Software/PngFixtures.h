#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Tiny PNG files written for a test: `samples` holds the file's own samples row by row
// (one byte each at depth 8, two big-endian bytes at depth 16).
namespace PngFixtures
{
struct File
{
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::int32_t colourType = 6; // libpng's PNG_COLOR_TYPE_* values
    std::int32_t bitDepth = 8;
    bool srgb = false;
    double gamma = 0.0; // a gAMA chunk when above 0
    std::vector<std::uint8_t> samples;
};

bool write(const std::string& path, const File& file);
// A w x h RGBA file whose pixel (x, y) is (x * 7, y * 11, x + y, alpha) straight.
bool writeRamp(const std::string& path, std::int32_t w, std::int32_t h, std::uint8_t alpha);
} // namespace PngFixtures
